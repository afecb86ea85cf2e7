/*
 * Lists the peer renderers and holds helpers they share: the points of a pixel test, premultiplied
 * colours and premultiplied copies of bitmaps. IntPoints and FloatPoints both rest on
 * VisitedPoints, which gives either the task's table or one point repeated. CopyPremultiplied
 * sends each copied pixel through Premultiply, so colours and surfaces round alike.
 */
#include <algorithm>

#include "app/cli/peers/CairoPeer.h"
#include "app/cli/peers/MemcpyPeer.h"
#include "app/cli/peers/PeerLoops.h"
#include "app/cli/peers/PixmanPeer.h"
#include "app/cli/peers/QtPeer.h"

namespace tesrabench {

std::vector<std::unique_ptr<TPeer>> MakePeers() {
  std::vector<std::unique_ptr<TPeer>> peers;
  peers.push_back(std::make_unique<TQtPeer>());
  peers.push_back(std::make_unique<TPixmanPeer>());
  peers.push_back(std::make_unique<TCairoPeer>());
  peers.push_back(std::make_unique<TMemcpyPeer>());
  return peers;
}

bool PeerIsLimit(const std::string& Name) {
  // Builds a fresh set of peers for the lookup; a name that matches none is no limit.
  for (const auto& peer : MakePeers())
    if (Name == peer->Name()) return peer->IsLimit();
  return false;
}

namespace {

template <typename Point>
std::vector<Point> VisitedPoints(const TPeerTask& Task, const std::array<Point, PixelTableSize>& Table, Point Fixed) {
  // The fixed point is repeated to the table's length, so both cases return PixelTableSize
  // entries.
  if (!Task.Randomize || Task.Tables == nullptr) return std::vector<Point>(PixelTableSize, Fixed);
  return std::vector<Point>(Table.begin(), Table.end());
}

} // namespace

std::vector<tesra::TPoint> IntPoints(const TPeerTask& Task) {
  // Without tables an empty array stands in for the argument; VisitedPoints then returns before
  // reading it.
  return VisitedPoints(Task, Task.Tables ? Task.Tables->Points : decltype(Task.Tables->Points){}, FixedPixel);
}

std::vector<tesra::TSinglePoint> FloatPoints(const TPeerTask& Task) {
  return VisitedPoints(Task, Task.Tables ? Task.Tables->FloatPoints : decltype(Task.Tables->FloatPoints){},
                       FixedFloatPixel);
}

tesra::TColor32 Premultiply(tesra::TColor32 C) {
  const std::uint32_t a = C >> 24;
  // x * a / 255 rounded to nearest: the exact quotient plus a half.
  auto scale = [a](std::uint32_t X) { return (X * a + 127u) / 255u; };
  // 0x80FF0000 has a = 128, so red is (255 * 128 + 127) / 255 = 128 and the result is 0x80800000.
  return (a << 24) | (scale((C >> 16) & 0xFF) << 16) | (scale((C >> 8) & 0xFF) << 8) | scale(C & 0xFF);
}

void CopyPremultiplied(const tesra::TBitmap32* Source, int Side, tesra::TBitmap32& Surface) {
  const int side = std::max(Side, 0);
  Surface.SetSize(side, side);
  if (Surface.Bits == nullptr) return;
  const std::size_t stride = static_cast<std::size_t>(side);
  // Cleared first, so what a missing or smaller source leaves uncovered is transparent; a larger
  // one is cropped below.
  std::fill(Surface.Bits, Surface.Bits + stride * stride, 0u);
  if (Source == nullptr || Source->Bits == nullptr) return;
  const int width = std::min(side, Source->Width);
  const int height = std::min(side, Source->Height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      Surface.Bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
          Premultiply(Source->Bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(Source->Width) +
                                   static_cast<std::size_t>(x)]);
}

} // namespace tesrabench
