#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "../../support/SmallDisk.h"
#include "../../support/TempFolder.h"
#include "app/core/BenchErrors.h"
#include "app/core/BenchLog.h"

namespace tesrabench {
namespace {

namespace fs = std::filesystem;

// Returns the bytes unchanged, so CR LF and single-byte encodings can be compared exactly. A file
// that cannot be opened reads as an empty string, so a test that expects no content must check
// separately that the file exists.
std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
protected:
  // Nothing but the files named is left in the folder (no temporary).
  void ExpectOnly(std::initializer_list<const char*> Names) {
    // Names in a folder are unique, so if each entry is in the list and the counts agree, the two
    // sets are equal. The count is what reveals a missing file.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(Folder)) {
      ++count;
      EXPECT_NE(std::find(Names.begin(), Names.end(), entry.path().filename().string()), Names.end()) << entry.path();
    }
    EXPECT_EQ(count, Names.size());
  }

  // Temp must be declared before Folder, because members are initialised in order of declaration
  // and Folder takes its path from Temp.
  const tesratest::TempFolder Temp;
  const fs::path Folder = Temp.Path();
  TBenchLog Log;
};

TEST(BenchLog, KeepsLinesInOrderAndTellsTheWindow) {
  TBenchLog log;
  std::vector<std::string> shown;
  int cleared = 0;
  log.OnLineAdded = [&](const std::string& Line) { shown.push_back(Line); };
  log.OnCleared = [&] { ++cleared; };
  log.Add("Tesra v1.5, MMX-accelerated");
  log.Add("");
  log.Add("SetPixel\t1");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Tesra v1.5, MMX-accelerated", "", "SetPixel\t1"}));
  EXPECT_EQ(shown, log.Lines());
  // The text in memory ends its lines with a plain line feed; the carriage return is added when
  // saving.
  EXPECT_EQ(log.Text(), "Tesra v1.5, MMX-accelerated\n\nSetPixel\t1\n");
  log.Clear();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(cleared, 1);
}

TEST_F(LogFileTest, SaveEndsEveryLineWithCrLfAndReplacesTheFile) {
  const fs::path file = Folder / "results.txt";
  { std::ofstream(file) << "an older and much longer content that must not survive\n"; }
  Log.Add("Tesra v1.5, MMX-accelerated");
  Log.Add(" ");
  Log.Add("SetPixel                      \t1,234");
  Log.SaveToFile(file.string(), "UTF-8");
  EXPECT_EQ(ReadFile(file), "Tesra v1.5, MMX-accelerated\r\n \r\nSetPixel                      \t1,234\r\n");
  ExpectOnly({"results.txt"});
}

TEST_F(LogFileTest, ClearThenSaveWritesAnEmptyFile) {
  const fs::path file = Folder / "empty.txt";
  Log.Add("line");
  Log.Clear();
  Log.SaveToFile(file.string());
  // This has to be an ASSERT, since file_size throws when the file does not exist.
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(LogFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
  const fs::path file = Folder / "kept.txt";
  { std::ofstream(file) << "old"; }
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
  // replacement that did not copy the permissions would show.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Log.Add("new");
  Log.SaveToFile(file.string());
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LogFileTest, SaveThroughALinkReplacesTheFileItPointsTo) {
  const fs::path target = Folder / "target.txt";
  const fs::path link = Folder / "link.txt";
  { std::ofstream(target) << "old"; }
  fs::create_symlink(target, link);
  Log.Add("new");
  Log.SaveToFile(link.string());
  // Renaming a new file over the link's own path would have turned the link into a plain file and
  // left the target old.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new\r\n");
}

TEST_F(LogFileTest, AFileThatCannotBeCreatedRaisesAndWritesNothing) {
  { std::ofstream(Folder / "plain") << "a file, not a folder"; }
  fs::create_directory(Folder / "folder");
  const std::pair<std::string, const char*> cases[] = {
      {(Folder / "missing" / "results.txt").string(), "No such file or directory"},
      {(Folder / "plain" / "results.txt").string(), "Not a directory"},
      {(Folder / "folder").string(), "Is a directory"},
  };
  Log.Add("line");
  for (const auto& [name, reason] : cases) {
    try {
      Log.SaveToFile(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + name + ": " + reason);
    }
  }
  ExpectOnly({"plain", "folder"});
  EXPECT_EQ(ReadFile(Folder / "plain"), "a file, not a folder");
  EXPECT_TRUE(fs::is_empty(Folder / "folder"));
}

TEST(ConvertFromUtf8, WritesTheLocalesEncoding) {
  EXPECT_EQ(ConvertFromUtf8("1.234 \u00E4", "UTF-8"), "1.234 \u00E4");
  EXPECT_EQ(ConvertFromUtf8("1.234 \u00E4", "ISO-8859-1"), "1.234 \xE4");
  // A narrow no-break space has no Latin-1 form; ASCII has no umlaut.
  EXPECT_EQ(ConvertFromUtf8("1\u202F234", "ISO-8859-1"), "1?234");
  // One question mark stands for a whole character, not for each of its UTF-8 bytes: the umlaut
  // takes two bytes and becomes a single mark. Conversion then goes on with the x.
  EXPECT_EQ(ConvertFromUtf8("\u00E4x", "ANSI_X3.4-1968"), "?x");
  EXPECT_EQ(ConvertFromUtf8("", "ISO-8859-1"), "");
}

TEST(ConvertToUtf8, ReadsTheLocalesEncoding) {
  struct Case {
    const char* Text;
    const char* Codeset;
    std::optional<std::string> Utf8;
  } cases[] = {
      {"\xA0", "ISO-8859-1", "\u00A0"},         // a no-break space, as Latin-1 locales separate thousands
      {"\xE2\x80\xAF", "UTF-8", "\u202F"},      // a narrow one, already UTF-8
      {"\xA0", "CP1251", "\u00A0"},             // and in a Cyrillic code page
      {".", "ANSI_X3.4-1968", "."},             // ASCII
      {"\xFF", "ANSI_X3.4-1968", std::nullopt}, // no ASCII character
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertToUtf8(c.Text, c.Codeset), c.Utf8) << c.Codeset;
}

TEST_F(LogFileTest, SaveConvertsToTheGivenEncoding) {
  const fs::path file = Folder / "latin1.txt";
  Log.Add("SetPixel\t1\u00A0234");
  Log.SaveToFile(file.string(), "ISO-8859-1");
  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, it
  // would be read as one escape, A0234.
  EXPECT_EQ(ReadFile(file), "SetPixel\t1\xA0"
                            "234\r\n");
}

} // namespace
} // namespace tesrabench

namespace tesrabench {
namespace {

// Targets that are not plain files of their own: each keeps what it is.
TEST_F(LogFileTest, LinksKeepPointingWhereTheyPointed) {
  const fs::path target = Folder / "target.txt";
  const fs::path other = Folder / "other-name.txt";
  { std::ofstream(target) << "old"; }
  fs::create_hard_link(target, other);
  Log.Add("new");
  // The save has to write into the existing file. Renaming a new one over this name would leave
  // the other name with the old content and a link count of 1.
  Log.SaveToFile(target.string());
  // Both names still name one file, which holds the new log.
  EXPECT_EQ(fs::hard_link_count(target), 2u);
  EXPECT_EQ(ReadFile(other), "new\r\n");

  // A dangling link: the file it names is created, the link stays.
  const fs::path dangling = Folder / "dangling.txt";
  // The link text is relative, so it resolves against the folder of the link and not the working
  // directory.
  fs::create_symlink("created-through-the-link.txt", dangling);
  Log.SaveToFile(dangling.string());
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFile(Folder / "created-through-the-link.txt"), "new\r\n");
  ExpectOnly({"target.txt", "other-name.txt", "dangling.txt", "created-through-the-link.txt"});
}

TEST_F(LogFileTest, APipeIsWrittenNotReplaced) {
  const fs::path fifo = Folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Log.Add("through the pipe");
  // No reader: refused at once, not waited for.
  try {
    Log.SaveToFile(fifo.string());
    ADD_FAILURE() << "no error without a reader";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + fifo.string() + ": No such device or address");
  }
  // The reader's end open first (without waiting for a writer), so that no
  // thread and no timing is needed: the log fits the pipe's buffer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Log.SaveToFile(fifo.string());
  std::string received;
  char buffer[256];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
  ::close(reader);
  EXPECT_EQ(received, "through the pipe\r\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  ExpectOnly({"pipe"});
}

TEST_F(LogFileTest, ADeviceIsWrittenNotReplaced) {
  // A null device of our own, never the machine's /dev/null.
  const fs::path device = Folder / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "skipped: creating a device node needs root (mknod: " << std::strerror(errno) << ")";
  Log.Add("into the void");
  Log.SaveToFile(device.string());
  EXPECT_TRUE(fs::is_character_file(device));
  ExpectOnly({"null"});

  // A device that refuses the bytes: the error is reported.
  const fs::path full = Folder / "full";
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  // Opening this device succeeds and the write fails, yet the caller gets the same exception type
  // as for a file that cannot be created.
  EXPECT_THROW(Log.SaveToFile(full.string()), EFCreateError);
  EXPECT_TRUE(fs::is_character_file(full));
}

TEST_F(LogFileTest, AReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "skipped: root may write any file, so nothing is refused";
  const fs::path file = Folder / "read-only.txt";
  { std::ofstream(file) << "keep me"; }
  // The folder stays writable, so the system would allow a rename over this file. The refusal must
  // come from the file's own permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Log.Add("new");
  EXPECT_THROW(Log.SaveToFile(file.string()), EFCreateError);
  EXPECT_EQ(ReadFile(file), "keep me");
}

TEST_F(LogFileTest, ALongNameIsSaved) {
  // 246 + 4 = 250 characters, close to the usual limit of 255. A temporary name built by adding
  // more than 5 characters to this one would be too long.
  const fs::path file = Folder / (std::string(246, 'n') + ".txt");
  ASSERT_EQ(file.filename().string().size(), 250u);
  Log.Add("line");
  Log.SaveToFile(file.string());
  EXPECT_EQ(ReadFile(file), "line\r\n");
}

// A write that fails part-way (here: the file size limit) leaves the old
// file intact and reports the error, whether the program ignores the
// limit's signal or not: the writer turns the signal into the error. Run in
// a child so that the limit and its signal stay there.
TEST_F(LogFileTest, AFailedWriteLeavesTheOldFile) {
  const fs::path file = Folder / "results.txt";
  { std::ofstream(file) << "the old results"; }
  for (const bool ignored : {true, false}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (ignored) std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{1000, 1000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      TBenchLog big;
      for (int i = 0; i < 200; ++i) big.Add("a line of the results that is long enough");
      try {
        big.SaveToFile(file.string());
      } catch (const EFCreateError& e) {
        ::_exit(std::string(e.what()) == "Cannot create file " + file.string() + ": File too large" ? 0 : 2);
      }
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error was reported, 2: not the right one";
    EXPECT_EQ(ReadFile(file), "the old results");
    ExpectOnly({"results.txt"});
  }
}

} // namespace
} // namespace tesrabench

namespace tesrabench {
namespace {

// What a save in a child process running as the user nobody (with the
// extra groups given) ended with: the error's text, "" for none. Changing
// user needs root; where the machine refuses, Refused says why.
struct TChildSave {
  std::string Refused;
  std::string Error;
};

TChildSave SaveAsNobody(const TBenchLog& Log, const fs::path& File, std::vector<gid_t> Groups = {}) {
  int channel[2];
  if (::pipe(channel) != 0) return {"no pipe", ""};
  const pid_t child = ::fork();
  if (child < 0) return {"no child process", ""};
  if (child == 0) {
    ::close(channel[0]);
    std::string said;
    const uid_t nobody = 65534;
    if (::setgroups(Groups.size(), Groups.data()) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      said = std::string("R") + std::strerror(errno);
    } else {
      try {
        Log.SaveToFile(File.string());
        said = "E";
      } catch (const std::exception& e) {
        said = std::string("E") + e.what();
      }
    }
    [[maybe_unused]] const ssize_t sent = ::write(channel[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (said.empty()) return {"the child said nothing", ""};
  if (said[0] == 'R') return {"changing to the user nobody was refused (" + said.substr(1) + ")", ""};
  return {"", said.substr(1)};
}

// The raw value of an access list as the kernel keeps it in the attribute
// system.posix_acl_access: a version, then (tag, permissions, id) entries
// in order of tag and id. This one: user::rw-, user:nobody:rw-, group::r--,
// mask::rw-, other::r--.
std::string AccessListGivingNobodyWrite() {
  std::string value;
  auto put = [&](std::uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) value += static_cast<char>((V >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  const std::uint32_t none = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 6, none}, {0x02, 6, 65534}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return value;
}

std::string Attribute(const fs::path& File, const char* Name) {
  char value[256];
  const ssize_t size = ::getxattr(File.c_str(), Name, value, sizeof value);
  return size < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : std::string(value, size);
}

ino_t InodeOf(const fs::path& File) {
  struct stat info {};
  ::stat(File.c_str(), &info);
  return info.st_ino;
}

// A folder nobody may enter (but not write), for the tests that save as nobody.
class SharedFolderTest : public LogFileTest {
protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: saving as another user needs root";
    fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
};

TEST_F(LogFileTest, AProcLinkToAPipeWritesIntoThePipe) {
  // /proc/self/fd/N and /dev/fd/N name an open pipe by a link whose text
  // ("pipe:[1234]") is no file name.
  for (const char* folder : {"/proc/self/fd/", "/dev/fd/"}) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    Log.Clear();
    Log.Add(std::string("through ") + folder);
    try {
      Log.SaveToFile(folder + std::to_string(pipe[1]));
    } catch (const EFCreateError& e) {
      ADD_FAILURE() << e.what();
    }
    ::close(pipe[1]);
    std::string received;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) received.append(buffer, got);
    ::close(pipe[0]);
    EXPECT_EQ(received, std::string("through ") + folder + "\r\n");
  }
  ExpectOnly({});
}

TEST_F(LogFileTest, ALoopOfLinksIsRefusedAndTheLinksStay) {
  fs::create_symlink("second", Folder / "first");
  fs::create_symlink("first", Folder / "second");
  fs::create_symlink("itself", Folder / "itself");
  Log.Add("line");
  for (const char* name : {"first", "second", "itself"}) {
    const std::string file = (Folder / name).string();
    try {
      Log.SaveToFile(file);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + file + ": Too many levels of symbolic links");
    }
  }
  EXPECT_EQ(fs::read_symlink(Folder / "first"), "second");
  EXPECT_EQ(fs::read_symlink(Folder / "second"), "first");
  EXPECT_EQ(fs::read_symlink(Folder / "itself"), "itself");
  ExpectOnly({"first", "second", "itself"});
}

TEST_F(LogFileTest, AccessListsAndAttributesGoWithTheNewText) {
  const fs::path file = Folder / "tagged.txt";
  { std::ofstream(file) << "old"; }
  const std::string list = AccessListGivingNobodyWrite();
  if (::setxattr(file.c_str(), "user.tag", "blue", 4, 0) != 0 ||
      ::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
    GTEST_SKIP() << "skipped: the file system of " << Folder << " keeps no access lists or attributes ("
                 << std::strerror(errno) << ")";
  Log.Add("new");
  Log.SaveToFile(file.string());
  EXPECT_EQ(ReadFile(file), "new\r\n");
  EXPECT_EQ(Attribute(file, "user.tag"), "blue");
  EXPECT_EQ(Attribute(file, "system.posix_acl_access"), list);
  ExpectOnly({"tagged.txt"});
}

TEST_F(SharedFolderTest, AnAttributeThatCannotBeCopiedKeepsTheFileInPlace) {
  // Only root may set an attribute of the security class; nobody may read
  // it but not give it to a new file.
  const fs::path file = Folder / "labelled.txt";
  { std::ofstream(file) << "old"; }
  if (::chown(file.c_str(), 65534, 65534) != 0 || ::chown(Folder.c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "skipped: files cannot be given to the user nobody (" << std::strerror(errno) << ")";
  if (::setxattr(file.c_str(), "security.tesratest", "kept", 4, 0) != 0)
    GTEST_SKIP() << "skipped: no attribute of the security class could be set (" << std::strerror(errno) << ")";
  const ino_t inode = InodeOf(file);
  Log.Add("new");
  const TChildSave save = SaveAsNobody(Log, file);
  if (!save.Refused.empty()) GTEST_SKIP() << "skipped: " << save.Refused;
  EXPECT_EQ(save.Error, "");
  EXPECT_EQ(ReadFile(file), "new\r\n");
  EXPECT_EQ(Attribute(file, "security.tesratest"), "kept");
  EXPECT_EQ(InodeOf(file), inode);
  ExpectOnly({"labelled.txt"});
}

TEST_F(SharedFolderTest, AGroupSharedFileKeepsItsOwnerAndGroup) {
  // root:users 0664, in a folder every user may write, saved by a member of users.
  const gid_t users = 100;
  const fs::path file = Folder / "shared.txt";
  { std::ofstream(file) << "old"; }
  if (::chown(file.c_str(), 0, users) != 0)
    GTEST_SKIP() << "skipped: files cannot be given to the group users (" << std::strerror(errno) << ")";
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(Folder.c_str(), 0777), 0);
  Log.Add("new");
  const TChildSave save = SaveAsNobody(Log, file, {users});
  if (!save.Refused.empty()) GTEST_SKIP() << "skipped: " << save.Refused;
  EXPECT_EQ(save.Error, "");
  EXPECT_EQ(ReadFile(file), "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, users);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  ExpectOnly({"shared.txt"});
}

TEST_F(SharedFolderTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  // The folder is root's: nobody may write the file but create nothing beside it.
  const fs::path file = Folder / "open.txt";
  { std::ofstream(file) << "an older and longer text"; }
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  Log.Add("new");
  const TChildSave save = SaveAsNobody(Log, file);
  if (!save.Refused.empty()) GTEST_SKIP() << "skipped: " << save.Refused;
  EXPECT_EQ(save.Error, "");
  EXPECT_EQ(ReadFile(file), "new\r\n");
  ExpectOnly({"open.txt"});

  // A file nobody may not write stays refused.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const TChildSave refused = SaveAsNobody(Log, file);
  EXPECT_EQ(refused.Error, "Cannot create file " + file.string() + ": Permission denied");
  EXPECT_EQ(ReadFile(file), "new\r\n");
}

// A log of Lines lines of 100 bytes with their line ends.
TBenchLog LogOfLines(int Lines) {
  TBenchLog log;
  for (int i = 0; i < Lines; ++i) log.Add(std::string(98, static_cast<char>('a' + i % 26)));
  return log;
}

// The signal a broken pipe raises is the writer's to turn into an error:
// the program goes on and hears the reason.
TEST_F(LogFileTest, APipeWhoseReaderGoesIsAnErrorNotASignal) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // The reader takes one byte and leaves; the log is far more than the
  // pipe holds.
  std::thread reader([&] {
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(pipe[0], &byte, 1);
    ::close(pipe[0]);
  });
  try {
    LogOfLines(20000).SaveToFile("/proc/self/fd/" + std::to_string(pipe[1]));
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find(": Broken pipe"), std::string::npos) << e.what();
  }
  reader.join();
  ::close(pipe[1]);
}

TEST_F(SharedFolderTest, InAReadOnlyFolderOnAFullDiskTheOldTextStays) {
  tesratest::SmallDisk disk(Folder / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: " << disk.Reason();
  const fs::path file = disk.Root() / "open.txt";
  { std::ofstream(file) << "the old text"; }
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_TRUE(disk.LeaveFree(0));
  // Two pages where the old text has one, and no page free.
  const TChildSave save = SaveAsNobody(LogOfLines(60), file);
  if (!save.Refused.empty()) GTEST_SKIP() << "skipped: " << save.Refused;
  EXPECT_EQ(save.Error, "Cannot create file " + file.string() + ": No space left on device");
  EXPECT_EQ(ReadFile(file), "the old text");
  // A text that fits the old one's page is written.
  EXPECT_EQ(SaveAsNobody(LogOfLines(30), file).Error, "");
  EXPECT_EQ(fs::file_size(file), 3000u);
}

TEST_F(LogFileTest, AHardLinkedFileOnAFullDiskKeepsItsOldText) {
  tesratest::SmallDisk disk(Folder / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: " << disk.Reason();
  const fs::path file = disk.Root() / "results.txt";
  const fs::path other = disk.Root() / "other-name.txt";
  { std::ofstream(file) << "the old text"; }
  fs::create_hard_link(file, other);
  const TBenchLog twoPages = LogOfLines(60);

  // One page short: nothing is written.
  ASSERT_TRUE(disk.LeaveFree(0));
  EXPECT_THROW(twoPages.SaveToFile(file.string()), EFCreateError);
  EXPECT_EQ(ReadFile(file), "the old text");
  EXPECT_EQ(ReadFile(other), "the old text");

  // Just enough room for the log, but not for a copy of it beside.
  ASSERT_TRUE(disk.LeaveFree(4096));
  twoPages.SaveToFile(file.string());
  EXPECT_EQ(fs::hard_link_count(file), 2u);
  EXPECT_EQ(fs::file_size(other), 6000u);
  EXPECT_EQ(ReadFile(other), ReadFile(file));
  EXPECT_EQ(disk.FreeBytes(), 0u);
}

TEST_F(LogFileTest, OnAFullDiskAFileKeepsItsOldText) {
  tesratest::SmallDisk disk(Folder / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: " << disk.Reason();
  const fs::path file = disk.Root() / "results.txt";
  { std::ofstream(file) << "the old text"; }
  ASSERT_TRUE(disk.LeaveFree(0));
  try {
    LogOfLines(60).SaveToFile(file.string());
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + file.string() + ": No space left on device");
  }
  EXPECT_EQ(ReadFile(file), "the old text");
  EXPECT_FALSE(fs::exists(disk.Root() / "new.txt"));
  EXPECT_THROW(LogOfLines(1).SaveToFile((disk.Root() / "new.txt").string()), EFCreateError);
  EXPECT_FALSE(fs::exists(disk.Root() / "new.txt"));
  // With one page free the old page is reused: a copy beside does not fit,
  // the text in place does.
  ASSERT_TRUE(disk.LeaveFree(4096));
  LogOfLines(60).SaveToFile(file.string());
  EXPECT_EQ(fs::file_size(file), 6000u);
}

} // namespace
} // namespace tesrabench
