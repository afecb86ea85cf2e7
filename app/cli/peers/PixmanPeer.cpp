/*
 * Times pixman on pixels, lines, stretches and flips. Prepare makes premultiplied bitmaps and lays
 * pixman images over their memory, Time picks the work by shape and, where there is a choice, by
 * Task.Call, and Pixel reads the result straight from a bitmap. Prepare has to run before Time,
 * since the images are null until then. The scaled stretch and the flip set a transform on the
 * source image and clear it when they finish.
 */
#include "app/cli/peers/PixmanPeer.h"

#include <pixman.h>

#include <cmath>
#include <cstdlib>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

namespace {

pixman_image_t* ImageOn(tesra::TBitmap32& Bits) {
  // The image draws into the bitmap's own memory, so that buffer must outlive it. The stride is in
  // bytes: a width of 256 gives 1024.
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, Bits.Width, Bits.Height, Bits.Bits,
                                  Bits.Width * static_cast<int>(sizeof(std::uint32_t)));
}

// A stretch that is a copy: equal sides (every filter then reads each
// source pixel at its centre), stored.
bool IsCopy(const TPeerTask& Task) { return Task.Size == Task.DstSize && !Task.Over; }

// In the order of the strings Calls returns for a pixel. The raw fill is offered only without
// Over, as pixman_fill stores and cannot blend.
enum TPixelCall { xpFill, xpFillBatches, xpRawFill };
// The last two are offered only where IsCopy holds, since neither scales or blends.
enum TStretchCall { xsScaled, xsIdentity, xsBlt };

// pixman's colours are premultiplied, 16 bits a channel: 8 bits times 257.
pixman_color_t ColorOf(tesra::TColor32 C) {
  // Premultiplied at 8 bits before widening, so the colour is rounded as the surfaces are; 0x80
  // then becomes 0x8080.
  const tesra::TColor32 p = Premultiply(C);
  auto wide = [](std::uint32_t Byte) { return static_cast<std::uint16_t>(Byte * 257u); };
  return {wide((p >> 16) & 0xFF), wide((p >> 8) & 0xFF), wide(p & 0xFF), wide(p >> 24)};
}

// 16.16 fixed point: 1.5 becomes 0x18000.
pixman_fixed_t Fixed(double V) { return pixman_double_to_fixed(V); }

// The one-pixel-wide quadrilateral along the line between the pixel
// centres of its ends, as two triangles: pixman draws no lines of its own.
void LineTriangles(int X1, int Y1, int X2, int Y2, pixman_triangle_t (&Triangles)[2]) {
  // From (2, 3) to (6, 3) the centres are (2.5, 3.5) and (6.5, 3.5), the length 4 and the normal
  // (0, 0.5). The corners then span y from 3 to 4, exactly row 3.
  const double x1 = X1 + 0.5, y1 = Y1 + 0.5, x2 = X2 + 0.5, y2 = Y2 + 0.5;
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Half a pixel to each side of the line.
  const double nx = length > 0 ? -dy / length * 0.5 : 0.0;
  // A line of length zero takes a fixed normal instead of dividing by zero; its triangles have no
  // area.
  const double ny = length > 0 ? dx / length * 0.5 : 0.5;
  const pixman_point_fixed_t a{Fixed(x1 + nx), Fixed(y1 + ny)};
  const pixman_point_fixed_t b{Fixed(x1 - nx), Fixed(y1 - ny)};
  const pixman_point_fixed_t c{Fixed(x2 - nx), Fixed(y2 - ny)};
  const pixman_point_fixed_t d{Fixed(x2 + nx), Fixed(y2 + ny)};
  // The two triangles share the diagonal from a to c, so together they fill the quadrilateral
  // without overlapping.
  Triangles[0] = {a, b, c};
  Triangles[1] = {a, c, d};
}

} // namespace

TPixmanPeer::~TPixmanPeer() { Release(); }

// Drops the images but not the pixels, which belong to the bitmaps. The pointers are nulled so
// that Prepare and the destructor can both call it at any time.
void TPixmanPeer::Release() {
  if (FTarget) pixman_image_unref(FTarget);
  if (FDest) pixman_image_unref(FDest);
  FTarget = nullptr;
  FDest = nullptr;
}

std::string TPixmanPeer::Version() const { return pixman_version_string(); }

std::vector<std::string> TPixmanPeer::Calls(const TPeerTask& Task) const {
  switch (Task.Shape) {
  case psPixel:
    if (Task.Antialias) return {"1 x 1 trapezoid at the point, a8 mask, OVER"};
    if (Task.Over) return {"1 x 1 fill_rectangles, OVER", "fill_rectangles in batches, OVER"};
    return {"1 x 1 fill_rectangles, SRC", "fill_rectangles in batches, SRC", "pixman_fill of 1 x 1"};
  case psLine:
    // Only blended lines, or lines of an opaque colour, have an
    // equivalent: composited with SRC through the triangles' mask, a stored
    // line would clear every pixel of its bounding box outside it.
    if (!Task.Over && !OpaqueColor(Task)) return {};
    return {Task.Antialias ? "two triangles, a8 mask, OVER" : "two triangles, a1 mask, OVER"};
  case psStretch:
    // The order is that of TStretchCall, as Task.Call indexes this list.
    if (IsCopy(Task)) return {"composite with a scale", "composite without a transform", "pixman_blt"};
    return {"composite with a scale"};
  case psFlip: return {"composite with a mirror transform, NEAREST, SRC"};
  }
  return {};
}

void TPixmanPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) {
  // The old images go before the bitmaps are resized, since they point into the old buffers.
  Release();
  CopyPremultiplied(Source, Task.Size, FTargetBits);
  FTarget = ImageOn(FTargetBits);
  FIntoDest = Task.Shape == psStretch || Task.Shape == psFlip;
  if (FIntoDest) {
    // A stretch starts from a copy of Dest, which OVER blends onto. A flip gets a cleared surface
    // of the source's size, as SRC overwrites it.
    CopyPremultiplied(Task.Shape == psStretch ? Dest : nullptr, Task.Shape == psStretch ? Task.DstSize : Task.Size,
                      FDestBits);
    FDest = ImageOn(FDestBits);
  }
}

void TPixmanPeer::TimePixels(const TPeerTask& Task, TChronograph& Timer) {
  const pixman_color_t color = ColorOf(Task.Color);
  if (!Task.Antialias) {
    const pixman_op_t op = Task.Over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    auto rectangle = [](int X, int Y) {
      return pixman_rectangle16_t{static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), 1, 1};
    };
    if (Task.Call == xpFillBatches) {
      std::vector<pixman_rectangle16_t> rects;
      // The list is complete before the timer is handed on. Each batch reads from its front, so N
      // must not exceed PixelTableSize.
      for (const tesra::TPoint& p : IntPoints(Task)) rects.push_back(rectangle(p.X, p.Y));
      TimePixelBatches(Task, Timer, [&](int N) { pixman_image_fill_rectangles(op, FTarget, &color, N, rects.data()); });
    } else if (Task.Call == xpRawFill) {
      const std::uint32_t value = Premultiply(Task.Color);
      // pixman_fill counts its stride in 32-bit words, unlike the bytes in ImageOn, so the width
      // serves unchanged.
      const int stride = FTargetBits.Width;
      TimeIntPixels(Task, Timer, [&](int X, int Y) { pixman_fill(FTargetBits.Bits, stride, 32, X, Y, 1, 1, value); });
    } else {
      TimeIntPixels(Task, Timer, [&](int X, int Y) {
        const pixman_rectangle16_t rect = rectangle(X, Y);
        pixman_image_fill_rectangles(op, FTarget, &color, 1, &rect);
      });
    }
    return;
  }
  // One solid source serves all the points, so making it stays out of the timed calls.
  pixman_image_t* solid = pixman_image_create_solid_fill(&color);
  TimeFloatPixels(Task, Timer, [&](float X, float Y) {
    // Top, bottom, then the left and right edges as lines. At X = 2.25 the square spans 2.25 to
    // 3.25, covering about three quarters of column 2 and a quarter of column 3.
    const pixman_trapezoid_t square{Fixed(Y),
                                    Fixed(Y + 1.0),
                                    {{Fixed(X), Fixed(Y)}, {Fixed(X), Fixed(Y + 1.0)}},
                                    {{Fixed(X + 1.0), Fixed(Y)}, {Fixed(X + 1.0), Fixed(Y + 1.0)}}};
    pixman_composite_trapezoids(PIXMAN_OP_OVER, solid, FTarget, PIXMAN_a8, 0, 0, 0, 0, 1, &square);
  });
  pixman_image_unref(solid);
}

void TPixmanPeer::TimeStretch(const TPeerTask& Task, TChronograph& Timer) {
  const auto side = static_cast<std::uint16_t>(Task.DstSize);
  if (Task.Call == xsBlt) {
    // One stride in words does for both bitmaps, because this call is offered only when the sides
    // are equal.
    const int stride = FTargetBits.Width;
    TimeRepeated(Timer, Task.Count,
                 [&] { pixman_blt(FTargetBits.Bits, FDestBits.Bits, stride, stride, 32, 32, 0, 0, 0, 0, side, side); });
    return;
  }
  if (Task.Call == xsIdentity) {
    // No transform is in force here: Prepare makes new images, and the scaled path clears its own.
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_NEAREST, nullptr, 0);
    TimeRepeated(Timer, Task.Count, [&] {
      pixman_image_composite32(PIXMAN_OP_SRC, FTarget, nullptr, FDest, 0, 0, 0, 0, 0, 0, side, side);
    });
    return;
  }
  pixman_transform_t transform;
  // The transform leads from destination to source, so the factor is source over destination: 128
  // stretched to 256 gives 0.5.
  const pixman_fixed_t scale = Fixed(static_cast<double>(Task.Size) / Task.DstSize);
  pixman_transform_init_scale(&transform, scale, scale);
  pixman_image_set_transform(FTarget, &transform);
  // Edge pixels repeat outward, as our kernels clamp at the border.
  pixman_image_set_repeat(FTarget, PIXMAN_REPEAT_PAD);
  // Stays null for the nearest and linear filters, which take no parameters.
  pixman_fixed_t* params = nullptr;
  const tesra::TStretchFilter filter = PeerFilterOf(Task);
  if (filter == tesra::sfNearest) {
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_NEAREST, nullptr, 0);
  } else if (filter == tesra::sfLinear) {
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  } else {
    // The cubic kernel reconstructs; a box samples when the image shrinks.
    int values = 0;
    const bool shrink = Task.DstSize < Task.Size;
    // The closing 4, 4 are subsample bits: 16 kernel positions on each axis. The call stores the
    // length of the parameters in values.
    params = pixman_filter_create_separable_convolution(&values, scale, scale, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
                                                        shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE,
                                                        shrink ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE, 4, 4);
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, values);
  }
  const pixman_op_t op = Task.Over ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  // With OVER each repeat blends onto what the one before left, as the destination is not refilled
  // between them.
  TimeRepeated(Timer, Task.Count,
               [&] { pixman_image_composite32(op, FTarget, nullptr, FDest, 0, 0, 0, 0, 0, 0, side, side); });
  // Left in place, the scale would also apply to a later xsIdentity run on this image.
  pixman_image_set_transform(FTarget, nullptr);
  // pixman allocates the kernel with malloc, so free releases it; for the other filters this frees
  // null, which does nothing.
  std::free(params);
}

void TPixmanPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  switch (Task.Shape) {
  case psPixel: TimePixels(Task, Timer); return;
  case psLine: {
    // A one-bit mask gives the hard edges of a non-antialiased line, eight
    // bits the coverage of an antialiased one.
    const pixman_color_t color = ColorOf(Task.Color);
    pixman_image_t* solid = pixman_image_create_solid_fill(&color);
    const pixman_format_code_t mask = Task.Antialias ? PIXMAN_a8 : PIXMAN_a1;
    TimeLines(Task, Timer, [&](int C, int X2, int Y2) {
      pixman_triangle_t triangles[2];
      // Built inside the callback, so turning a line into triangles is part of what each line
      // costs.
      LineTriangles(C, C, X2, Y2, triangles);
      // OVER serves stored lines too: Calls offers those only in an opaque colour, which replaces
      // the pixel where the mask is full.
      pixman_composite_triangles(PIXMAN_OP_OVER, solid, FTarget, mask, 0, 0, 0, 0, 2, triangles);
    });
    pixman_image_unref(solid);
    return;
  }
  case psStretch: TimeStretch(Task, Timer); return;
  case psFlip: {
    // Source pixel (Size - 1 - X) for X, read at pixel centres: x' = Size - x.
    const pixman_fixed_t one = pixman_fixed_1;
    const pixman_fixed_t side = pixman_int_to_fixed(Task.Size);
    pixman_transform_t mirror{};
    // The mirrored axis is negated and shifted by the side, the other left alone. With Size 4,
    // centre 0.5 reads 4 - 0.5 = 3.5, the centre of source pixel 3.
    mirror.matrix[0][0] = Task.Horizontal ? -one : one;
    mirror.matrix[0][2] = Task.Horizontal ? side : 0;
    mirror.matrix[1][1] = Task.Horizontal ? one : -one;
    mirror.matrix[1][2] = Task.Horizontal ? 0 : side;
    // The matrix starts as zeros, so this entry must be set for the transform to stay affine.
    mirror.matrix[2][2] = one;
    pixman_image_set_transform(FTarget, &mirror);
    pixman_image_set_filter(FTarget, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const auto s = static_cast<std::uint16_t>(Task.Size);
    TimeRepeated(Timer, Task.Count,
                 [&] { pixman_image_composite32(PIXMAN_OP_SRC, FTarget, nullptr, FDest, 0, 0, 0, 0, 0, 0, s, s); });
    pixman_image_set_transform(FTarget, nullptr);
    return;
  }
  }
}

tesra::TColor32 TPixmanPeer::Pixel(int X, int Y) const {
  // The last Prepare decided which bitmap holds the result. The value returned is premultiplied,
  // and X and Y must lie inside the bitmap, as they are not checked.
  const tesra::TBitmap32& bits = FIntoDest ? FDestBits : FTargetBits;
  return bits.Bits[static_cast<std::size_t>(Y) * static_cast<std::size_t>(bits.Width) + static_cast<std::size_t>(X)];
}

} // namespace tesrabench
