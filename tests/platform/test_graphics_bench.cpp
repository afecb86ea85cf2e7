// The platform bitmap as the benchmark prepares it: sized first, then
// switched to 32 bits per pixel.
#include <gtest/gtest.h>

#include "platform/Graphics.h"

namespace platform {
namespace {

// The size set before the format switch must survive it. Each pixel is read as a whole 32-bit
// value, so the check covers alpha as well as colour.
TEST(BenchBitmap, SizedThenSwitchedTo32BitsIsTransparentBlack) {
  TBitmap bitmap;
  bitmap.SetWidth(5);
  bitmap.SetHeight(4);
  bitmap.SetPixelFormat(pf32bit);
  const QImage& image = bitmap.Image();
  ASSERT_EQ(image.width(), 5);
  ASSERT_EQ(image.height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x], 0u);
}

TEST(BenchBitmap, GrowingKeepsThePixelsAndClearsTheNewOnes) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetWidth(2);
  bitmap.SetHeight(2);
  // Colours go in as 0x00BBGGRR: 0x00332211 is red 0x11, green 0x22, blue 0x33, which the scan
  // line holds as 0x00112233 with alpha left at 0.
  bitmap.Canvas()->SetPixel(1, 1, 0x00332211);
  bitmap.SetWidth(3);
  bitmap.SetHeight(3);
  const QImage& image = bitmap.Image();
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.constScanLine(1))[1], 0x00112233u);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(image.constScanLine(2))[2], 0u);
}

TEST(BenchBitmap, ALineWithTheDefaultPenOmitsItsEndPoint) {
  TBitmap bitmap;
  bitmap.SetWidth(8);
  bitmap.SetHeight(8);
  bitmap.SetPixelFormat(pf32bit);
  bitmap.Canvas()->MoveTo(1, 4);
  bitmap.Canvas()->LineTo(6, 4);
  const QImage& image = bitmap.Image();
  // The line from x = 1 to x = 6 paints 1 to 5 on row 4, in opaque black. The untouched pixels are
  // still 0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(image.pixel(x, y), y == 4 && x >= 1 && x < 6 ? 0xFF000000u : 0u) << x << "," << y;
}

} // namespace
} // namespace platform
