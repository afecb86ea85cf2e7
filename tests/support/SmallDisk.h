// A file system of a few pages of its own (tmpfs), mounted on a folder of
// the test's, to see what a full disk does to a write. Mounting needs root
// (or the right to mount); where the machine refuses, Reason() says why and
// the test skips. The mount is detached when the object goes.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tesratest {

class SmallDisk {
public:
  // Mode: the permissions of the disk's root folder.
  explicit SmallDisk(const std::filesystem::path& At, std::size_t Bytes = 16384, const char* Mode = "0755")
      : FRoot(At) {
    std::filesystem::create_directories(At);
    const std::string options = "size=" + std::to_string(Bytes) + ",mode=" + Mode;
    if (::mount("tesrabench-test", At.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      FMounted = true;
    else
      FReason = std::string("mounting a small tmpfs was refused (") + std::strerror(errno) + ")";
  }
  ~SmallDisk() {
    if (FMounted) ::umount2(FRoot.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::string& Reason() const { return FReason; }
  const std::filesystem::path& Root() const { return FRoot; }

  std::size_t FreeBytes() const {
    struct statvfs info {};
    return ::statvfs(FRoot.c_str(), &info) == 0 ? info.f_bavail * info.f_bsize : 0;
  }

  // Fills the disk with a file of its own (FillerName) until Bytes are left.
  // False where less than that is free already.
  bool LeaveFree(std::size_t Bytes) {
    const std::filesystem::path filler = FRoot / FillerName;
    std::filesystem::remove(filler);
    const std::size_t free = FreeBytes();
    if (free < Bytes) return false;
    std::ofstream(filler, std::ios::binary) << std::string(free - Bytes, 'f');
    return FreeBytes() == Bytes;
  }

  static constexpr const char* FillerName = "filler";

private:
  std::filesystem::path FRoot;
  bool FMounted = false;
  std::string FReason;
};

} // namespace tesratest
