// Each test of the four pages does the work it claims, counted on the
// bitmap after the run rather than timed: a loop that the optimiser
// removed, or one that draws less or more than its count says, shows in the
// pixels whatever the machine's load. (The rates themselves are checked for
// physical plausibility by the benchmark program, bench_plausible.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "BenchTestSupport.h"
#include "app/core/BenchSuites.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_LowLevel.h"

namespace tesrabench {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

class WorkDoneTest : public testing::HarnessTest {
protected:
  WorkDoneTest() : HarnessTest(testing::GrowingCounter()) {}

  // Runs Button's test on bitmaps cleared to 0 first.
  void RunCleared(void (TBenchHarness::*Click)(TBenchCommand*), TBenchCommand& Button, int Size) {
    Harness.PrepareSource(Size);
    tesra::FillColors(Harness.SrcBitmap32->Bits, Size * Size, 0);
    Harness.SrcBitmap->Image().fill(0);
    (Harness.*Click)(&Button);
  }
  static PixelSet Changed(const tesra::TBitmap32& B) {
    PixelSet changed;
    for (int y = 0; y < B.Height; ++y)
      for (int x = 0; x < B.Width; ++x)
        if (B.GetPixel(x, y) != 0) changed.insert({x, y});
    return changed;
  }
  static PixelSet Changed(const QImage& Image) {
    PixelSet changed;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (Image.pixel(x, y) != 0) changed.insert({x, y});
    return changed;
  }
};

// With coordinates randomised, the integer setters change exactly the
// table's first Count entries (the table rebuilt here from a copy of the
// generator); the sub-pixel ones each entry's 2 x 2 footprint.
TEST_F(WorkDoneTest, PixelSettersChangeTheirTablesPixels) {
  constexpr int count = 300;
  constexpr int size = 64;
  Pages.Input("Count1").SetValue(count);
  Pages.Input("Size1").SetValue(size);
  Pages.Check("Randomize1").SetChecked(true);
  TBenchCommand* integerTests[] = {&Pages.Command("bSetPixel"), &Pages.Command("bSetPixelS"),
                                   &Pages.Command("bSetPixelT"), &Pages.Command("bSetPixelTS")};
  TBenchCommand* floatTests[] = {&Pages.Command("bSetPixelF"), &Pages.Command("bSetPixelFs")};
  for (TBenchCommand* button : integerTests) {
    TBenchRandom copy = Random;
    TPixelTables tables;
    BuildPixelTables(copy, size, tables);
    PixelSet expected;
    for (int i = 0; i < count; ++i) expected.insert({tables.Points[i].X, tables.Points[i].Y});
    RunCleared(&TBenchHarness::bPixelClick, *button, size);
    EXPECT_EQ(Changed(*Harness.SrcBitmap32), expected) << button->Caption();
  }
  for (TBenchCommand* button : floatTests) {
    TBenchRandom copy = Random;
    TPixelTables tables;
    BuildPixelTables(copy, size, tables);
    PixelSet footprint;
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(tables.FloatPoints[i].X), y = static_cast<int>(tables.FloatPoints[i].Y);
      footprint.insert({{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}});
    }
    RunCleared(&TBenchHarness::bPixelClick, *button, size);
    const PixelSet changed = Changed(*Harness.SrcBitmap32);
    // A splat's weight can round to 0 for a neighbour; nothing outside the footprints.
    EXPECT_GE(changed.size(), static_cast<std::size_t>(count) / 2) << button->Caption();
    for (const auto& p : changed) EXPECT_TRUE(footprint.count(p)) << button->Caption();
  }
  TBenchRandom copy = Random;
  TPixelTables tables;
  BuildPixelTables(copy, size, tables);
  PixelSet expected;
  for (int i = 0; i < count; ++i) expected.insert({tables.Points[i].X, tables.Points[i].Y});
  RunCleared(&TBenchHarness::bPixelClick, Pages.Command("bBitmapCanvasPixel"), size);
  EXPECT_EQ(Changed(Harness.SrcBitmap->Image()), expected);
}

// A blending setter blends once per iteration, no more and no fewer: over
// twice the table, each pixel holds the test colour blended into 0 as often
// as the table names it (a pixel named twice differs from one named once,
// or twenty times).
TEST_F(WorkDoneTest, BlendingSettersBlendOncePerIteration) {
  constexpr int size = 64;
  Pages.Input("Count1").SetValue(2 * PixelTableSize);
  Pages.Input("Size1").SetValue(size);
  Pages.Check("Randomize1").SetChecked(true);
  for (TBenchCommand* button : {&Pages.Command("bSetPixelT"), &Pages.Command("bSetPixelTS")}) {
    TBenchRandom copy = Random;
    TPixelTables tables;
    BuildPixelTables(copy, size, tables);
    std::map<std::pair<int, int>, int> hits;
    for (const tesra::TPoint& p : tables.Points) hits[{p.X, p.Y}] += 2;
    RunCleared(&TBenchHarness::bPixelClick, *button, size);
    for (const auto& [point, n] : hits) {
      tesra::TColor32 expected = 0;
      for (int i = 0; i < n; ++i) tesra::BlendColorTo(TestColor, expected);
      tesra::BlendFinish();
      ASSERT_EQ(Harness.SrcBitmap32->GetPixel(point.first, point.second), expected)
          << button->Caption() << " at " << point.first << "," << point.second << ", " << n << " blends";
    }
    EXPECT_EQ(Changed(*Harness.SrcBitmap32).size(), hits.size());
  }
}

// One line of the fan: a run of Max(|dx|, |dy|) pixels from the centre
// without its end point for the opaque and blended forms; the anti-aliased
// and sub-pixel forms touch at most two (or a 2 x 2 splat of) pixels per step.
TEST_F(WorkDoneTest, LinesChangeThePixelsOfTheirRun) {
  constexpr int size = 64, length = 20;
  Pages.Input("Count2").SetValue(1);
  Pages.Input("Size2").SetValue(size);
  Pages.Input("Length2").SetValue(length);
  const tesra::TPoint offset = LineOffset(0, length);
  const std::size_t steps = static_cast<std::size_t>(std::max(std::abs(offset.X), std::abs(offset.Y)));
  ASSERT_EQ(steps, 20u);
  struct Case {
    TBenchCommand* Button;
    std::size_t Min, Max;
  };
  const Case cases[] = {
      {&Pages.Command("bDrawLine"), steps, steps},
      {&Pages.Command("bDrawLineS"), steps, steps},
      {&Pages.Command("bDrawLineT"), steps, steps},
      {&Pages.Command("bDrawLineTS"), steps, steps},
      {&Pages.Command("bLineToS"), steps, steps},
      {&Pages.Command("bDrawLineA"), steps, 2 * (steps + 1)},
      {&Pages.Command("bDrawLineAS"), steps, 2 * (steps + 1)},
      {&Pages.Command("bDrawLineF"), steps, 4 * (steps + 1)},
      {&Pages.Command("bDrawLineFS"), steps, 4 * (steps + 1)},
  };
  for (const Case& c : cases) {
    RunCleared(&TBenchHarness::bLineClick, *c.Button, size);
    const std::size_t changed = Changed(*Harness.SrcBitmap32).size();
    EXPECT_GE(changed, c.Min) << c.Button->Caption();
    EXPECT_LE(changed, c.Max) << c.Button->Caption();
  }
  RunCleared(&TBenchHarness::bLineClick, Pages.Command("bCanvasLineTo"), size);
  EXPECT_EQ(Changed(Harness.SrcBitmap->Image()).size(), steps);
}

// Every stretch fills the whole destination from a random source.
TEST_F(WorkDoneTest, StretchesFillTheDestination) {
  Pages.Input("Count3").SetValue(1);
  Pages.Input("SrcSize").SetValue(16);
  Pages.Input("DstSize").SetValue(40);
  Pages.Check("Blend").SetChecked(false);
  for (TBenchCommand* button :
       {&Pages.Command("bStretchNearest"), &Pages.Command("bStretchLinear"), &Pages.Command("bStretchSpline")}) {
    Harness.PrepareDest(40);
    tesra::FillColors(Harness.DstBitmap32->Bits, 40 * 40, 0);
    Harness.bTransferClick(button);
    EXPECT_EQ(Changed(*Harness.DstBitmap32).size(), 40u * 40u) << button->Caption();
  }
}

// An odd number of flips mirrors the bitmap, an even one gives it back: a
// loop that flipped twice as often would show.
TEST_F(WorkDoneTest, FlipsRunCountTimes) {
  constexpr int size = 8;
  Pages.Input("eMiscSize").SetValue(size);
  struct Case {
    TBenchCommand* Button;
    int Count;
    bool Mirrored;
    bool Horizontal;
  };
  const Case cases[] = {{&Pages.Command("Button4"), 3, true, true},
                        {&Pages.Command("Button4"), 4, false, true},
                        {&Pages.Command("Button5"), 5, true, false},
                        {&Pages.Command("Button5"), 2, false, false}};
  for (const Case& c : cases) {
    Harness.PrepareSource(size);
    tesra::TBitmap32& b = *Harness.SrcBitmap32;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) b.SetPixel(x, y, static_cast<tesra::TColor32>(1 + x + 16 * y));
    Pages.Input("eMiscCount").SetValue(c.Count);
    Harness.bMiscClick(c.Button);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const int sx = c.Mirrored && c.Horizontal ? size - 1 - x : x;
        const int sy = c.Mirrored && !c.Horizontal ? size - 1 - y : y;
        ASSERT_EQ(b.GetPixel(x, y), static_cast<tesra::TColor32>(1 + sx + 16 * sy))
            << c.Button->Caption() << " x" << c.Count << " at " << x << "," << y;
      }
  }
}

} // namespace
} // namespace tesrabench
