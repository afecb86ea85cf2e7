// The clipped line operations and pixel setters with arbitrary coordinates
// on a small bitmap framed by guard bands. Input layout: the bitmap's width
// and height (0 to 16 each, or a long thin bitmap), then operations, each a selector byte and its
// arguments; integer, 16.16 and float coordinates are either near the bitmap
// or any bit pattern (so NaN and the infinities too).
// After every operation:
//  - neither guard band is touched (nothing written outside the pixels);
//  - a pixel setter changed only the pixels its position reaches;
//  - every pixel a line changed lies within two pixels of the true segment
//    (a write that wrapped into the next or previous row would not); float
//    lines are held to it while their coordinates are within 2^20 pixels,
//    beyond which the single-precision inputs carry no such accuracy.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <vector>

#include "fuzz/GuardedStorage.h"
#include "tesra/Tesra.h"

using namespace tesra;

namespace {

constexpr int MaxSide = 16;
// A side of MaxSide + 1 asks for a bitmap one pixel thin and as long
// as one of these: at and beyond the 32768 pixels 16.16 can address, where
// the fixed-point and float lines clip to the largest edge they can reach.
constexpr int FarSides[] = {32766, 32767, 32768, 32769, 40000};
constexpr int Margin = 4;
constexpr int MaxOperations = 32;
constexpr int MaxFarOperations = 4;
constexpr long double Reach = 2;
constexpr float FloatAccuracyLimit = 1 << 20;

enum TOperation : std::uint8_t {
  opLineS,
  opLineTS,
  opLineAS,
  opLineFixedS,
  opLineFS,
  opLineToS,
  opSetPixelS,
  opSetPixelTS,
  opSetPixelFixedS,
  opSetPixelFS,
  opCount
};
const char* const OperationNames[opCount] = {"LineS",   "LineTS",    "LineAS",     "LineFixedS",     "LineFS",
                                             "LineToS", "SetPixelS", "SetPixelTS", "SetPixelFixedS", "SetPixelFS"};

[[noreturn]] void Fail(const char* Operation, const char* What) {
  std::fprintf(stderr, "fuzz_lines: %s %s\n", Operation, What);
  std::abort();
}

int IntCoordinate(FuzzedDataProvider& In, int Side) {
  if (In.ConsumeIntegralInRange(0, 3) == 0) return In.ConsumeIntegral<std::int32_t>();
  return In.ConsumeIntegralInRange(-Margin, Side + Margin);
}

TFixed16 FixedCoordinate(FuzzedDataProvider& In, int Side) {
  if (In.ConsumeIntegralInRange(0, 3) == 0) return In.ConsumeIntegral<std::int32_t>();
  const std::int64_t far = std::min<std::int64_t>((static_cast<std::int64_t>(Side) + Margin) * 65536, INT32_MAX);
  return In.ConsumeIntegralInRange<std::int32_t>(-Margin * 65536, static_cast<std::int32_t>(far));
}

float FloatCoordinate(FuzzedDataProvider& In, int Side) {
  switch (In.ConsumeIntegralInRange(0, 3)) {
  case 0: {
    const std::uint32_t bits = In.ConsumeIntegral<std::uint32_t>();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  case 1: {
    static const float Special[] = {std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(),
                                    -0.0f,
                                    32767.99f,
                                    32768.0f,
                                    -32768.0f,
                                    8388608.0f,
                                    2147483648.0f,
                                    1e-40f};
    return Special[In.ConsumeIntegralInRange<std::size_t>(0, std::size(Special) - 1)];
  }
  default: return In.ConsumeFloatingPointInRange<float>(-Margin, Side + Margin);
  }
}

// Whether the segment meets the box [MinX, MaxX] x [MinY, MaxY]
// (Liang-Barsky). Extended precision is exact enough for a two-pixel reach.
bool SegmentMeetsBox(long double X1, long double Y1, long double X2, long double Y2, long double MinX, long double MinY,
                     long double MaxX, long double MaxY) {
  long double t0 = 0, t1 = 1;
  auto edge = [&](long double P, long double Q) {
    if (P == 0) return Q >= 0;
    const long double t = Q / P;
    if (P < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    return t0 <= t1;
  };
  const long double dx = X2 - X1, dy = Y2 - Y1;
  return edge(-dx, X1 - MinX) && edge(dx, MaxX - X1) && edge(-dy, Y1 - MinY) && edge(dy, MaxY - Y1);
}

struct TSegment {
  long double X1, Y1, X2, Y2;
  // Coordinate units per pixel (65536 for 16.16).
  long double Scale;
  bool Checked;
};

// A changed pixel (X, Y) lies within Reach of the segment. A line's pixel
// is centred on its coordinate; a splat at P reaches pixels Floor(P) and
// Floor(P) + 1, so a pixel it changed lies within one pixel of it too.
bool NearSegment(const TSegment& S, int X, int Y) {
  const long double cx = X * S.Scale, cy = Y * S.Scale, r = Reach * S.Scale;
  return SegmentMeetsBox(S.X1, S.Y1, S.X2, S.Y2, cx - r, cy - r, cx + r, cy + r);
}

bool FloatsAccurate(std::initializer_list<float> Values) {
  for (float v : Values)
    if (!(std::fabs(v) < FloatAccuracyLimit)) return false;
  return true;
}

// Where an operation may change pixels: a setter's block, or near a line.
struct TReach {
  bool Setter;
  long double MinX, MinY, MaxX, MaxY;
  bool Line;
  TSegment Segment;
};

// Null, or what is wrong with the pixels that differ from Before.
TESRA_NO_COVERAGE const char* CheckChanges(const TBitmap32& Bitmap, const std::vector<TColor32>& Before,
                                           const TReach& Reach) {
  const int w = Bitmap.Width;
  for (std::size_t i = 0; i < Before.size(); ++i) {
    if (Bitmap.Bits[i] == Before[i]) continue;
    const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
    if (Reach.Setter && !(x >= Reach.MinX && x <= Reach.MaxX && y >= Reach.MinY && y <= Reach.MaxY))
      return "changed a pixel its position does not reach";
    if (Reach.Line && !NearSegment(Reach.Segment, x, y)) return "changed a pixel away from the segment";
  }
  return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  fuzzing::UseGuardedStorage();
  FuzzedDataProvider in(Data, Size);
  TBitmap32 bitmap;
  int width = in.ConsumeIntegralInRange(0, MaxSide + 1), height = in.ConsumeIntegralInRange(0, MaxSide + 1);
  if (width > MaxSide) {
    width = FarSides[height % std::size(FarSides)];
    height = 1;
  } else if (height > MaxSide) {
    height = FarSides[width % std::size(FarSides)];
    width = 1;
  }
  bitmap.SetSize(width, height);
  const int w = bitmap.Width, h = bitmap.Height;
  for (int i = 0; i < w * h; ++i) bitmap.Bits[i] = 0x80402010u + static_cast<TColor32>(i);

  std::vector<TColor32> before;
  // Every operation on a long bitmap is checked pixel by pixel over all of
  // it; a few per input keep the run fast.
  const int operations = w * h > MaxSide * MaxSide ? MaxFarOperations : MaxOperations;
  for (int n = 0; n < operations && in.remaining_bytes() > 0; ++n) {
    const auto op = static_cast<TOperation>(in.ConsumeIntegralInRange<int>(0, opCount - 1));
    const TColor32 colour = in.ConsumeIntegral<std::uint32_t>();
    const bool last = in.ConsumeBool();
    before.assign(bitmap.Bits, bitmap.Bits + w * h);
    TSegment segment{0, 0, 0, 0, 1, true};
    // The pixels a setter reaches: its 2 x 2 block from (MinX, MinY), or one pixel.
    bool setter = false;
    long double minX = 0, minY = 0, maxX = 0, maxY = 0;

    switch (op) {
    case opLineS:
    case opLineTS:
    case opLineAS: {
      const int x1 = IntCoordinate(in, w), y1 = IntCoordinate(in, h), x2 = IntCoordinate(in, w),
                y2 = IntCoordinate(in, h);
      segment = {static_cast<long double>(x1),
                 static_cast<long double>(y1),
                 static_cast<long double>(x2),
                 static_cast<long double>(y2),
                 1,
                 true};
      if (op == opLineS) bitmap.LineS(x1, y1, x2, y2, colour, last);
      if (op == opLineTS) bitmap.LineTS(x1, y1, x2, y2, colour, last);
      if (op == opLineAS) bitmap.LineAS(x1, y1, x2, y2, colour, last);
      break;
    }
    case opLineFixedS: {
      const TFixed16 x1 = FixedCoordinate(in, w), y1 = FixedCoordinate(in, h), x2 = FixedCoordinate(in, w),
                     y2 = FixedCoordinate(in, h);
      segment = {static_cast<long double>(x1),
                 static_cast<long double>(y1),
                 static_cast<long double>(x2),
                 static_cast<long double>(y2),
                 65536.0L,
                 true};
      bitmap.LineFixedS(x1, y1, x2, y2, colour, last);
      break;
    }
    case opLineFS: {
      const float x1 = FloatCoordinate(in, w), y1 = FloatCoordinate(in, h), x2 = FloatCoordinate(in, w),
                  y2 = FloatCoordinate(in, h);
      segment = {x1, y1, x2, y2, 1, FloatsAccurate({x1, y1, x2, y2})};
      bitmap.LineFS(x1, y1, x2, y2, colour, last);
      break;
    }
    case opLineToS: {
      const TPoint from = bitmap.PenPos;
      const int x = IntCoordinate(in, w), y = IntCoordinate(in, h);
      segment = {static_cast<long double>(from.X),
                 static_cast<long double>(from.Y),
                 static_cast<long double>(x),
                 static_cast<long double>(y),
                 1,
                 true};
      bitmap.PenColor = colour;
      bitmap.LineToS(x, y);
      if (bitmap.PenPos.X != x || bitmap.PenPos.Y != y) Fail("LineToS", "left the pen elsewhere");
      if (in.ConsumeBool()) bitmap.MoveTo(IntCoordinate(in, w), IntCoordinate(in, h));
      break;
    }
    case opSetPixelS:
    case opSetPixelTS: {
      const int x = IntCoordinate(in, w), y = IntCoordinate(in, h);
      setter = true;
      minX = maxX = x;
      minY = maxY = y;
      if (op == opSetPixelS)
        bitmap.SetPixelS(x, y, colour);
      else
        bitmap.SetPixelTS(x, y, colour);
      BlendFinish();
      break;
    }
    case opSetPixelFixedS: {
      // 24.8 positions: pixel X >> 8 and the next one.
      const int x = FixedCoordinate(in, w) >> 8, y = FixedCoordinate(in, h) >> 8;
      setter = true;
      minX = x >> 8;
      minY = y >> 8;
      maxX = minX + 1;
      maxY = minY + 1;
      bitmap.SetPixelFixedS(x, y, colour);
      BlendFinish();
      break;
    }
    case opSetPixelFS: {
      const float x = FloatCoordinate(in, w), y = FloatCoordinate(in, h);
      bitmap.SetPixelFS(x, y, colour);
      if (FloatsAccurate({x, y})) {
        // The rounding to 24.8 may move the block by one pixel either way.
        setter = true;
        minX = std::floor(x) - 1;
        minY = std::floor(y) - 1;
        maxX = minX + 3;
        maxY = minY + 3;
      }
      break;
    }
    case opCount: break;
    }

    fuzzing::CheckGuards(bitmap, OperationNames[op]);
    const TReach reach{setter, minX, minY, maxX, maxY, op <= opLineToS && segment.Checked, segment};
    if (const char* fault = CheckChanges(bitmap, before, reach)) Fail(OperationNames[op], fault);
  }
  return 0;
}
