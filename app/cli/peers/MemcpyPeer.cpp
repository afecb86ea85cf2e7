/*
 * Times a plain memory copy of the premultiplied source into a second buffer: Prepare gives both
 * buffers the same size, Time copies the whole of it Count times, and Pixel reads the copy.
 */
#include "app/cli/peers/MemcpyPeer.h"

#include <cstring>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

void TMemcpyPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) {
  FSide = Task.Size;
  CopyPremultiplied(Source, Task.Size, FSource);
  FDest.assign(FSource.size(), 0);
}

void TMemcpyPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  const std::size_t bytes = FSource.size() * sizeof(std::uint32_t);
  TimeRepeated(Timer, Task.Count, [&] { std::memcpy(FDest.data(), FSource.data(), bytes); });
}

tesra::TColor32 TMemcpyPeer::Pixel(int X, int Y) const {
  return FDest[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FSide) + static_cast<std::size_t>(X)];
}

} // namespace tesrabench
