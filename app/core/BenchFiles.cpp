#include "app/core/BenchFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace tesrabench {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int Code) { throw EFileError(std::generic_category().message(Code)); }

class TFileDescriptor {
public:
  explicit TFileDescriptor(int Fd) : FFd(Fd) {}
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return FFd; }
  // 0, or the error of the close: the last chance a file system has to
  // report that the bytes did not arrive.
  int Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

private:
  int FFd;
};

// 0, or the error of the first write that failed.
int WriteAll(int Fd, std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t written = ::write(Fd, Data.data(), Data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing and reports nothing would loop for ever.
    if (written == 0) return EIO;
    Data.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Two failures of a write come as signals that end the program (the window
// with it): SIGPIPE for a pipe whose reader has gone, SIGXFSZ for a file
// beyond the size limit of the process. While a file is written they are
// held back and then dropped, so that the write reports EPIPE or EFBIG.
class TSignalsAsErrors {
public:
  TSignalsAsErrors() {
    sigemptyset(&FSignals);
    sigset_t pending;
    sigpending(&pending);
    for (int signal : {SIGPIPE, SIGXFSZ})
      if (sigismember(&pending, signal) != 1) sigaddset(&FSignals, signal);
    pthread_sigmask(SIG_BLOCK, &FSignals, &FMask);
  }
  ~TSignalsAsErrors() {
    // Only the signals this write raised: one that was already pending is
    // the program's own.
    const timespec now{};
    while (sigtimedwait(&FSignals, nullptr, &now) > 0) {}
    pthread_sigmask(SIG_SETMASK, &FMask, nullptr);
  }
  TSignalsAsErrors(const TSignalsAsErrors&) = delete;
  TSignalsAsErrors& operator=(const TSignalsAsErrors&) = delete;

private:
  sigset_t FSignals;
  sigset_t FMask;
};

// A device, a pipe or a socket: opened without waiting (a pipe without a
// reader fails at once rather than blocking the program), then written
// with waiting, as fast as the reader takes the bytes.
void WriteStream(TFileDescriptor& Stream, const std::string& Content) {
  const int flags = ::fcntl(Stream.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(Stream.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(errno);
  const int written = WriteAll(Stream.Get(), Content);
  const int closed = Stream.Close();
  if (written != 0 || closed != 0) Fail(written != 0 ? written : closed);
}

// The name a chain of symbolic links finally leads to, read as text. Only
// for a regular file, whose name it confirms, and for a file that does not
// exist yet: a dangling link stays a link and the file it names is created.
int FinalName(const std::string& FileName, fs::path& Target) {
  Target = FileName;
  // The kernel's own limit on links in a row.
  for (int depth = 0; depth <= 40; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(Target, error))) return 0;
    const fs::path link = fs::read_symlink(Target, error);
    if (error) return error.value();
    Target = link.is_absolute() ? link : Target.parent_path() / link;
  }
  return ELOOP;
}

// A temporary name in Folder that stays far below the 255-byte limit on
// names, whatever the length of the target's name.
fs::path TemporaryName(const fs::path& Folder, int Attempt) {
  return Folder / (".tesrabench-" + std::to_string(::getpid()) + "-" + std::to_string(Attempt) + ".tmp");
}

// The extended attributes of a file (its access list among them), by name.
// A file system that keeps none gives an empty list.
int AttributeNames(int Fd, std::vector<std::string>& Names) {
  Names.clear();
  for (;;) {
    const ssize_t size = ::flistxattr(Fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(Fd, list.data(), list.size());
    // The list grew between the two calls: ask again.
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return errno;
    for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', start);
      Names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    return 0;
  }
}

int AttributeValue(int Fd, const std::string& Name, std::string& Value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(Fd, Name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    Value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(Fd, Name.c_str(), Value.data(), Value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return errno;
    Value.resize(static_cast<std::size_t>(got));
    return 0;
  }
}

// Gives the new file To exactly the attributes of From: those the folder
// gave it by default go, those of the old file are copied.
int CopyAttributes(int From, int To) {
  std::vector<std::string> old, fresh;
  if (int error = AttributeNames(From, old); error != 0) return error;
  if (int error = AttributeNames(To, fresh); error != 0) return error;
  for (const std::string& name : fresh)
    if (std::find(old.begin(), old.end(), name) == old.end() && ::fremovexattr(To, name.c_str()) != 0) return errno;
  std::string value;
  for (const std::string& name : old) {
    if (int error = AttributeValue(From, name, value); error != 0) return error;
    if (::fsetxattr(To, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  return 0;
}

// The owner and group first: a change of owner clears the set-id bits,
// which the mode then restores. The kernel quietly drops a set-group-id bit
// its caller may not set, so the result is checked, not assumed.
int KeepOwnerAndMode(int Fd, const struct stat& Old) {
  struct stat now {};
  if (::fstat(Fd, &now) != 0) return errno;
  if ((now.st_uid != Old.st_uid || now.st_gid != Old.st_gid) && ::fchown(Fd, Old.st_uid, Old.st_gid) != 0) return errno;
  if (::fchmod(Fd, Old.st_mode & 07777) != 0 || ::fstat(Fd, &now) != 0) return errno;
  return (now.st_mode & 07777) == (Old.st_mode & 07777) ? 0 : EPERM;
}

// Writes Content to a new file beside Target and renames it over Target.
// With Old (the open file Target names, and its status) the new file takes
// on everything of the old one. 0, or the error that stopped it; then
// Target is as it was and the new file is gone.
int ReplaceFile(const fs::path& Target, const std::string& Content, int OldFd, const struct stat* Old) {
  const fs::path folder = Target.has_parent_path() ? Target.parent_path() : fs::path(".");
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(folder, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  TFileDescriptor file(fd);
  int error = WriteAll(file.Get(), Content);
  if (error == 0 && Old != nullptr) error = KeepOwnerAndMode(file.Get(), *Old);
  if (error == 0 && Old != nullptr) error = CopyAttributes(OldFd, file.Get());
  if (error == 0 && ::fsync(file.Get()) != 0) error = errno;
  if (const int closed = file.Close(); error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), Target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename lasts once the folder's new entry is on the disk too.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

// Reserves the blocks for Size bytes of the open file, whose old text
// stays as it was. 0, or the error (ENOSPC on a full disk).
int Reserve(int Fd, off_t OldSize, off_t Size) {
  if (Size == 0) return 0;
  int error;
  do error = ::fallocate(Fd, 0, 0, Size) == 0 ? 0 : errno;
  while (error == EINTR);
  if (error != EOPNOTSUPP) return error;
  // A file system without the call (an older network one): the blocks of
  // the old text are there; those past its end are reserved by writing
  // zeros, which the new text then overwrites.
  const std::string zeros(std::size_t{1} << 16, '\0');
  for (off_t at = OldSize; at < Size;) {
    const std::size_t part = static_cast<std::size_t>(std::min<off_t>(Size - at, static_cast<off_t>(zeros.size())));
    const ssize_t written = ::pwrite(Fd, zeros.data(), part, at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    at += written;
  }
  return 0;
}

// Rewrites the open regular file in place. Its space is reserved first, so
// that a full disk leaves the old text as it was; once reserved, only an
// input/output error can stop the write.
void WriteInPlace(TFileDescriptor& File, const struct stat& Old, const std::string& Content) {
  if (const int error = Reserve(File.Get(), Old.st_size, static_cast<off_t>(Content.size())); error != 0) {
    // What a failed reservation added past the old end goes again.
    struct stat now {};
    if (::fstat(File.Get(), &now) == 0 && now.st_size != Old.st_size) {
      [[maybe_unused]] const int cut = ::ftruncate(File.Get(), Old.st_size);
    }
    Fail(error);
  }
  int error = ::lseek(File.Get(), 0, SEEK_SET) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(File.Get(), Content);
  if (error == 0 && ::ftruncate(File.Get(), static_cast<off_t>(Content.size())) != 0) error = errno;
  if (error == 0 && ::fsync(File.Get()) != 0) error = errno;
  if (const int closed = File.Close(); error == 0) error = closed;
  if (error != 0) Fail(error);
}

} // namespace

std::string OutputFileProblem(const std::string& FileName) {
  if (FileName.empty()) return std::strerror(ENOENT);
  struct stat file {};
  if (::stat(FileName.c_str(), &file) == 0) return S_ISDIR(file.st_mode) ? std::strerror(EISDIR) : "";
  // ENOENT for the name itself is the usual case, a new file; the folder
  // decides then. Anything else (a link loop, a part that is no folder)
  // stops the open too.
  if (errno != ENOENT) return std::strerror(errno);
  const fs::path folder = fs::path(FileName).parent_path();
  struct stat parent {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &parent) != 0) return std::strerror(errno);
  return S_ISDIR(parent.st_mode) ? "" : std::strerror(ENOTDIR);
}

void WriteFileSafely(const std::string& FileName, const std::string& Content) {
  if (FileName.empty()) Fail(ENOENT);
  const TSignalsAsErrors quiet;
  // Opening the name is what resolves it: the kernel follows every link,
  // also the ones of /proc whose text ("pipe:[N]") is no name, and refuses
  // a loop, a folder, a file the user may not write and a pipe no one reads.
  TFileDescriptor existing(::open(FileName.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (existing.Get() < 0) {
    if (errno != ENOENT) Fail(errno);
    fs::path target;
    if (const int error = FinalName(FileName, target); error != 0) Fail(error);
    if (target.filename().empty()) Fail(EISDIR);
    if (const int error = ReplaceFile(target, Content, -1, nullptr); error != 0) Fail(error);
    return;
  }
  struct stat old {};
  if (::fstat(existing.Get(), &old) != 0) Fail(errno);
  // Renaming a regular file over /dev/null would take the device away.
  if (!S_ISREG(old.st_mode)) return WriteStream(existing, Content);

  // The file is replaced only under the name that is known to be its own,
  // and only where it is its only name: other names must see the new text.
  fs::path target;
  struct stat named {};
  const bool own = FinalName(FileName, target) == 0 && ::stat(target.c_str(), &named) == 0 &&
                   named.st_dev == old.st_dev && named.st_ino == old.st_ino;
  if (own && old.st_nlink == 1 && ReplaceFile(target, Content, existing.Get(), &old) == 0) return;
  WriteInPlace(existing, old, Content);
}

std::string ReadFileText(const std::string& FileName, std::size_t MaxBytes) {
  const std::string tooLarge = "larger than " + (MaxBytes % (1u << 20) == 0 ? std::to_string(MaxBytes >> 20) + " MiB"
                                                                            : std::to_string(MaxBytes) + " bytes");
  // Without waiting, so that a pipe with no writer is refused below
  // instead of holding the program.
  TFileDescriptor file(::open(FileName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) Fail(errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) Fail(errno);
  if (S_ISDIR(info.st_mode)) Fail(EISDIR);
  if (!S_ISREG(info.st_mode)) throw EFileError("not a regular file");
  if (static_cast<std::uintmax_t>(info.st_size) > MaxBytes) throw EFileError(tooLarge);
  // The size is read, not trusted: the files of /proc say 0 and hold more.
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    if (got == 0) return text;
    if (text.size() + static_cast<std::size_t>(got) > MaxBytes) throw EFileError(tooLarge);
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

} // namespace tesrabench
