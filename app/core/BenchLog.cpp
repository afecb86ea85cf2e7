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

std::string ConvertFromUtf8(const std::string& Text, const std::string& Codeset) {
  if (IsUtf8(Codeset) || Text.empty()) return Text;
  iconv_t cd = iconv_open(Codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Text;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(Text.data());
  std::size_t inLeft = Text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A character the encoding lacks, or broken UTF-8: skip one sequence.
      const std::size_t skip = std::min(SequenceLength(static_cast<unsigned char>(*in)), inLeft);
      out += '?';
      in += skip;
      inLeft -= skip;
    }
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  iconv_close(cd);
  return out;
}

void TBenchLog::SaveToFile(const std::string& FileName, const std::string& Codeset) const {
  namespace fs = std::filesystem;
  const std::string content = ConvertFromUtf8(Joined(FLines, "\r\n"), Codeset);

  // Writing through a link replaces the file it points to, not the link.
  std::error_code error;
  fs::path target(FileName);
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    const fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string base = target.filename().string();
  if (base.empty()) throw EFCreateError(FileName);

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder / ("." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EFCreateError(FileName);
  FileDescriptor file(fd);

  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  // Keeping the old file's permissions is a courtesy; a file we may not
  // chmod is still written.
  if (replacing && S_ISREG(existing.st_mode)) {
    [[maybe_unused]] const int kept = ::fchmod(file.Get(), existing.st_mode & 07777);
  }
  bool ok = WriteAll(file.Get(), content) && ::fsync(file.Get()) == 0;
  ok = file.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    throw EFCreateError(FileName);
  }
}

} // namespace tesrabench
