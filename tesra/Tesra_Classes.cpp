/*
 * Turns short stream transfers into exceptions, keeps a byte stream in memory, and supplies the
 * fallbacks for copying persistent objects. The base Assign hands the work to the source's
 * AssignTo, whose base version throws. The memory stream reads and writes at one shared Position,
 * so written data is read back only after Position is moved back.
 */
#include "tesra/Tesra_Classes.h"

#include <cstring>

namespace tesra {

void TStream::ReadBuffer(void* Buffer, std::size_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::size_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count) {
  // Position may lie past the end; the test keeps the unsigned subtraction from wrapping.
  const std::size_t left = Position < Data.size() ? Data.size() - Position : 0;
  const std::size_t n = Count < left ? Count : left;
  if (n != 0) std::memcpy(Buffer, Data.data() + Position, n);
  Position += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* Buffer, std::size_t Count) {
  if (Count == 0) return 0;
  // Growing fills any gap with zeros: size 4, Position 10 and Count 2 give size 12, with bytes 4
  // to 9 zero.
  if (Position + Count > Data.size()) Data.resize(Position + Count);
  std::memcpy(Data.data() + Position, Buffer, Count);
  Position += Count;
  return Count;
}

std::int64_t TMemoryStream::Remaining() const {
  return Position < Data.size() ? static_cast<std::int64_t>(Data.size() - Position) : 0;
}

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
  throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " +
                      (Dest != nullptr ? Dest->ClassName() : "nil"));
}

void TPersistent::DefineProperties(TFiler&) {}

} // namespace tesra
