/*
 * Stores masks as one byte per pixel and converts between them and QImage. Resize, Copy and
 * FromImage build a fresh bitmap and fill it through SetBit, so the bounds rules of Bit and SetBit
 * carry the edge cases. Colours are compared as 0x00BBGGRR, which ImagePixelRGB yields for each
 * image format.
 */
#include "platform/MonoBitmap.h"

#include <algorithm>
#include <cstring>

namespace platform {

TMonoBitmap::TMonoBitmap(int Width, int Height)
    : FWidth(std::max(Width, 0)),
      FHeight(std::max(Height, 0)),
      FBits(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), 0) {
  // A bitmap without pixels has no sides either, so that all empty ones compare equal.
  if (FWidth == 0 || FHeight == 0) {
    FWidth = FHeight = 0;
    FBits.clear();
  }
}

bool TMonoBitmap::Bit(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return false;
  // The index is computed in size_t, since the row offset of a large bitmap could overflow int.
  return FBits[static_cast<std::size_t>(Y) * FWidth + X] != 0;
}

void TMonoBitmap::SetBit(int X, int Y, bool Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  FBits[static_cast<std::size_t>(Y) * FWidth + X] = Value ? 1 : 0;
}

void TMonoBitmap::Fill(bool Value) { std::fill(FBits.begin(), FBits.end(), Value ? 1 : 0); }

void TMonoBitmap::Resize(int NewWidth, int NewHeight, bool Value) {
  TMonoBitmap resized(NewWidth, NewHeight);
  // Filled first, so that the copy below overwrites just the overlap and the added area keeps
  // Value.
  resized.Fill(Value);
  // The limits come from the constructed bitmap, where negative sides have already become 0.
  for (int y = 0; y < std::min(FHeight, resized.FHeight); ++y)
    for (int x = 0; x < std::min(FWidth, resized.FWidth); ++x) resized.SetBit(x, y, Bit(x, y));
  *this = std::move(resized);
}

TMonoBitmap TMonoBitmap::Copy(int X, int Y, int Width, int Height) const {
  TMonoBitmap block(Width, Height);
  for (int y = 0; y < block.FHeight; ++y)
    for (int x = 0; x < block.FWidth; ++x) block.SetBit(x, y, Bit(X + x, Y + y));
  return block;
}

TMonoBitmap TMonoBitmap::FromImage(const QImage& Image, COLORREF Background) {
  return FromImage(Image, 0, 0, Image.width(), Image.height(), Background);
}

TMonoBitmap TMonoBitmap::FromImage(const QImage& Image, int X, int Y, int Width, int Height, COLORREF Background) {
  TMonoBitmap mono(Width, Height);
  // The top byte is dropped because ImagePixelRGB returns it as 0; a Background with it set would
  // match no pixel.
  const COLORREF background = Background & 0x00FFFFFFu;
  for (int y = 0; y < mono.FHeight; ++y)
    for (int x = 0; x < mono.FWidth; ++x) {
      const int sx = X + x, sy = Y + y;
      // ImagePixelRGB does no range check of its own. Pixels beyond the image are skipped and stay
      // clear, as the constructor left them.
      if (sx >= 0 && sy >= 0 && sx < Image.width() && sy < Image.height())
        mono.SetBit(x, y, ImagePixelRGB(Image, sx, sy) == background);
    }
  return mono;
}

QImage TMonoBitmap::ToImage() const {
  if (Empty()) return QImage();
  QImage image(FWidth, FHeight, QImage::Format_RGB32);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) image.setPixel(x, y, Bit(x, y) ? 0xFFFFFFFFu : 0xFF000000u);
  return image;
}

COLORREF ImagePixelRGB(const QImage& Image, int X, int Y) {
  switch (Image.format()) {
  case QImage::Format_RGB32:
  case QImage::Format_ARGB32:
  case QImage::Format_ARGB32_Premultiplied: {
    std::uint32_t raw;
    std::memcpy(&raw, Image.constScanLine(Y) + 4 * static_cast<std::size_t>(X), sizeof raw);
    return PixelToRGB(raw);
  }
  default: return PixelToRGB(Image.pixel(X, Y));
  }
}

QImage CopyAsRGB32(const QImage& Image, int X, int Y, int Width, int Height) {
  QImage copy(std::max(Width, 0), std::max(Height, 0), QImage::Format_RGB32);
  // A zero side gives a null image, which has no pixels to fill or scan.
  if (copy.isNull()) return copy;
  copy.fill(0xFFFFFFFFu);
  for (int y = 0; y < copy.height(); ++y) {
    const int sy = Y + y;
    if (sy < 0 || sy >= Image.height()) continue;
    auto* line = reinterpret_cast<std::uint32_t*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      const int sx = X + x;
      // The round trip through 0x00BBGGRR forces the alpha to 255: raw 0x00123456 becomes
      // 0x00563412, then 0xFF123456.
      if (sx >= 0 && sx < Image.width()) line[x] = RGBToPixel(ImagePixelRGB(Image, sx, sy));
    }
  }
  return copy;
}

} // namespace platform
