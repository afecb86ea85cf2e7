// ClipLine on arbitrary 32-bit segments and boxes, held to exact 128-bit
// arithmetic. Input layout: eight little-endian 32-bit words X1, Y1, X2,
// Y2, MinX, MinY, MaxX, MaxY (missing bytes read as 0).
// A segment that meets the box must be visible; a visible one comes back
// inside the box, with end points that were inside unchanged and moved ones
// at most half a pixel (on either axis) from the true segment. A box with
// no point in it (MinX > MaxX or MinY > MaxY) shows nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tesra/Tesra_DrawingEx.h"

namespace {

__extension__ typedef __int128 Int128;

[[noreturn]] void Fail(const char* What, const int* In) {
  std::fprintf(stderr, "fuzz_clipline: %s: (%d, %d)-(%d, %d) box %d..%d x %d..%d\n", What, In[0], In[1], In[2], In[3],
               In[4], In[6], In[5], In[7]);
  std::abort();
}

// A fraction with a positive denominator, compared exactly.
struct TFraction {
  Int128 Num, Den;
};
bool Less(const TFraction& A, const TFraction& B) { return A.Num * B.Den < B.Num * A.Den; }

// Whether the segment meets the closed box (Liang-Barsky with fractions).
// The products stay below 2^70 for coordinates of up to 34 bits.
bool SegmentMeetsBox(Int128 X1, Int128 Y1, Int128 X2, Int128 Y2, Int128 MinX, Int128 MinY, Int128 MaxX, Int128 MaxY) {
  TFraction t0{0, 1}, t1{1, 1};
  auto edge = [&](Int128 P, Int128 Q) {
    // The part of the segment with P x t <= Q lies inside this edge.
    if (P == 0) return Q >= 0;
    const TFraction t = P > 0 ? TFraction{Q, P} : TFraction{-Q, -P};
    if (P < 0) {
      if (Less(t0, t)) t0 = t;
    } else if (Less(t, t1)) {
      t1 = t;
    }
    return !Less(t1, t0);
  };
  const Int128 dx = X2 - X1, dy = Y2 - Y1;
  return edge(-dx, X1 - MinX) && edge(dx, MaxX - X1) && edge(-dy, Y1 - MinY) && edge(dy, MaxY - Y1);
}

// The true segment meets the square of half a pixel around (X, Y);
// coordinates doubled so that the square's edges are integers.
bool NearSegment(const int* S, std::int64_t X, std::int64_t Y) {
  return SegmentMeetsBox(2 * Int128(S[0]), 2 * Int128(S[1]), 2 * Int128(S[2]), 2 * Int128(S[3]), 2 * Int128(X) - 1,
                         2 * Int128(Y) - 1, 2 * Int128(X) + 1, 2 * Int128(Y) + 1);
}

bool Inside(const int* Box, int X, int Y) { return X >= Box[0] && X <= Box[2] && Y >= Box[1] && Y <= Box[3]; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  int in[8] = {};
  std::memcpy(in, Data, Size < sizeof in ? Size : sizeof in);
  const int* box = in + 4;
  int x1 = in[0], y1 = in[1], x2 = in[2], y2 = in[3];
  const bool visible = tesra::ClipLine(x1, y1, x2, y2, box[0], box[1], box[2], box[3]);

  if (box[0] > box[2] || box[1] > box[3]) {
    if (visible) Fail("visible in an empty box", in);
    return 0;
  }
  if (SegmentMeetsBox(in[0], in[1], in[2], in[3], box[0], box[1], box[2], box[3]) && !visible)
    Fail("a segment that meets the box is not visible", in);
  if (!visible) return 0;
  if (!Inside(box, x1, y1) || !Inside(box, x2, y2)) Fail("clipped outside the box", in);
  if (Inside(box, in[0], in[1]) && (x1 != in[0] || y1 != in[1])) Fail("moved a start point inside the box", in);
  if (Inside(box, in[2], in[3]) && (x2 != in[2] || y2 != in[3])) Fail("moved an end point inside the box", in);
  if (!NearSegment(in, x1, y1)) Fail("the clipped start is off the segment", in);
  if (!NearSegment(in, x2, y2)) Fail("the clipped end is off the segment", in);
  return 0;
}
