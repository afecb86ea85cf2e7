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

#include "../tests/support/ExactClip.h"
#include "tesra/Tesra_DrawingEx.h"

namespace {

using tesratest::NearSegment;
using tesratest::SegmentMeetsBox;

[[noreturn]] void Fail(const char* What, const int* In) {
  std::fprintf(stderr, "fuzz_clipline: %s: (%d, %d)-(%d, %d) box %d..%d x %d..%d\n", What, In[0], In[1], In[2], In[3],
               In[4], In[6], In[5], In[7]);
  std::abort();
}

bool NearSegment(const int* S, std::int64_t X, std::int64_t Y) { return NearSegment(S[0], S[1], S[2], S[3], X, Y); }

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
