#include "app/cli/peers/MemcpyPeer.h"

#include <cstring>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

std::vector<std::string> TMemcpyPeer::Calls(const TPeerTask& Task) const {
  // A flip reads and writes every byte of the bitmap once, as a copy does;
  // a stretch only where it is a copy: equal sides, nothing blended or filtered.
  const bool copy =
      Task.Shape == psStretch && Task.Size == Task.DstSize && !Task.Over && Task.Filter != tesra::sfSpline;
  if (Task.Shape == psFlip || copy) return {"memcpy of the bitmap's bytes into a second bitmap"};
  return {};
}

void TMemcpyPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32*) {
  CopyPremultiplied(Source, Task.Size, FSource);
  CopyPremultiplied(nullptr, Task.Size, FDest);
}

void TMemcpyPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  const std::size_t bytes =
      static_cast<std::size_t>(FSource.Width) * static_cast<std::size_t>(FSource.Height) * sizeof(tesra::TColor32);
  TimeRepeated(Timer, Task.Count, [&] { std::memcpy(FDest.Bits, FSource.Bits, bytes); });
}

tesra::TColor32 TMemcpyPeer::Pixel(int X, int Y) const {
  return FDest.Bits[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FDest.Width) + static_cast<std::size_t>(X)];
}

} // namespace tesrabench
