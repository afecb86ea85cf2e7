// A one-bit bitmap: the masks of the image lists and of the glyph button's
// pictures. A set bit stands for a white pixel, which a mask reads as
// "transparent"; a clear bit for a black, opaque one.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace platform {

class TMonoBitmap {
public:
  TMonoBitmap() = default;
  // All bits clear (black); a negative side counts as 0.
  TMonoBitmap(int Width, int Height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // Outside the bitmap a pixel reads as clear and a write does nothing.
  bool Bit(int X, int Y) const;
  void SetBit(int X, int Y, bool Value);
  void Fill(bool Value);
  // Keeps the bits where old and new sizes overlap; new bits take Value.
  void Resize(int NewWidth, int NewHeight, bool Value);
  // The Width x Height block at (X, Y); bits outside this bitmap read as clear.
  TMonoBitmap Copy(int X, int Y, int Width, int Height) const;

  // The platform's colour-to-monochrome conversion: a pixel becomes set
  // exactly where its red, green and blue equal Background (0x00BBGGRR).
  static TMonoBitmap FromImage(const QImage& Image, COLORREF Background);
  // The same over the Width x Height block at (X, Y) of Image.
  static TMonoBitmap FromImage(const QImage& Image, int X, int Y, int Width, int Height, COLORREF Background);
  // White where set, black where clear.
  QImage ToImage() const;

  bool operator==(const TMonoBitmap& Other) const = default;

private:
  int FWidth = 0;
  int FHeight = 0;
  // One byte a pixel, row by row: masks are a few dozen pixels, so packing
  // would buy nothing but shifts.
  std::vector<std::uint8_t> FBits;
};

// The red, green and blue of an image pixel as 0x00BBGGRR, whatever the
// image's format; a 32-bit image is read as its raw bytes (the platform's own
// drawing leaves alpha 0 there, which a premultiplied reading would turn black).
COLORREF ImagePixelRGB(const QImage& Image, int X, int Y);
// The Width x Height block at (X, Y) of Image as Format_RGB32 with the same
// red, green and blue; pixels outside Image are white.
QImage CopyAsRGB32(const QImage& Image, int X, int Y, int Width, int Height);
// 0x00BBGGRR to the 0xFFRRGGBB of an opaque Format_RGB32 pixel, and back.
constexpr std::uint32_t RGBToPixel(COLORREF C) {
  return 0xFF000000u | ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}
constexpr COLORREF PixelToRGB(std::uint32_t P) { return ((P & 0xFFu) << 16) | (P & 0xFF00u) | ((P >> 16) & 0xFFu); }

} // namespace platform
