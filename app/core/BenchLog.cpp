#include "app/core/BenchLog.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <strings.h>

#include "app/core/BenchErrors.h"

namespace tesrabench {

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8";
}

void TBenchLog::Add(const std::string& Line) {
  FLines.push_back(Line);
  if (OnLineAdded) OnLineAdded(FLines.back());
}

void TBenchLog::Clear() {
  FLines.clear();
  if (OnCleared) OnCleared();
}

namespace {

// Every line followed by End.
std::string Joined(const std::vector<std::string>& Lines, const char* End) {
  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += End;
  }
  return text;
}

bool IsUtf8(const std::string& Codeset) {
  return strcasecmp(Codeset.c_str(), "UTF-8") == 0 || strcasecmp(Codeset.c_str(), "UTF8") == 0;
}

// Length of the UTF-8 sequence that starts with Lead (1 for a stray byte).
std::size_t SequenceLength(unsigned char Lead) {
  if (Lead >= 0xF0 && Lead < 0xF8) return 4;
  if (Lead >= 0xE0) return Lead < 0xF0 ? 3 : 1;
  if (Lead >= 0xC0) return 2;
  return 1;
}

class FileDescriptor {
public:
  explicit FileDescriptor(int Fd) : FFd(Fd) {}
  ~FileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return FFd; }
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

private:
  int FFd;
};

bool WriteAll(int Fd, const std::string& Data) {
  const char* p = Data.data();
  std::size_t left = Data.size();
  while (left > 0) {
    const ssize_t written = ::write(Fd, p, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

std::string TBenchLog::Text() const { return Joined(FLines, "\n"); }

namespace {

// Text from the encoding From to To. A sequence To lacks, or a broken one,
// becomes Replacement; without one (0) the conversion fails instead.
std::optional<std::string> ConvertText(const std::string& Text, const std::string& From, const std::string& To,
                                       char Replacement) {
  if ((IsUtf8(From) && IsUtf8(To)) || Text.empty()) return Text;
  iconv_t cd = iconv_open(To.c_str(), From.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Text;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(Text.data());
  std::size_t inLeft = Text.size();
  bool failed = false;
  while (inLeft > 0 && !failed) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      failed = Replacement == '\0';
      // Skip one character: a UTF-8 sequence, or a byte of another encoding.
      const std::size_t length = IsUtf8(From) ? SequenceLength(static_cast<unsigned char>(*in)) : 1;
      const std::size_t skip = std::min(length, inLeft);
      if (!failed) out += Replacement;
      in += skip;
      inLeft -= skip;
    }
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  iconv_close(cd);
  if (failed) return std::nullopt;
  return out;
}

} // namespace

std::string ConvertFromUtf8(const std::string& Text, const std::string& Codeset) {
  return *ConvertText(Text, "UTF-8", Codeset, '?');
}

std::optional<std::string> ConvertToUtf8(const std::string& Text, const std::string& Codeset) {
  return ConvertText(Text, Codeset, "UTF-8", '\0');
}

namespace {

// The file a name finally stands for: symbolic links are followed, also
// to a file that does not exist yet, so that the link stays a link.
std::filesystem::path FinalTarget(const std::string& FileName) {
  namespace fs = std::filesystem;
  fs::path target(FileName);
  std::error_code error;
  // The kernel's own limit on links in a row.
  for (int depth = 0; depth < 40; ++depth) {
    if (!fs::is_symlink(fs::symlink_status(target, error))) break;
    const fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

// A temporary name in Folder that stays far below the 255-byte limit on
// names, whatever the length of the target's name.
std::filesystem::path TemporaryName(const std::filesystem::path& Folder, int Attempt) {
  return Folder / (".tesrabench-" + std::to_string(::getpid()) + "-" + std::to_string(Attempt) + ".tmp");
}

// Writes Content into the open file Fd from its start and cuts it there.
bool WriteInPlace(int Fd, const std::string& Content) {
  return ::ftruncate(Fd, 0) == 0 && WriteAll(Fd, Content) && ::fsync(Fd) == 0;
}

} // namespace

void TBenchLog::SaveToFile(const std::string& FileName, const std::string& Codeset) const {
  namespace fs = std::filesystem;
  const std::string content = ConvertFromUtf8(Joined(FLines, "\r\n"), Codeset);
  const fs::path target = FinalTarget(FileName);
  if (target.filename().empty()) throw EFCreateError(FileName);

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw EFCreateError(FileName);
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device, a pipe or a socket is written, never replaced: renaming a
    // regular file over /dev/null would take the device away. A pipe
    // without a reader fails at once rather than blocking the window.
    FileDescriptor device(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (device.Get() < 0) throw EFCreateError(FileName);
    const int flags = ::fcntl(device.Get(), F_GETFL);
    const bool ok =
        flags >= 0 && ::fcntl(device.Get(), F_SETFL, flags & ~O_NONBLOCK) == 0 && WriteAll(device.Get(), content);
    if (!device.Close() || !ok) throw EFCreateError(FileName);
    return;
  }
  // A file the user may not write is refused, as a plain write would be,
  // rather than replaced because its folder happens to be writable.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw EFCreateError(FileName);

  // The new text goes to a temporary file beside the target first, so that
  // a full disk or a failed write leaves the old file as it was.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(folder, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError(FileName);
  FileDescriptor file(fd);
  auto fail = [&] {
    ::unlink(temporary.c_str());
    throw EFCreateError(FileName);
  };
  if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0) fail();

  if (exists && existing.st_nlink > 1) {
    // Other names share this file: they must see the new log too, so it is
    // rewritten in place (the space for it is known to be there).
    FileDescriptor shared(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    const bool ok = shared.Get() >= 0 && WriteInPlace(shared.Get(), content);
    if (!shared.Close() || !ok) fail();
    file.Close();
    ::unlink(temporary.c_str());
    return;
  }
  if (exists) {
    // The replacement keeps the old file's permissions, and its owner where
    // the process may give it away; a file that cannot is still written.
    [[maybe_unused]] const int mode = ::fchmod(file.Get(), existing.st_mode & 07777);
    [[maybe_unused]] const int owner = ::fchown(file.Get(), existing.st_uid, existing.st_gid);
  }
  if (!file.Close() || ::rename(temporary.c_str(), target.c_str()) != 0) fail();
}

} // namespace tesrabench
