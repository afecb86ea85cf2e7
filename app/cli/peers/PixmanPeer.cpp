/*
 * Times pixel, line, stretch and flip tasks with pixman on premultiplied a8r8g8b8 images. Prepare
 * must come first: it fills the pixel vectors and wraps them in pixman images, which Time then
 * draws on and Pixel reads back straight from the vectors. Pixels and lines change FTarget in
 * place, while stretches and flips read FTarget through a transform and write FDest, a choice
 * Prepare keeps in FIntoDest for Pixel.
 */
#include "app/cli/peers/PixmanPeer.h"

#include <pixman.h>

#include <cmath>
#include <cstdlib>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

namespace {

// pixman neither copies nor frees these pixels, so the vector must outlive the image and must not
// reallocate while it exists. The last argument is the row stride in bytes: a side of 256 gives
// 1024.
pixman_image_t* ImageOn(std::vector<std::uint32_t>& Pixels, int Side) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, Side, Side, Pixels.data(),
                                  Side * static_cast<int>(sizeof(std::uint32_t)));
}

// pixman's colours are premultiplied, 16 bits a channel: 8 bits times 257.
pixman_color_t ColorOf(tesra::TColor32 C) {
  const tesra::TColor32 p = Premultiply(C);
  // 255 becomes 65535, so full intensity stays full.
  auto wide = [](std::uint32_t Byte) { return static_cast<std::uint16_t>(Byte * 257u); };
  return {wide((p >> 16) & 0xFF), wide((p >> 8) & 0xFF), wide(p & 0xFF), wide(p >> 24)};
}

pixman_fixed_t Fixed(double V) { return pixman_double_to_fixed(V); }

// The one-pixel-wide quadrilateral along the line between the pixel
// centres of its ends, as two triangles: pixman draws no lines of its own.
void LineTriangles(int X1, int Y1, int X2, int Y2, pixman_triangle_t (&Triangles)[2]) {
  // A line from (2, 2) to (6, 2) runs from (2.5, 2.5) to (6.5, 2.5). Its half-pixel normal is (0,
  // 0.5), so the corners are (2.5, 3), (2.5, 2), (6.5, 2) and (6.5, 3), a strip one pixel high.
  const double x1 = X1 + 0.5, y1 = Y1 + 0.5, x2 = X2 + 0.5, y2 = Y2 + 0.5;
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Half a pixel to each side of the line.
  const double nx = length > 0 ? -dy / length * 0.5 : 0.0;
  // A line of zero length has no direction, and dividing by its length is avoided; its two ends
  // coincide, so both triangles have no area.
  const double ny = length > 0 ? dx / length * 0.5 : 0.5;
  const pixman_point_fixed_t a{Fixed(x1 + nx), Fixed(y1 + ny)};
  const pixman_point_fixed_t b{Fixed(x1 - nx), Fixed(y1 - ny)};
  const pixman_point_fixed_t c{Fixed(x2 - nx), Fixed(y2 - ny)};
  const pixman_point_fixed_t d{Fixed(x2 + nx), Fixed(y2 + ny)};
  Triangles[0] = {a, b, c};
  Triangles[1] = {a, c, d};
}

} // namespace

TPixmanPeer::~TPixmanPeer() { Release(); }

// Clearing the pointers lets Prepare and the destructor call this again without a second unref.
void TPixmanPeer::Release() {
  if (FTarget) pixman_image_unref(FTarget);
  if (FDest) pixman_image_unref(FDest);
  FTarget = nullptr;
  FDest = nullptr;
}

std::string TPixmanPeer::Version() const { return pixman_version_string(); }

void TPixmanPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) {
  // The old images go first, because refilling the vectors may move the memory they point at.
  Release();
  FTargetSide = Task.Size;
  CopyPremultiplied(Source, Task.Size, FTargetPixels);
  FTarget = ImageOn(FTargetPixels, Task.Size);
  FIntoDest = Task.Shape == psStretch || Task.Shape == psFlip;
  FDestSide = Task.Shape == psStretch ? Task.DstSize : Task.Size;
  if (FIntoDest) {
    FDestPixels.assign(static_cast<std::size_t>(FDestSide) * static_cast<std::size_t>(FDestSide), 0);
    FDest = ImageOn(FDestPixels, FDestSide);
  }
}

void TPixmanPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  const pixman_color_t color = ColorOf(Task.Color);
  switch (Task.Shape) {
  case psPixel: {
    if (!Task.Antialias) {
      const pixman_op_t op = Task.Over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
      TimeIntPixels(Task, Timer, [&](int X, int Y) {
        const pixman_rectangle16_t rect{static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), 1, 1};
        pixman_image_fill_rectangles(op, FTarget, &color, 1, &rect);
      });
      return;
    }
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    TimeFloatPixels(Task, Timer, [&](float X, float Y) {
      // The square keeps its fraction: at X = 2.25 it covers three quarters of column 2 and a
      // quarter of column 3.
      const pixman_trapezoid_t square{Fixed(Y),
                                      Fixed(Y + 1.0),
                                      {{Fixed(X), Fixed(Y)}, {Fixed(X), Fixed(Y + 1.0)}},
                                      {{Fixed(X + 1.0), Fixed(Y)}, {Fixed(X + 1.0), Fixed(Y + 1.0)}}};
      pixman_composite_trapezoids(PIXMAN_OP_OVER, solid, FTarget, PIXMAN_a8, 0, 0, 0, 0, 1, &square);
    });
    pixman_image_unref(solid);
    return;
  }
  case psLine: {
    // A one-bit mask gives the hard edges of a non-antialiased line, eight
    // bits the coverage of an antialiased one. Only blended lines have an
    // equivalent: composited with SRC through the triangles' mask, a stored
    // line would clear every pixel of the image outside it.
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    const pixman_format_code_t mask = Task.Antialias ? PIXMAN_a8 : PIXMAN_a1;
    TimeLines(Task, Timer, [&](int C, int X2, int Y2) {
      pixman_triangle_t triangles[2];
      LineTriangles(C, C, X2, Y2, triangles);
      pixman_composite_triangles(PIXMAN_OP_OVER, solid, FTarget, mask, 0, 0, 0, 0, 2, triangles);
    });
    pixman_image_unref(solid);
    return;
  }
  case psStretch: {
    pixman_transform_t transform;
    // The transform maps destination to source, so the factor is the inverse of the zoom:
    // stretching 128 to 256 gives 0.5.
    const pixman_fixed_t scale = Fixed(static_cast<double>(Task.Size) / Task.DstSize);
    pixman_transform_init_scale(&transform, scale, scale);
    pixman_image_set_transform(FTarget, &transform);
    // Edge pixels repeat outward, as our kernels clamp at the border.
    pixman_image_set_repeat(FTarget, PIXMAN_REPEAT_PAD);
    pixman_fixed_t* params = nullptr;
    if (Task.Filter == tesra::sfNearest) {
      pixman_image_set_filter(FTarget, PIXMAN_FILTER_NEAREST, nullptr, 0);
    } else if (Task.Filter == tesra::sfLinear) {
      pixman_image_set_filter(FTarget, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else {
      // The cubic kernel reconstructs; a box samples when the image shrinks.
      int values = 0;
      const bool shrink = Task.DstSize < Task.Size;
      params = pixman_filter_create_separable_convolution(
          &values, scale, scale, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
          shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE, shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE, 4, 4);
      pixman_image_set_filter(FTarget, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, values);
    }
    const pixman_op_t op = Task.Over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    const auto side = static_cast<std::uint16_t>(Task.DstSize);
    TimeRepeated(Timer, Task.Count,
                 [&] { pixman_image_composite32(op, FTarget, nullptr, FDest, 0, 0, 0, 0, 0, 0, side, side); });
    pixman_image_set_transform(FTarget, nullptr);
    // Null except for the cubic filter, where the image holds its own copy of the parameters.
    std::free(params);
    return;
  }
  case psFlip: {
    // Source pixel (Size - 1 - X) for X, read at pixel centres: x' = Size - x.
    const pixman_fixed_t one = pixman_fixed_1;
    const pixman_fixed_t side = pixman_int_to_fixed(Task.Size);
    pixman_transform_t mirror{};
    // Only the mirrored axis gets the factor -1 and the offset. With Size 4 the centre 0.5 maps to
    // 3.5, so pixel 0 reads pixel 3.
    mirror.matrix[0][0] = Task.Horizontal ? -one : one;
    mirror.matrix[0][2] = Task.Horizontal ? side : 0;
    mirror.matrix[1][1] = Task.Horizontal ? one : -one;
    mirror.matrix[1][2] = Task.Horizontal ? 0 : side;
    mirror.matrix[2][2] = one;
    pixman_image_set_transform(FTarget, &mirror);
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const auto s = static_cast<std::uint16_t>(Task.Size);
    // The source is left unchanged, so each repetition mirrors the same picture and the result
    // does not depend on Count.
    TimeRepeated(Timer, Task.Count,
                 [&] { pixman_image_composite32(PIXMAN_OP_SRC, FTarget, nullptr, FDest, 0, 0, 0, 0, 0, 0, s, s); });
    pixman_image_set_transform(FTarget, nullptr);
    return;
  }
  }
}

// The colour comes back premultiplied. X and Y are not checked and must lie within the image that
// was written.
tesra::TColor32 TPixmanPeer::Pixel(int X, int Y) const {
  const auto& pixels = FIntoDest ? FDestPixels : FTargetPixels;
  const int side = FIntoDest ? FDestSide : FTargetSide;
  return pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(X)];
}

} // namespace tesrabench
