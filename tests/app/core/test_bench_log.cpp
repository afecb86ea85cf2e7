#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "../../support/TempFolder.h"
#include "app/core/BenchErrors.h"
#include "app/core/BenchLog.h"

namespace tesrabench {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
protected:
  // Nothing but the files named is left in the folder (no temporary).
  void ExpectOnly(std::initializer_list<const char*> Names) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(Folder)) {
      ++count;
      EXPECT_NE(std::find(Names.begin(), Names.end(), entry.path().filename().string()), Names.end()) << entry.path();
    }
    EXPECT_EQ(count, Names.size());
  }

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
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(LogFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
  const fs::path file = Folder / "kept.txt";
  { std::ofstream(file) << "old"; }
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
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new\r\n");
}

TEST_F(LogFileTest, AFileThatCannotBeCreatedRaisesAndWritesNothing) {
  { std::ofstream(Folder / "plain") << "a file, not a folder"; }
  fs::create_directory(Folder / "folder");
  const std::string names[] = {
      (Folder / "missing" / "results.txt").string(), // no such folder
      (Folder / "plain" / "results.txt").string(),   // a file where a folder should be
      (Folder / "folder").string(),                  // a folder where the file should be
  };
  Log.Add("line");
  for (const std::string& name : names) {
    try {
      Log.SaveToFile(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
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
  Log.SaveToFile(target.string());
  // Both names still name one file, which holds the new log.
  EXPECT_EQ(fs::hard_link_count(target), 2u);
  EXPECT_EQ(ReadFile(other), "new\r\n");

  // A dangling link: the file it names is created, the link stays.
  const fs::path dangling = Folder / "dangling.txt";
  fs::create_symlink("created-through-the-link.txt", dangling);
  Log.SaveToFile(dangling.string());
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFile(Folder / "created-through-the-link.txt"), "new\r\n");
  ExpectOnly({"target.txt", "other-name.txt", "dangling.txt", "created-through-the-link.txt"});
}

TEST_F(LogFileTest, APipeIsWrittenNotReplaced) {
  const fs::path fifo = Folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  Log.Add("through the pipe");
  // The reader may not have opened its end yet: then the writer sees no reader.
  for (int attempt = 0; attempt < 500; ++attempt) {
    try {
      Log.SaveToFile(fifo.string());
      break;
    } catch (const EFCreateError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  reader.join();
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
  EXPECT_THROW(Log.SaveToFile(full.string()), EFCreateError);
  EXPECT_TRUE(fs::is_character_file(full));
}

TEST_F(LogFileTest, AReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "skipped: root may write any file, so nothing is refused";
  const fs::path file = Folder / "read-only.txt";
  { std::ofstream(file) << "keep me"; }
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Log.Add("new");
  EXPECT_THROW(Log.SaveToFile(file.string()), EFCreateError);
  EXPECT_EQ(ReadFile(file), "keep me");
}

TEST_F(LogFileTest, ALongNameIsSaved) {
  const fs::path file = Folder / (std::string(246, 'n') + ".txt");
  ASSERT_EQ(file.filename().string().size(), 250u);
  Log.Add("line");
  Log.SaveToFile(file.string());
  EXPECT_EQ(ReadFile(file), "line\r\n");
}

// A write that fails part-way (here: the file size limit) leaves the old
// file intact and reports the error. Run in a child so that the limit and
// its signal stay there.
TEST_F(LogFileTest, AFailedWriteLeavesTheOldFile) {
  const fs::path file = Folder / "results.txt";
  { std::ofstream(file) << "the old results"; }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TBenchLog big;
    for (int i = 0; i < 200; ++i) big.Add("a line of the results that is long enough");
    try {
      big.SaveToFile(file.string());
    } catch (const EFCreateError&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no error was reported";
  EXPECT_EQ(ReadFile(file), "the old results");
  ExpectOnly({"results.txt"});
}

} // namespace
} // namespace tesrabench
