// The data the test suites draw with: colours, coordinates and end points.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "app/core/BenchRandom.h"
#include "tesra/Tesra.h"

namespace tesrabench {

// Alpha 127, red 255, green 127, blue 0: every pixel and line test draws with it.
inline constexpr tesra::TColor32 TestColor = 0x7FFF7F00;

// Where the pixel tests write while coordinates are not randomised.
inline constexpr tesra::TPoint FixedPixel{5, 5};
inline constexpr tesra::TSinglePoint FixedFloatPixel{5.4f, 5.6f};

inline constexpr int PixelTableSize = 1024;

struct TPixelTables {
  std::array<tesra::TPoint, PixelTableSize> Points;
  std::array<tesra::TSinglePoint, PixelTableSize> FloatPoints;
};

// For each entry, draws Y then X below Size, then a real for X and one for
// Y scaled by Size - 1. A float coordinate is kept where the splat's
// right and lower neighbours still lie inside the bitmap.
void BuildPixelTables(TBenchRandom& Random, int Size, TPixelTables& Tables);

// The largest float coordinate whose splat stays inside a bitmap of side
// Size: the sub-pixel setters round X x 256 and also touch pixel X + 1.
float LastSplatCoordinate(int Size);

// The offset from the centre of line I of a fan of lines of length L:
// (Round(cos(I) x L), Round(sin(I) x L)) in extended precision.
inline tesra::TPoint LineOffset(int I, int L) {
  const long double angle = static_cast<long double>(I);
  const long double length = static_cast<long double>(L);
  return {static_cast<std::int32_t>(std::lrint(std::cos(angle) * length)),
          static_cast<std::int32_t>(std::lrint(std::sin(angle) * length))};
}

} // namespace tesrabench
