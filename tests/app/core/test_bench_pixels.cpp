/*
 * Checks the benchmark's pixel page by predicting what each click must do and comparing bitmap,
 * log and generator state with that. The prediction comes from copying the shared generator before
 * a click, building the same coordinate tables from the copy, and drawing the same pixels with the
 * library's setters. So the copy has to be taken before the click, which moves the generator on.
 * Timing goes through replaceable counters: a scripted one makes rates exact, and a zero-frequency
 * one forces the division errors. Bitmaps and log live in the fixture and carry over from click to
 * click within one test.
 */
#include <gtest/gtest.h>

#include <set>

#include "BenchTestSupport.h"
#include "app/core/BenchErrors.h"
#include "app/core/BenchSuites.h"

namespace tesrabench {
namespace {

using testing::HarnessTest;

// The state whose next step gives 0xFFFFFFFF, the generator's largest draw.
constexpr std::uint32_t BeforeLargestDraw = 1298181734u;

// Steps a generator back N draws.
std::uint32_t StepsBefore(std::uint32_t State, int N) {
  // The multiplier's inverse modulo 2^32.
  constexpr std::uint32_t Inverse = 3645876429u;
  // Unsigned products wrap modulo 2^32, so this fails to compile if either constant is changed
  // without the other.
  static_assert(134775813u * Inverse == 1u);
  // A draw computes State x 134775813 + 1, so undoing it subtracts the 1 first and then multiplies
  // by the inverse. From 134775814 this gives 134775813 x Inverse = 1, the state one draw earlier.
  for (int i = 0; i < N; ++i) State = (State - 1u) * Inverse;
  return State;
}

// Replays the draws by hand from the same seed, 77. Swapping two draws in BuildPixelTables would
// still give valid coordinates, but different ones from those expected here.
TEST(PixelTables, DrawYThenXThenTheTwoReals) {
  TBenchRandom random;
  random.State = 77;
  TBenchRandom replica = random;
  TPixelTables tables;
  BuildPixelTables(random, 200, tables);
  for (int i = 0; i < 3; ++i) {
    // Each draw has its own statement because the order of evaluation of function arguments is
    // unspecified; drawing inside TPoint's parentheses as arguments could swap Y and X.
    const std::int32_t y = replica.RandomInt(200);
    const std::int32_t x = replica.RandomInt(200);
    // Scaled by Size - 1 = 199 in long double and narrowed to a single once, at the end; narrowing
    // earlier could round to a different value.
    const float fx = static_cast<float>(replica.RandomReal() * 199.0L);
    const float fy = static_cast<float>(replica.RandomReal() * 199.0L);
    EXPECT_EQ(tables.Points[static_cast<std::size_t>(i)], (tesra::TPoint{x, y})) << i;
    EXPECT_EQ(tables.FloatPoints[static_cast<std::size_t>(i)], (tesra::TSinglePoint{fx, fy})) << i;
  }
  // Four draws per entry, nothing else.
  EXPECT_EQ(StepsBefore(random.State, 4 * PixelTableSize), 77u);
}

// The generator is not reset between rounds, so the 50 tables all come from different draws.
// Integers may reach 15, the last pixel of a side of 16, but reals must stay strictly below 15,
// because a splat also writes the pixel to the right and the one below.
TEST(PixelTables, EveryCoordinateStaysInsideTheSmallestBitmap) {
  TBenchRandom random;
  TPixelTables tables;
  for (int round = 0; round < 50; ++round) {
    BuildPixelTables(random, 16, tables);
    for (const tesra::TPoint& p : tables.Points) {
      EXPECT_GE(p.X, 0);
      EXPECT_LE(p.X, 15);
      EXPECT_GE(p.Y, 0);
      EXPECT_LE(p.Y, 15);
    }
    for (const tesra::TSinglePoint& p : tables.FloatPoints) {
      EXPECT_GE(p.X, 0.0f);
      EXPECT_LT(p.X, 15.0f);
      EXPECT_GE(p.Y, 0.0f);
      EXPECT_LT(p.Y, 15.0f);
    }
  }
}

// The largest real draw times Size - 1 rounds, as a single, to Size - 1:
// the splat would reach one pixel past the bitmap. The table keeps it one
// fixed-point step inside.
TEST(PixelTables, TheLargestDrawStillSplatsInsideTheBitmap) {
  for (int size : {16, 17, 256, 512}) {
    // Entry 0's real X is the third draw and its real Y the fourth, so the generator starts 2 or 3
    // draws before the state that gives the largest draw.
    for (int coordinate = 0; coordinate < 2; ++coordinate) {
      TBenchRandom random;
      // The draws of entry 0 are Y, X, real X, real Y.
      random.State = StepsBefore(BeforeLargestDraw, 2 + coordinate);
      TPixelTables tables;
      BuildPixelTables(random, size, tables);
      const float value = coordinate == 0 ? tables.FloatPoints[0].X : tables.FloatPoints[0].Y;
      EXPECT_EQ(value, LastSplatCoordinate(size)) << size;
      // The setters work in 1/256 pixel. For size 16 the scaled value must lie in 3584..3839,
      // which shifts down to 14; the splat then covers 14 and 15, while 3840 would give 15 and
      // reach for pixel 16.
      EXPECT_EQ(tesra::RoundSingle(value * 256.0f) >> 8, size - 2) << size;
    }
  }
}

// Fixture for tests that compare bitmaps, where the rate does not matter: its counter lets a run
// end without the zero-time error.
class PixelSuiteTest : public HarnessTest {
protected:
  PixelSuiteTest() : HarnessTest(testing::GrowingCounter()) {}
  // The tables the next test will draw.
  TPixelTables NextTables(int Size) {
    // Works on a copy, so asking for the tables does not advance the generator the harness will
    // use. Call it right before the click, with the side set on the page.
    TBenchRandom replica = Random;
    TPixelTables tables;
    BuildPixelTables(replica, Size, tables);
    return tables;
  }
  // The width is asserted first, so a bitmap of another width is never indexed with Expected's
  // pixel count. That assertion leaves only this helper; the calling test goes on. Differences are
  // counted to give one failure instead of thousands.
  void ExpectSameBitmap(const tesra::TBitmap32& Expected) {
    ASSERT_EQ(Harness.SrcBitmap32->Width, Expected.Width);
    const int n = Expected.Width * Expected.Height;
    int differences = 0;
    for (int i = 0; i < n; ++i) differences += Harness.SrcBitmap32->Bits[i] != Expected.Bits[i];
    EXPECT_EQ(differences, 0);
  }
};

// With Randomize off every iteration hits one spot: (5, 5) for integer setters, (5.4, 5.6) for
// sub-pixel ones.
TEST_F(PixelSuiteTest, FixedCoordinatesWithoutRandomize) {
  Pages.Input("Count1").SetValue(10);
  Harness.bPixelClick(&Pages.Command("bSetPixelT"));
  tesra::TBitmap32 expected;
  expected.SetSize(256, 256);
  for (int i = 0; i < 10; ++i) expected.SetPixelT(5, 5, TestColor);
  ExpectSameBitmap(expected);

  // The harness does not clear its bitmap between clicks, so the splats blend over the ten earlier
  // blends. The expected bitmap is carried on in the same way.
  Harness.bPixelClick(&Pages.Command("bSetPixelF"));
  for (int i = 0; i < 10; ++i) expected.SetPixelF(5.4f, 5.6f, TestColor);
  ExpectSameBitmap(expected);
}

// Blending makes every visit of a pixel count, so the bitmap shows which
// entries were used and how often.
TEST_F(PixelSuiteTest, Entry0IsReusedAtIteration1025) {
  Pages.Check("Randomize1").SetChecked(true);
  Pages.Input("Count1").SetValue(1025);
  const TPixelTables tables = NextTables(256);
  Harness.bPixelClick(&Pages.Command("bSetPixelTS"));
  tesra::TBitmap32 expected;
  expected.SetSize(256, 256);
  // Iterations 0 to 1023 use each entry once; iteration 1024 wraps to entry 0, whose pixel gets
  // its extra blend last.
  for (int i = 0; i < 1024; ++i) expected.SetPixelT(tables.Points[i].X, tables.Points[i].Y, TestColor);
  expected.SetPixelT(tables.Points[0].X, tables.Points[0].Y, TestColor);
  ExpectSameBitmap(expected);
}

TEST_F(PixelSuiteTest, ACountOfOneUsesOnlyEntry0) {
  Pages.Check("Randomize1").SetChecked(true);
  // The page's box stops at 10; the handler takes whatever a box holds.
  TValueBox one(1, 0, 0);
  // Input gives access to the harness's pointer to the box, so the local box takes the page's
  // place and has to outlive the click.
  Harness.Input("Count1") = &one;
  const TPixelTables tables = NextTables(256);
  Harness.bPixelClick(&Pages.Command("bSetPixel"));
  tesra::TBitmap32 expected;
  expected.SetSize(256, 256);
  expected.SetPixel(tables.Points[0].X, tables.Points[0].Y, TestColor);
  ExpectSameBitmap(expected);
}

TEST_F(PixelSuiteTest, FloatSettersReadTheFloatTable) {
  Pages.Check("Randomize1").SetChecked(true);
  // Twice the table, so the index wraps and each entry is splatted two times.
  Pages.Input("Count1").SetValue(2048);
  for (TCommandButton* button : {&Pages.Command("bSetPixelF"), &Pages.Command("bSetPixelFs")}) {
    // Dropping the bitmap makes the next click start on a fresh one; otherwise the second setter
    // would blend over the first one's pixels. The tables are also rebuilt for each button, since
    // each click draws new ones.
    Harness.SrcBitmap32.reset();
    const TPixelTables tables = NextTables(256);
    Harness.bPixelClick(button);
    tesra::TBitmap32 expected;
    expected.SetSize(256, 256);
    for (int i = 0; i < 2048; ++i) {
      const tesra::TSinglePoint& p = tables.FloatPoints[i % PixelTableSize];
      if (button == &Pages.Command("bSetPixelF"))
        expected.SetPixelF(p.X, p.Y, TestColor);
      else
        expected.SetPixelFS(p.X, p.Y, TestColor);
    }
    ExpectSameBitmap(expected);
  }
}

TEST_F(PixelSuiteTest, CanvasPixelsReadsTheIntegerTable) {
  Pages.Check("Randomize1").SetChecked(true);
  Pages.Input("Count1").SetValue(1024);
  const TPixelTables tables = NextTables(256);
  Harness.bPixelClick(&Pages.Command("bBitmapCanvasPixel"));
  // A set, because two entries may name the same pixel: the number of pixels touched is the number
  // of distinct points, which can be below 1024.
  std::set<std::pair<int, int>> used;
  for (const tesra::TPoint& p : tables.Points) used.insert({p.X, p.Y});
  platform::TCanvas& canvas = *Harness.SrcBitmap->Canvas();
  // The colour is read back from one known pixel instead of being compared with TestColor, since
  // the canvas holds it in the platform's own form.
  const platform::TColor written = canvas.GetPixel(tables.Points[0].X, tables.Points[0].Y);
  EXPECT_NE(written, 0);
  int touched = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (canvas.GetPixel(x, y) != 0) {
        ++touched;
        EXPECT_TRUE(used.count({x, y})) << x << "," << y;
        EXPECT_EQ(canvas.GetPixel(x, y), written);
      }
  // The loop showed that touched pixels are all in the table; equal counts then show that none of
  // the table's pixels was missed.
  EXPECT_EQ(touched, static_cast<int>(used.size()));
  // The library bitmap is untouched.
  for (int i = 0; i < 256 * 256; ++i) ASSERT_EQ(Harness.SrcBitmap32->Bits[i], 0u);
}

// Ten iterations with Randomize off still use up four draws for every table entry: the tables are
// built for each test whatever its settings. The second click continues from where the first
// stopped.
TEST_F(PixelSuiteTest, TheGeneratorGoesOnFromTestToTest) {
  const std::uint32_t before = Random.State;
  Pages.Input("Count1").SetValue(10);
  Harness.bPixelClick(&Pages.Command("bSetPixel"));
  const std::uint32_t afterOne = Random.State;
  EXPECT_EQ(StepsBefore(afterOne, 4 * PixelTableSize), before);
  Harness.bPixelClick(&Pages.Command("bSetPixel"));
  EXPECT_EQ(StepsBefore(Random.State, 4 * PixelTableSize), afterOne);
}

TEST_F(PixelSuiteTest, TestsResizeTheSameBitmaps) {
  Pages.Input("Count1").SetValue(10);
  Harness.bPixelClick(&Pages.Command("bSetPixel"));
  // Plain addresses, kept to show that the second test resizes the same objects. Both bitmaps
  // change size though that test draws on the platform one only.
  const tesra::TBitmap32* library = Harness.SrcBitmap32.get();
  const platform::TBitmap* platformBitmap = Harness.SrcBitmap.get();
  Pages.Input("Size1").SetValue(64);
  Harness.bPixelClick(&Pages.Command("bBitmapCanvasPixel"));
  EXPECT_EQ(Harness.SrcBitmap32.get(), library);
  EXPECT_EQ(Harness.SrcBitmap.get(), platformBitmap);
  EXPECT_EQ(library->Width, 64);
  EXPECT_EQ(platformBitmap->Width(), 64);
  EXPECT_EQ(platformBitmap->Height(), 64);
  EXPECT_EQ(platformBitmap->PixelFormat(), platform::pf32bit);
  EXPECT_EQ(Harness.DstBitmap32, nullptr);
}

// Seven tests of exactly one second each, so the logged rate equals the count.
class ScriptedPixelTest : public HarnessTest {
protected:
  ScriptedPixelTest() : HarnessTest(testing::ScriptedCounter::Make(1000, testing::OneSecondTests(7))) {}
};

TEST_F(ScriptedPixelTest, RunAllWritesTheHeaderAndSevenLines) {
  Pages.Input("Count1").SetValue(12345);
  Harness.bAllPixelClick(&Pages.Command("Button1"));
  const std::vector<std::string> expected = {
      " ",
      "*** Pixel Tests ***",
      "Test Cycles: 12345",
      "Randomize: OFF",
      "SetPixel                      \t12,345",
      "SetPixelS                     \t12,345",
      "SetPixelT                     \t12,345",
      "SetPixelTS                    \t12,345",
      "SetPixelF                     \t12,345",
      "SetPixelFS                    \t12,345",
      "Canvas.Pixels                 \t12,345",
  };
  EXPECT_EQ(Lines(), expected);
}

// Zero iterations in one second is a real rate of 0, unlike zero iterations in zero time, which
// raises EInvalidOp further down.
TEST_F(ScriptedPixelTest, ACountOfZeroLogsARateOfZero) {
  TValueBox zero(0, 0, 0);
  Harness.Input("Count1") = &zero;
  Harness.bPixelClick(&Pages.Command("bSetPixel"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"SetPixel                      \t0"});
}

TEST_F(ScriptedPixelTest, AnUnknownTagStillLogsALine) {
  TCommandButton other("Other", 7);
  Pages.Input("Count1").SetValue(10);
  Harness.bPixelClick(&other);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Other                         \t10"});
}

TEST_F(ScriptedPixelTest, RepeatsLogTheMedianAndReportEveryRun) {
  // Three runs of 10 ms, 40 ms and 20 ms, each long enough on a counter of
  // 100 kHz to become a rate.
  testing::ScriptedCounter::Make(100000, {0, 0, 0, 0, 1000, 0, 0, 0, 4000, 0, 0, 0, 2000});
  // A harness of its own, since the fixture's counter script has one-second tests. It shares the
  // pages and the generator.
  TBenchHarness harness(Pages.Controls(), {&testing::ScriptedCounter::Frequency, &testing::ScriptedCounter::Count},
                        Random);
  harness.ThousandSeparator = std::string(1, ',');
  harness.Repeats = 3;
  std::vector<TBenchResult> runs;
  // Called once per run, in order, before the results are checked. It holds runs by reference.
  harness.OnResult = [&](const TBenchResult& Result) { runs.push_back(Result); };
  Pages.Input("Count1").SetValue(1000);
  harness.bPixelClick(&Pages.Command("bSetPixelS"));
  ASSERT_EQ(runs.size(), 3u);
  // 1000 iterations in 1000 ticks of 100 kHz, or 0.01 s, are 100000 per second; 4000 ticks give
  // 25000 and 2000 ticks 50000. The median is 50000, while the mean would be 58333.
  EXPECT_EQ(runs[0].Rate, 100000);
  EXPECT_EQ(runs[1].Rate, 25000);
  EXPECT_EQ(runs[2].Rate, 50000);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[i].Run, i + 1);
    EXPECT_EQ(runs[i].Name, "SetPixelS");
    EXPECT_EQ(runs[i].Page, bpPixels);
    EXPECT_EQ(runs[i].Sender, &Pages.Command("bSetPixelS"));
    EXPECT_EQ(runs[i].Count, 1000);
  }
  EXPECT_EQ(harness.LogMemo.Lines(), std::vector<std::string>{"SetPixelS                     \t50,000"});
}

// The input need not be sorted: {4, 1, 3, 2} has 2 and 3 in the middle, giving 2.5. An empty list
// gives 0.
TEST(Median, MiddleValueOrMeanOfTheMiddleTwo) {
  EXPECT_EQ(Median({}), 0);
  EXPECT_EQ(Median({3}), 3);
  EXPECT_EQ(Median({5, 1, 3}), 3);
  EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);
}

class NoCounterPixelTest : public HarnessTest {
protected:
  NoCounterPixelTest() : HarnessTest(testing::ZeroFrequencyCounter()) {}
};

// No time passes, so a count of 10 divides 10 by 0 and a count of 0 divides 0 by 0, and the two
// raise different errors. Each inner catch checks the message and rethrows so that EXPECT_THROW
// still sees the type.
TEST_F(NoCounterPixelTest, ZeroTimeEndsTheTestWithoutALine) {
  Pages.Input("Count1").SetValue(10);
  EXPECT_THROW(
      {
        try {
          Harness.bPixelClick(&Pages.Command("bSetPixel"));
        } catch (const EZeroDivide& e) {
          EXPECT_STREQ(e.what(), "Floating point division by zero");
          throw;
        }
      },
      EZeroDivide);
  TValueBox zero(0, 0, 0);
  Harness.Input("Count1") = &zero;
  EXPECT_THROW(
      {
        try {
          Harness.bPixelClick(&Pages.Command("bSetPixel"));
        } catch (const EInvalidOp& e) {
          EXPECT_STREQ(e.what(), "Invalid floating point operation");
          throw;
        }
      },
      EInvalidOp);
  EXPECT_TRUE(Lines().empty());
}

// The header is written before the first test runs, so it stays in the log when that test's error
// ends the sequence.
TEST_F(NoCounterPixelTest, ZeroTimeStopsTheRunAllSequence) {
  Pages.Input("Count1").SetValue(10);
  EXPECT_THROW(Harness.bAllPixelClick(&Pages.Command("Button1")), EZeroDivide);
  EXPECT_EQ(Lines(), (std::vector<std::string>{" ", "*** Pixel Tests ***", "Test Cycles: 10", "Randomize: OFF"}));
}

// The error leaves the click before a median line can be written.
TEST_F(NoCounterPixelTest, ZeroTimeWithRepeatsLogsNothingAndLeavesTheHarnessClean) {
  Harness.Repeats = 3;
  Pages.Input("Count1").SetValue(10);
  EXPECT_THROW(Harness.bPixelClick(&Pages.Command("bSetPixel")), EZeroDivide);
  EXPECT_TRUE(Lines().empty());
}

} // namespace
} // namespace tesrabench
