/*
 * Builds the set of peers and converts straight-alpha bitmaps into the premultiplied pixels that
 * the Qt and pixman peers draw on.
 */
#include <algorithm>

#include "app/cli/peers/CairoPeer.h"
#include "app/cli/peers/MemcpyPeer.h"
#include "app/cli/peers/PixmanPeer.h"
#include "app/cli/peers/QtPeer.h"

namespace tesrabench {

// The order must match the table's columns, since each row's Work array is indexed by it.
std::vector<std::unique_ptr<TPeer>> MakePeers() {
  std::vector<std::unique_ptr<TPeer>> peers;
  peers.push_back(std::make_unique<TQtPeer>());
  peers.push_back(std::make_unique<TPixmanPeer>());
  peers.push_back(std::make_unique<TCairoPeer>());
  peers.push_back(std::make_unique<TMemcpyPeer>());
  return peers;
}

// Alpha 128 turns a channel of 200 into (25600 + 127) / 255 = 100; the alpha itself is kept.
tesra::TColor32 Premultiply(tesra::TColor32 C) {
  const std::uint32_t a = C >> 24;
  // x * a / 255 rounded to nearest: the exact quotient plus a half.
  auto scale = [a](std::uint32_t X) { return (X * a + 127u) / 255u; };
  return (a << 24) | (scale((C >> 16) & 0xFF) << 16) | (scale((C >> 8) & 0xFF) << 8) | scale(C & 0xFF);
}

// A null or smaller Source leaves the rest of the square transparent, and a larger one is cropped
// to its top left corner.
void CopyPremultiplied(const tesra::TBitmap32* Source, int Side, std::vector<std::uint32_t>& Pixels) {
  const std::size_t side = Side > 0 ? static_cast<std::size_t>(Side) : 0;
  Pixels.assign(side * side, 0);
  if (Source == nullptr || Source->Bits == nullptr) return;
  const int width = std::min(Side, Source->Width);
  const int height = std::min(Side, Source->Height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      Pixels[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)] =
          Premultiply(Source->Bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(Source->Width) +
                                   static_cast<std::size_t>(x)]);
}

} // namespace tesrabench
