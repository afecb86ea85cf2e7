// Reading and writing the files the benchmark is given by name: the log's
// Save, the terminal runner's plots and baseline. A name the user typed may
// stand for anything: a folder, a device, a pipe without a reader, a loop
// of links, a file shared under several names, a disk that is full.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tesrabench {

// A file that could not be read or written. what() is the reason alone, in
// the system's words where the system gave one ("No space left on device"),
// so that each caller can put it after its own message.
class EFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes Content to FileName so that a failure leaves the old text (or no
// file) behind. A regular file is replaced by a new one written beside it
// and renamed over it, keeping its owner, group, permissions, access lists
// and extended attributes; where any of these cannot be kept, where other
// names share the file or where its folder forbids a new file, the file is
// written in place after its space has been reserved. A device, a pipe or a
// socket is written into, never replaced. Links, also those of /proc
// (/dev/stdout), are followed by opening the name. Raises EFileError.
void WriteFileSafely(const std::string& FileName, const std::string& Content);

// Why FileName surely cannot be written, found without touching it, so that
// a long run is not made for an output that would be lost: its folder is
// missing or no folder, or the name is a folder itself. The reason is the
// system's ("No such file or directory"); empty where a write may succeed
// (whether it does is only known by writing).
std::string OutputFileProblem(const std::string& FileName);

// The bytes of the regular file FileName, which may hold at most MaxBytes.
// Folders, devices and pipes are refused: there is no end to what they may
// give, or no answer at all. Raises EFileError.
std::string ReadFileText(const std::string& FileName, std::size_t MaxBytes);

} // namespace tesrabench
