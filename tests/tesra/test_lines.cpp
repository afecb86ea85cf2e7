#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tesra/Tesra.h"
#include "test_lines_support.h"
#include "test_simd_support.h"

namespace {

using namespace tesra;
using linetest::Background;
using linetest::ChangeCounter;
using linetest::FillBackground;

using PixelSet = std::set<std::pair<int, int>>;

// The pixels of B that differ from the background.
// F over B through the routine variables, as the lines write it.
TColor32 Blended(TColor32 F, TColor32 B) {
  BlendColorTo(F, B);
  BlendFinish();
  return B;
}
TColor32 BlendedMaster(TColor32 F, TColor32 B, TColor32 M) {
  BlendColorMasterTo(F, B, M);
  BlendFinish();
  return B;
}

PixelSet ChangedPixels(const TBitmap32& B) {
  PixelSet s;
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x)
      if (B.GetPixel(x, y) != Background(x, y)) s.insert({x, y});
  return s;
}

class LineTest : public testing::Test {
protected:
  void SetUp() override {
    B.SetSize(8, 8);
    FillBackground(B);
  }
  TBitmap32 B;
};

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

// Every length from 0 to past two unrolled blocks, so that each tail runs.
TEST_F(LineTest, RunsCoverExactlyTheirInclusiveRange) {
  const TColor32 opaque = 0xFF102030, half = 0x80C0A020;
  B.SetSize(12, 12);
  for (int n = 0; n <= 10; ++n) {
    SCOPED_TRACE(n);
    struct Run {
      void (TBitmap32::*Draw)(int, int, int, TColor32);
      bool Vertical;
      TColor32 Color;
    };
    for (const Run& r : {Run{&TBitmap32::HorzLine, false, opaque}, Run{&TBitmap32::HorzLineT, false, half},
                         Run{&TBitmap32::VertLine, true, opaque}, Run{&TBitmap32::VertLineT, true, half}}) {
      FillBackground(B);
      (B.*r.Draw)(1, 1, n, r.Color);
      PixelSet expected;
      for (int i = 1; i <= n; ++i) expected.insert(r.Vertical ? std::pair{1, i} : std::pair{i, 1});
      ASSERT_EQ(ChangedPixels(B), expected);
      // An opaque blend stores the colour, like the plain runs.
      for (const auto& [x, y] : expected) EXPECT_EQ(B.GetPixel(x, y), Blended(r.Color, Background(x, y)));
    }
  }
}

// ---------------------------------------------------------------------------
// Bresenham lines
// ---------------------------------------------------------------------------

struct LineCase {
  int X1, Y1, X2, Y2;
  bool L;
  PixelSet Pixels;
};

const LineCase LineCases[] = {
    {5, 5, 5, 5, false, {}},
    {5, 5, 5, 5, true, {{5, 5}}},
    // The start point is always drawn, the end point only with L.
    {0, 0, 3, 0, false, {{0, 0}, {1, 0}, {2, 0}}},
    {3, 0, 0, 0, false, {{1, 0}, {2, 0}, {3, 0}}},
    {3, 0, 0, 0, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {1, 4, 1, 1, false, {{1, 2}, {1, 3}, {1, 4}}},
    {1, 1, 1, 4, true, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    // E starts at 2, the row steps when E exceeds 4.
    {0, 0, 4, 2, true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {4, 2, 0, 0, false, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
    // The exact diagonal walks y-major.
    {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}}},
    {0, 0, 2, 5, true, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}},
    // The one-pixel diagonals: the end point is (X2, Y2), not (X1, Y2).
    {2, 2, 3, 3, true, {{2, 2}, {3, 3}}},
    {3, 3, 2, 2, true, {{3, 3}, {2, 2}}},
    {2, 3, 3, 2, true, {{2, 3}, {3, 2}}},
    {3, 2, 2, 3, true, {{3, 2}, {2, 3}}},
    {2, 2, 3, 3, false, {{2, 2}}},
    // A one-pixel step along an axis.
    {2, 2, 3, 2, true, {{2, 2}, {3, 2}}},
    {2, 2, 2, 1, false, {{2, 2}}},
};

// Line stores the colour, LineT blends it; both on the same pixels, each
// exactly once (the end point included), with one notification.
TEST_F(LineTest, LineAndLineTSetTheBresenhamPixels) {
  struct Writer {
    const char* Name;
    void (TBitmap32::*Draw)(int, int, int, int, TColor32, bool);
    TColor32 Color;
  };
  for (const Writer& w : {Writer{"Line", &TBitmap32::Line, 0xFF00FF00}, Writer{"LineT", &TBitmap32::LineT, 0x80FF4000}})
    for (const LineCase& c : LineCases) {
      SCOPED_TRACE(testing::Message() << w.Name << " (" << c.X1 << ", " << c.Y1 << ")-(" << c.X2 << ", " << c.Y2
                                      << ") L " << c.L);
      FillBackground(B);
      ChangeCounter changes(B);
      (B.*w.Draw)(c.X1, c.Y1, c.X2, c.Y2, w.Color, c.L);
      EXPECT_EQ(ChangedPixels(B), c.Pixels);
      // An opaque blend stores the colour, so one expectation serves both.
      for (const auto& [x, y] : c.Pixels) EXPECT_EQ(B.GetPixel(x, y), Blended(w.Color, Background(x, y)));
      EXPECT_EQ(changes.Count, 1);
    }
}

// ---------------------------------------------------------------------------
// Anti-aliased lines
// ---------------------------------------------------------------------------

TEST_F(LineTest, LineAOnAnAxisEqualsLineT) {
  const TColor32 colour = 0x9020C0E0;
  const int cases[][4] = {{1, 1, 6, 1}, {6, 1, 1, 1}, {2, 0, 2, 7}, {2, 7, 2, 0}, {4, 4, 4, 4}};
  TBitmap32 expected;
  expected.SetSize(8, 8);
  for (const auto& c : cases) {
    for (bool L : {false, true}) {
      FillBackground(B);
      FillBackground(expected);
      ChangeCounter changes(B);
      B.LineA(c[0], c[1], c[2], c[3], colour, L);
      expected.LineT(c[0], c[1], c[2], c[3], colour, L);
      EXPECT_TRUE(B.EqualTo(expected)) << c[0] << ", " << c[1] << " - " << c[2] << ", " << c[3] << " L " << L;
      EXPECT_EQ(changes.Count, 1);
    }
  }
}

// The 16-bit accumulator at slope 1/2: the weights alternate between the
// pixel on the line and its neighbour below.
TEST_F(LineTest, LineAWeightsThePixelPairByGamma) {
  const TColor32 colour = 0xC0FF8000;
  for (bool L : {false, true}) {
    FillBackground(B);
    B.LineA(0, 0, 4, 2, colour, L);
    std::vector<std::pair<std::pair<int, int>, TColor32>> expected = {
        {{0, 0}, Blended(colour, Background(0, 0))},
        {{1, 0}, BlendedMaster(colour, Background(1, 0), GammaTable[127])},
        {{1, 1}, BlendedMaster(colour, Background(1, 1), GammaTable[128])},
        {{2, 1}, BlendedMaster(colour, Background(2, 1), GammaTable[255])},
        {{3, 1}, BlendedMaster(colour, Background(3, 1), GammaTable[127])},
        {{3, 2}, BlendedMaster(colour, Background(3, 2), GammaTable[128])},
    };
    if (L) expected.push_back({{4, 2}, BlendedMaster(colour, Background(4, 2), GammaTable[255])});
    PixelSet where;
    for (const auto& [p, value] : expected) {
      where.insert(p);
      EXPECT_EQ(B.GetPixel(p.first, p.second), value) << p.first << ", " << p.second << " L " << L;
    }
    EXPECT_EQ(ChangedPixels(B), where);
  }
}

// The exact diagonal steps both coordinates every time and leaves the
// neighbours alone (their weight is 0), also beyond the end point.
TEST_F(LineTest, LineAOnTheDiagonalTouchesOnlyTheDiagonal) {
  const TColor32 colour = 0xFF4080C0;
  B.LineA(7, 7, 0, 0, colour, true);
  PixelSet diagonal;
  for (int i = 0; i < 8; ++i) diagonal.insert({i, i});
  EXPECT_EQ(ChangedPixels(B), diagonal);
  EXPECT_EQ(B.GetPixel(7, 7), Blended(colour, Background(7, 7)));
  EXPECT_EQ(B.GetPixel(3, 3), BlendedMaster(colour, Background(3, 3), 255));
}

// A line more than 65536 times longer than it is wide: a 16-bit increment
// would be 0, read as the diagonal, and walk the line off the bitmap.
TEST(LineALong, FlatLinesKeepToTheirColumns) {
  struct Case {
    int W, H, X1, Y1, X2, Y2;
  };
  for (const Case& c : {Case{3, 70000, 0, 0, 1, 69999}, Case{70000, 3, 69999, 2, 0, 1}}) {
    TBitmap32 b;
    b.SetSize(c.W, c.H);
    b.LineA(c.X1, c.Y1, c.X2, c.Y2, 0xFFFFFFFF, true);
    // Column (row) 2 (0) lies beyond both end points and stays untouched.
    std::int64_t outside = 0, inside = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        const bool between = x >= std::min(c.X1, c.X2) && x <= std::max(c.X1, c.X2) && y >= std::min(c.Y1, c.Y2) &&
                             y <= std::max(c.Y1, c.Y2);
        (between ? inside : outside) += b.GetPixel(x, y) != 0;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GE(inside, std::max(c.W, c.H) - 1);
    EXPECT_NE(b.GetPixel(c.X1, c.Y1), 0u);
  }
}

// ---------------------------------------------------------------------------
// Sub-pixel lines
// ---------------------------------------------------------------------------

TEST_F(LineTest, LineFShorterThan1Over256PixelDrawsNothingButNotifies) {
  ChangeCounter changes(B);
  B.LineF(2.0f, 2.0f, 2.003f, 2.0f, 0xFFFFFFFF, false);
  EXPECT_TRUE(ChangedPixels(B).empty());
  EXPECT_EQ(changes.Count, 1);
  // With L the end pixel adds a whole step.
  B.LineF(2.0f, 2.0f, 2.003f, 2.0f, 0xFFFFFFFF, true);
  EXPECT_FALSE(ChangedPixels(B).empty());
  EXPECT_EQ(changes.Count, 2);
}

// Whole-pixel steps from a pixel centre: each splat lands on one pixel with
// weight 253 (the gamma-weighted 255 x 255 x 255 >> 16), the fractional
// rest of the length is 0, so the final splat has alpha 0.
TEST_F(LineTest, LineFixedSplatsOnePixelApart) {
  const TColor32 colour = 0xFF3060F0;
  ChangeCounter changes(B);
  B.LineFixed(2 << 16, 2 << 16, 5 << 16, 2 << 16, colour, false);
  PixelSet expected = {{2, 2}, {3, 2}, {4, 2}};
  EXPECT_EQ(ChangedPixels(B), expected);
  for (const auto& [x, y] : expected) {
    TColor32 pixel = Background(x, y);
    CombineColorTo(colour, pixel, 253);
    BlendFinish();
    EXPECT_EQ(B.GetPixel(x, y), pixel) << x;
  }
  EXPECT_EQ(changes.Count, 1);
}

// LineF converts with ToFixed16 and nothing else.
TEST_F(LineTest, LineFEqualsLineFixedOnTheConvertedPoints) {
  TBitmap32 expected;
  expected.SetSize(8, 8);
  FillBackground(expected);
  const float c[4] = {1.3f, 6.71f, 6.2f, 0.9f};
  B.LineF(c[0], c[1], c[2], c[3], 0xA0FFFF00, true);
  expected.LineFixed(ToFixed16(c[0]), ToFixed16(c[1]), ToFixed16(c[2]), ToFixed16(c[3]), 0xA0FFFF00, true);
  EXPECT_TRUE(B.EqualTo(expected));
}

// ---------------------------------------------------------------------------
// Notification when the drawing fails
// ---------------------------------------------------------------------------

struct BlendFailure : std::runtime_error {
  BlendFailure() : std::runtime_error("blend failed") {}
};

// Selects blend routines that throw for the test, and puts the set back.
class FailingBlendTest : public LineTest {
protected:
  void SetUp() override {
    LineTest::SetUp();
    FFailing = ActiveBlendSet();
    FFailing.Kind = bkCustom;
    FFailing.BlendColorTo = [](TColor32, TColor32&) { throw BlendFailure(); };
    FFailing.BlendColorMasterTo = [](TColor32, TColor32&, TColor32) { throw BlendFailure(); };
    FFailing.CombineColorTo = [](TColor32, TColor32&, TColor32) { throw BlendFailure(); };
    FScope.emplace(FFailing);
  }
  void TearDown() override { FScope.reset(); }
  TBlendSet FFailing{};
  std::optional<TBlendSetScope> FScope;
};

TEST_F(FailingBlendTest, EveryLineStillNotifiesOnce) {
  const std::vector<std::pair<const char*, std::function<void()>>> lines = {
      {"LineT", [&] { B.LineT(0, 0, 5, 3, 0x80FFFFFF, true); }},
      {"LineT on an axis", [&] { B.LineT(0, 0, 5, 0, 0x80FFFFFF, true); }},
      {"LineTS", [&] { B.LineTS(-3, 0, 5, 3, 0x80FFFFFF, false); }},
      {"LineA", [&] { B.LineA(0, 0, 5, 3, 0x80FFFFFF, true); }},
      {"LineAS", [&] { B.LineAS(-3, 0, 5, 3, 0x80FFFFFF, true); }},
      {"LineF", [&] { B.LineF(0.5f, 0.5f, 5.0f, 3.0f, 0x80FFFFFF, true); }},
      {"LineFS", [&] { B.LineFS(-2.0f, 0.5f, 5.0f, 3.0f, 0x80FFFFFF, true); }},
  };
  for (const auto& [name, draw] : lines) {
    ChangeCounter changes(B);
    EXPECT_THROW(draw(), BlendFailure) << name;
    EXPECT_EQ(changes.Count, 1) << name;
  }
}

// A handler that fails too must not end the program; the first error wins.
TEST_F(FailingBlendTest, AFailingHandlerDuringTheFailureIsSilenced) {
  int calls = 0;
  B.OnChange = [&](TObject*) {
    ++calls;
    throw std::logic_error("handler failed");
  };
  EXPECT_THROW(B.LineT(0, 0, 5, 3, 0x80FFFFFF, true), BlendFailure);
  EXPECT_EQ(calls, 1);
  // Without another failure the handler's own exception reaches the caller.
  EXPECT_THROW(B.Line(0, 0, 5, 3, 0xFFFFFFFF, true), std::logic_error);
  EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------
// The pen
// ---------------------------------------------------------------------------

TEST_F(LineTest, LineToSDrawsFromThePenInPenColorWithoutTheEndPoint) {
  EXPECT_EQ(B.PenPos, (TPoint{0, 0}));
  ChangeCounter changes(B);
  B.LineToS(3, 0);
  EXPECT_EQ(ChangedPixels(B), (PixelSet{{0, 0}, {1, 0}, {2, 0}}));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(B.GetPixel(x, 0), 0xFFFFFFFFu);
  EXPECT_EQ(B.PenPos, (TPoint{3, 0}));
  EXPECT_EQ(changes.Count, 1);

  // A polyline draws each shared vertex once, from the segment it starts.
  B.PenColor = 0xFF00FF00;
  B.MoveTo(1, 2);
  EXPECT_EQ(changes.Count, 1);
  B.LineToS(5, 2);
  B.LineToS(5, 6);
  EXPECT_EQ(B.GetPixel(5, 2), 0xFF00FF00u);
  EXPECT_EQ(B.GetPixel(5, 6), Background(5, 6));
  EXPECT_EQ(B.PenPos, (TPoint{5, 6}));

  EXPECT_EQ(changes.Count, 3);

  // A segment clipped away entirely still moves the pen, without a change.
  B.MoveTo(100, 200);
  B.LineToS(200, 100);
  EXPECT_EQ(B.PenPos, (TPoint{200, 100}));
  EXPECT_EQ(changes.Count, 3);
}

// ---------------------------------------------------------------------------
// The fast paths against the routine variables
// ---------------------------------------------------------------------------

// Routines that only forward to the set's own: pointed at them, the
// variables hold neither set, so every line takes the path that calls them
// per pixel, the plain reading of the rules.
TBlendColorToProc forwardOver = nullptr;
TBlendColorMasterToProc forwardMaster = nullptr;
TCombineColorToProc forwardCombine = nullptr;
void ForwardOver(TColor32 F, TColor32& B) { forwardOver(F, B); }
void ForwardMaster(TColor32 F, TColor32& B, TColor32 M) { forwardMaster(F, B, M); }
void ForwardCombine(TColor32 F, TColor32& B, TColor32 W) { forwardCombine(F, B, W); }

struct Segment {
  int Kind;
  int X1, Y1, X2, Y2;
  float FX1, FY1, FX2, FY2;
  TColor32 Color;
  bool L;
};

// Every blended line kind, inside the bitmap and (for the clipped kinds)
// across its edges, in colours whose alpha is often 0 or 255.
std::vector<Segment> RandomSegments(int W, int H, unsigned Seed) {
  std::mt19937 rng(Seed);
  auto in = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  auto around = [&](int N) { return in(N + 20) - 10; };
  auto fin = [&](int N) { return static_cast<float>(rng() % (256u * static_cast<unsigned>(N - 1))) / 256.0f; };
  auto far = [&](int N) { return static_cast<float>(in(4 * N)) - 1.5f * static_cast<float>(N) + 0.37f; };
  std::vector<Segment> v;
  for (int n = 0; n < 400; ++n) {
    const std::uint32_t a = rng() % 4;
    const TColor32 colour = (a == 0 ? 0u : a == 1 ? 0xFF000000u : (rng() & 0xFF000000u)) | (rng() & 0x00FFFFFFu);
    Segment s{n % 7, 0, 0, 0, 0, 0, 0, 0, 0, colour, rng() % 2 == 0};
    const bool clipped = s.Kind == 1 || s.Kind == 3 || s.Kind == 5;
    s.X1 = clipped ? around(W) : in(W);
    s.Y1 = clipped ? around(H) : in(H);
    s.X2 = clipped ? around(W) : in(W);
    s.Y2 = clipped ? around(H) : in(H);
    s.FX1 = s.Kind == 5 ? far(W) : fin(W);
    s.FY1 = s.Kind == 5 ? far(H) : fin(H);
    s.FX2 = s.Kind == 5 ? far(W) : fin(W);
    s.FY2 = s.Kind == 5 ? far(H) : fin(H);
    v.push_back(s);
  }
  return v;
}

void Draw(TBitmap32& B, const std::vector<Segment>& Segments) {
  for (const Segment& s : Segments) {
    switch (s.Kind) {
    case 0: B.LineT(s.X1, s.Y1, s.X2, s.Y2, s.Color, s.L); break;
    case 1: B.LineTS(s.X1, s.Y1, s.X2, s.Y2, s.Color, s.L); break;
    case 2: B.LineA(s.X1, s.Y1, s.X2, s.Y2, s.Color, s.L); break;
    case 3: B.LineAS(s.X1, s.Y1, s.X2, s.Y2, s.Color, s.L); break;
    case 4: B.LineF(s.FX1, s.FY1, s.FX2, s.FY2, s.Color, s.L); break;
    case 5: B.LineFS(s.FX1, s.FY1, s.FX2, s.FY2, s.Color, s.L); break;
    case 6:
      B.HorzLineT(s.X1, s.Y1, s.X2, s.Color);
      B.VertLineT(s.X2, s.Y1, s.Y2, s.Color);
      break;
    }
  }
}

TEST(FastLines, GiveTheBitsOfTheRoutineVariablesWithEitherSetAtEveryLevel) {
  for (bool mmxSet : {false, true}) {
    if (mmxSet && !MmxPresent) continue;
    const TBlendSetScope set(mmxSet ? bkMmx : bkPlain);
    for (TSimdLevel level : simdtest::AvailableLevels()) {
      tesra::TSimdLevelScope scope(level);
      for (const auto& [w, h] : {std::pair{40, 30}, std::pair{2, 9}, std::pair{9, 2}}) {
        SCOPED_TRACE(testing::Message() << (mmxSet ? "mmx" : "plain") << " set, " << SimdLevelName(level) << ", " << w
                                        << " x " << h);
        const std::vector<Segment> segments = RandomSegments(w, h, static_cast<unsigned>(w * 31 + h));
        TBitmap32 fast, reference;
        fast.SetSize(w, h);
        reference.SetSize(w, h);
        FillBackground(fast);
        FillBackground(reference);
        Draw(fast, segments);

        forwardOver = BlendColorTo;
        forwardMaster = BlendColorMasterTo;
        forwardCombine = CombineColorTo;
        TBlendSet forwarding = ActiveBlendSet();
        forwarding.Kind = bkCustom;
        forwarding.BlendColorTo = ForwardOver;
        forwarding.BlendColorMasterTo = ForwardMaster;
        forwarding.CombineColorTo = ForwardCombine;
        {
          const TBlendSetScope calling(forwarding);
          Draw(reference, segments);
        }
        EXPECT_TRUE(fast.EqualTo(reference));
      }
    }
  }
  BlendFinish();
}

// The integer length against the extended-precision one: random pairs of
// every size below the bound, and pairs whose length lies next to a half.
TEST(FastLines, RoundedHypotEqualsTheExtendedPrecisionRounding) {
  auto extended = [](std::int64_t Dx, std::int64_t Dy) {
    return static_cast<std::int64_t>(
        std::nearbyintl(std::hypot(static_cast<long double>(Dx), static_cast<long double>(Dy))));
  };
  std::mt19937_64 rng(10);
  int failures = 0;
  auto check = [&](std::int64_t Dx, std::int64_t Dy) {
    if (detail::RoundedHypot(Dx, Dy) != extended(Dx, Dy) && failures++ < 5) ADD_FAILURE() << Dx << ", " << Dy;
  };
  constexpr std::int64_t Bound = std::int64_t{1} << 26;
  for (int i = 0; i < 1000000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % 26);
    const auto dx = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << bits)) * (rng() % 2 ? 1 : -1);
    const auto dy = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << bits)) * (rng() % 2 ? 1 : -1);
    check(dx, dy);
  }
  // (k + 1/2)^2 = k^2 + k + 1/4: Dx = k with Dy^2 near k + 1/4 lands next to k + 1/2.
  for (std::int64_t k : {std::int64_t{3}, std::int64_t{1000}, std::int64_t{65535}, Bound / 3, Bound - 1}) {
    const auto dy = static_cast<std::int64_t>(std::sqrt(static_cast<double>(k)));
    for (std::int64_t d = -2; d <= 2; ++d) {
      check(k, dy + d);
      check(-(dy + d), k);
    }
  }
  check(0, 0);
  check(Bound - 1, Bound - 1);
  EXPECT_EQ(failures, 0);
}

// LineFixed's walk as first written, in extended precision with one
// SetPixelFixed per splat: the reading the short-line arithmetic and the
// vector walk must reproduce.
void ReferenceLineFixed(TBitmap32& B, std::int64_t X1, std::int64_t Y1, std::int64_t X2, std::int64_t Y2,
                        TColor32 Value, bool L) {
  const std::int64_t Dx = X2 - X1, Dy = Y2 - Y1;
  X1 += 127;
  Y1 += 127;
  X2 += 127;
  Y2 += 127;
  std::int64_t N = static_cast<std::int64_t>(
      std::nearbyintl(std::hypot(static_cast<long double>(Dx), static_cast<long double>(Dy))));
  if (L) N += 65536;
  if (N < 256) return;
  const std::int64_t K = N >> 16;
  std::int64_t EX = Dx, EY = Dy;
  if (K > 0) {
    const float S = static_cast<float>(65536.0L / static_cast<long double>(N));
    EX = static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(Dx) * S));
    EY = static_cast<std::int64_t>(std::nearbyintl(static_cast<long double>(Dy) * S));
    for (std::int64_t k = K; k > 0; --k) {
      B.SetPixelFixed(static_cast<int>(X1 >> 8), static_cast<int>(Y1 >> 8), Value);
      X1 += EX;
      Y1 += EY;
    }
  }
  const TColor32 alpha = ((Value >> 24) * static_cast<TColor32>(N & 0xFFFF)) >> 16;
  B.SetPixelFixed(static_cast<int>((X2 + X1 - EX) >> 9), static_cast<int>((Y2 + Y1 - EY) >> 9),
                  (alpha << 24) | (Value & 0x00FFFFFFu));
  BlendFinish();
}

// Lines up to 1300 pixels long in any direction, many of them around the
// 1024 pixels where the arithmetic changes, at both sets and every level.
TEST(FastLines, LineFixedGivesTheExtendedPrecisionWalk) {
  constexpr int Side = 1400;
  std::mt19937 rng(9);
  auto coordinate = [&] { return static_cast<TFixed16>(rng() % static_cast<std::uint32_t>((Side - 2) * 65536)); };
  struct Line {
    TFixed16 X1, Y1, X2, Y2;
    TColor32 Color;
    bool L;
  };
  std::vector<Line> lines;
  for (int n = 0; n < 300; ++n) {
    Line l{coordinate(),
           coordinate(),
           coordinate(),
           coordinate(),
           static_cast<TColor32>((rng() & 0xFF000000u) | 0x00C08040u),
           n % 2 == 0};
    if (n % 3 == 0) {
      // Within a few ticks of 1024 pixels along one axis or both.
      l.X1 = 100 * 65536 + static_cast<TFixed16>(rng() % 65536);
      l.X2 = l.X1 + 1024 * 65536 - 8 + static_cast<TFixed16>(rng() % 16);
      if (n % 2 == 0) l.Y2 = l.Y1 > 700 * 65536 ? l.Y1 - 600 * 65536 : l.Y1 + 600 * 65536;
    }
    lines.push_back(l);
  }
  for (bool mmxSet : {false, true}) {
    if (mmxSet && !MmxPresent) continue;
    const TBlendSetScope set(mmxSet ? bkMmx : bkPlain);
    for (TSimdLevel level : simdtest::AvailableLevels()) {
      tesra::TSimdLevelScope scope(level);
      SCOPED_TRACE(testing::Message() << (mmxSet ? "mmx" : "plain") << " set, " << SimdLevelName(level));
      TBitmap32 fast, reference;
      fast.SetSize(Side, Side);
      reference.SetSize(Side, Side);
      for (const Line& l : lines) {
        fast.LineFixed(l.X1, l.Y1, l.X2, l.Y2, l.Color, l.L);
        ReferenceLineFixed(reference, l.X1, l.Y1, l.X2, l.Y2, l.Color, l.L);
      }
      EXPECT_TRUE(fast.EqualTo(reference));
    }
  }
  BlendFinish();
}

// A blended line takes the colour's terms once and mixes each pixel with
// them: with either set, every alpha from 1 to 254 and many colours and
// backgrounds, each pixel of a diagonal line is what the set's own
// BlendColorTo makes of it.
TEST(FastLines, LineTPixelsEqualTheSetsBlendAtEveryAlpha) {
  std::mt19937 rng(21);
  for (bool mmxSet : {false, true}) {
    if (mmxSet && !MmxPresent) continue;
    const TBlendSetScope set(mmxSet ? bkMmx : bkPlain);
    TBitmap32 b;
    b.SetSize(16, 16);
    for (TColor32 alpha = 1; alpha <= 254; ++alpha)
      for (int n = 0; n < 8; ++n) {
        const TColor32 colour = (alpha << 24) | (rng() & 0x00FFFFFFu);
        TColor32 expected[16];
        for (int i = 0; i < 16; ++i) {
          expected[i] = static_cast<TColor32>(rng());
          b.Bits[i * 16 + i] = expected[i];
          BlendColorTo(colour, expected[i]);
        }
        BlendFinish();
        b.LineT(0, 0, 15, 15, colour, true);
        for (int i = 0; i < 16; ++i)
          ASSERT_EQ(b.Bits[i * 16 + i], expected[i]) << (mmxSet ? "mmx" : "plain") << " colour " << std::hex << colour;
      }
  }
  BlendFinish();
}

// The same at every level and for every slope, both majors and both
// directions: the pixels a blended line visits are those of the opaque line
// between the same ends, and each is what the set's BlendColorTo makes of it.
class LineTLevels : public simdtest::LevelTest {};

TEST_P(LineTLevels, EveryPixelIsTheSetsBlendAtEveryAlphaAndSlope) {
  std::mt19937 rng(22);
  for (bool mmxSet : {false, true}) {
    if (mmxSet && !MmxPresent) continue;
    const TBlendSetScope set(mmxSet ? bkMmx : bkPlain);
    TBitmap32 b, mark;
    b.SetSize(16, 16);
    mark.SetSize(16, 16);
    for (TColor32 alpha = 1; alpha <= 254; ++alpha)
      for (int n = 0; n < 8; ++n) {
        int x1 = 0, y1 = 0, x2 = 15, y2 = static_cast<int>((alpha * 8 + n) % 16);
        if (n & 1) std::swap(x2, y2);
        if (n & 2) {
          std::swap(x1, x2);
          std::swap(y1, y2);
        }
        const TColor32 colour = (alpha << 24) | (rng() & 0x00FFFFFFu);
        std::fill(mark.Bits, mark.Bits + 256, 0u);
        mark.Line(x1, y1, x2, y2, 1, true);
        TColor32 expected[256];
        for (int i = 0; i < 256; ++i) {
          b.Bits[i] = expected[i] = static_cast<TColor32>(rng());
          if (mark.Bits[i] != 0) BlendColorTo(colour, expected[i]);
        }
        BlendFinish();
        b.LineT(x1, y1, x2, y2, colour, true);
        for (int i = 0; i < 256; ++i)
          ASSERT_EQ(b.Bits[i], expected[i]) << (mmxSet ? "mmx" : "plain") << " colour " << std::hex << colour
                                            << std::dec << " from " << x1 << "," << y1 << " to " << x2 << "," << y2;
      }
  }
  BlendFinish();
}

INSTANTIATE_TEST_SUITE_P(Levels, LineTLevels, simdtest::LevelValues(), simdtest::LevelParamName);

} // namespace
