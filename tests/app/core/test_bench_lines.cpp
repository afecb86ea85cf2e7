/*
 * Checks the line suite from the geometry up to the text in the log. The end-point function is
 * tested first on its own, since the drawing variants without clipping depend on its range. The
 * fixtures then press the page's buttons through the harness and look at the pixels, the pen
 * position or the logged lines. They differ in the counter they hand to the harness: growing gaps
 * where only the drawing matters, scripted ticks where the rate must be exact, and a zero
 * frequency for the failure. Setting the size also moves the limit of the length, so tests that
 * need a certain length set it after the size.
 */
#include <gtest/gtest.h>

#include "BenchTestSupport.h"
#include "app/core/BenchErrors.h"
#include "app/core/BenchSuites.h"

namespace tesrabench {
namespace {

using testing::HarnessTest;

TEST(LineOffset, Line0PointsAlongPositiveX) {
  for (int length : {1, 7, 100, 127}) EXPECT_EQ(LineOffset(0, length), (tesra::TPoint{length, 0})) << length;
  // cos(1) x 100 = 54.03, sin(1) x 100 = 84.15; cos(2) x 100 = -41.61.
  EXPECT_EQ(LineOffset(1, 100), (tesra::TPoint{54, 84}));
  // sin(2) x 100 = 90.93. Both parts are rounded to nearest: cutting off the fraction would give
  // -41 and 90.
  EXPECT_EQ(LineOffset(2, 100), (tesra::TPoint{-42, 91}));
}

// The unclipped variants rely on every end point lying inside the bitmap.
TEST(LineOffset, EndPointsStayInsideTheSmallestBitmaps) {
  // Low and High are the centre minus and plus the length: 8 - 7 = 1 and 8 + 7 = 15 for size 16, 8
  // - 8 = 0 and 8 + 8 = 16 for size 17.
  struct Case {
    int Size;
    int Length;
    int Low;
    int High;
  };
  // Size 17 with its limit 7.5 commits a length of 8 (halves to even).
  const Case cases[] = {{16, 7, 1, 15}, {17, 8, 0, 16}, {256, 127, 1, 255}};
  for (const Case& c : cases) {
    const int centre = c.Size / 2;
    // The line number is the angle in radians, so no direction ever repeats and the loop keeps
    // trying new roundings near the four extremes.
    for (int i = 0; i < 20000; ++i) {
      const tesra::TPoint offset = LineOffset(i, c.Length);
      ASSERT_GE(centre + offset.X, c.Low) << c.Size << " line " << i;
      ASSERT_LE(centre + offset.X, c.High) << c.Size << " line " << i;
      ASSERT_GE(centre + offset.Y, c.Low) << c.Size << " line " << i;
      ASSERT_LE(centre + offset.Y, c.High) << c.Size << " line " << i;
    }
  }
}

class LineSuiteTest : public HarnessTest {
protected:
  LineSuiteTest() : HarnessTest(testing::GrowingCounter()) {}
  // Line 0 alone, of length 20, from the centre (32, 32) of a 64 x 64 bitmap.
  void DrawLine0(TCommandButton& Button) {
    Pages.Input("Size2").SetValue(64);
    Pages.Input("Length2").SetValue(20);
    // Replaces the harness's pointer, not the page's own box. The harness still holds it after
    // this method returns, which is why One is a member and not a local.
    Harness.Input("Count2") = &One;
    Harness.bLineClick(&Button);
  }
  TValueBox One{1, 0, 0};
};

// The limit is size / 2 - 1: 31 for 64 and 127 for 256. Going back to 256 raises only the limit,
// and the value stays at the 31 it was cut to.
TEST_F(LineSuiteTest, SizeChangeLowersTheLengthButNeverRaisesIt) {
  EXPECT_EQ(Pages.Input("Length2").Value(), 100);
  Pages.Input("Size2").SetValue(64);
  EXPECT_EQ(Pages.Input("Length2").MaxValue(), 31);
  EXPECT_EQ(Pages.Input("Length2").Value(), 31);
  Pages.Input("Size2").SetValue(256);
  EXPECT_EQ(Pages.Input("Length2").MaxValue(), 127);
  EXPECT_EQ(Pages.Input("Length2").Value(), 31);
  Pages.Input("Length2").SetValue(500);
  EXPECT_EQ(Pages.Input("Length2").Value(), 127);
}

TEST_F(LineSuiteTest, SizeSeventeenGivesAHalfLimitAndCommitsItRounded) {
  Pages.Input("Size2").SetValue(17);
  EXPECT_EQ(Pages.Input("Length2").MaxValue(), 7.5L);
  EXPECT_EQ(Pages.Input("Length2").Value(), 8);
}

// The limits run 7, 11.5 and 127, but the cut to 7 made by the first digit is not undone.
TEST_F(LineSuiteTest, TypingASizeDigitByDigitLowersTheLengthOnTheWay) {
  Pages.Input("Size2").SetValue(2); // the first digit of "256", clamped to 16
  EXPECT_EQ(Pages.Input("Length2").Value(), 7);
  Pages.Input("Size2").SetValue(25);
  Pages.Input("Size2").SetValue(256);
  EXPECT_EQ(Pages.Input("Length2").Value(), 7);
}

// The unclipped variants write wherever they are told: under the address
// sanitizer a fan that left the bitmap would fault here.
TEST_F(LineSuiteTest, UnclippedLinesStayInsideTheSmallestBitmaps) {
  for (int size : {16, 17}) {
    Pages.Input("Size2").SetValue(size);
    // Needed in each pass: the length left at 7 by size 16 would not rise by itself for size 17.
    Pages.Input("Length2").SetValue(127);
    ASSERT_EQ(Pages.Input("Length2").Value(), size == 16 ? 7 : 8);
    Pages.Input("Count2").SetValue(2000);
    for (TCommandButton* button : {&Pages.Command("bDrawLine"), &Pages.Command("bDrawLineT"),
                                   &Pages.Command("bDrawLineA"), &Pages.Command("bDrawLineF")})
      Harness.bLineClick(button);
    if (size == 16) {
      // End points lie in 1 to 15: row 0 and column 0 stay clear.
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Harness.SrcBitmap32->GetPixel(i, 0), 0u) << i;
        EXPECT_EQ(Harness.SrcBitmap32->GetPixel(0, i), 0u) << i;
      }
    }
    Harness.SrcBitmap32.reset();
  }
}

TEST_F(LineSuiteTest, Line0IsDrawnAlongPositiveX) {
  DrawLine0(Pages.Command("bDrawLine"));
  const tesra::TBitmap32& bitmap = *Harness.SrcBitmap32;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // 20 pixels, x = 32 to 51; the end point 32 + 20 = 52 is left out.
      const bool onLine = y == 32 && x >= 32 && x < 52; // the last point is not drawn
      ASSERT_EQ(bitmap.GetPixel(x, y), onLine ? TestColor : 0u) << x << "," << y;
    }
}

TEST_F(LineSuiteTest, LineToSStartsEveryLineAtTheCentre) {
  DrawLine0(Pages.Command("bLineToS"));
  EXPECT_EQ(Harness.SrcBitmap32->GetPixel(32, 32), Harness.SrcBitmap32->PenColor);
  EXPECT_EQ(Harness.SrcBitmap32->PenPos, (tesra::TPoint{52, 32}));
}

TEST_F(LineSuiteTest, CanvasLineToDrawsOnThePlatformBitmap) {
  DrawLine0(Pages.Command("bCanvasLineTo"));
  platform::TCanvas& canvas = *Harness.SrcBitmap->Canvas();
  EXPECT_EQ(canvas.PenPos, (tesra::TPoint{52, 32}));
  // The default pen is black: a drawn pixel gets alpha 255 over the cleared bitmap.
  const QImage& image = Harness.SrcBitmap->Image();
  EXPECT_EQ(image.pixel(40, 32), 0xFF000000u);
  EXPECT_EQ(image.pixel(40, 33), 0u);
  // The 32-bit bitmap must stay untouched, as this variant draws on the other one.
  for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(Harness.SrcBitmap32->Bits[i], 0u);
}

class ScriptedLineTest : public HarnessTest {
protected:
  // Each test spans 1000 ticks at 1000 per second, exactly 1 s, so the logged rate equals the
  // count.
  ScriptedLineTest() : HarnessTest(testing::ScriptedCounter::Make(1000, testing::OneSecondTests(10))) {}
};

TEST_F(ScriptedLineTest, RunAllWritesTheHeaderAndTenLines) {
  Pages.Input("Count2").SetValue(1500);
  Pages.Input("Length2").SetValue(50);
  Harness.bAllLinesClick(&Pages.Command("Button2"));
  std::vector<std::string> expected = {" ", "*** Line Tests ***", "Test Cycles: 1500", "Line Length: 50"};
  for (const char* name :
       {"Line", "LineS", "LineT", "LineTS", "LineA", "LineAS", "LineF", "LineFS", "LineToS", "Canvas.LineTo"})
    expected.push_back(PadName(name) + "\t1,500");
  EXPECT_EQ(Lines(), expected);
}

TEST_F(ScriptedLineTest, ACountOfZeroDrawsNothingAndLogsZero) {
  TValueBox zero(0, 0, 0);
  Harness.Input("Count2") = &zero;
  Harness.bLineClick(&Pages.Command("bDrawLineAS"));
  EXPECT_EQ(Lines(), std::vector<std::string>{PadName("LineAS") + "\t0"});
  for (int i = 0; i < 256 * 256; ++i) ASSERT_EQ(Harness.SrcBitmap32->Bits[i], 0u);
}

class NoCounterLineTest : public HarnessTest {
protected:
  NoCounterLineTest() : HarnessTest(testing::ZeroFrequencyCounter()) {}
};

// The exception leaves the sequence at its first test: the header is already logged, and no result
// line follows.
TEST_F(NoCounterLineTest, ZeroTimeStopsTheRunAllSequence) {
  EXPECT_THROW(Harness.bAllLinesClick(&Pages.Command("Button2")), EZeroDivide);
  EXPECT_EQ(Lines(), (std::vector<std::string>{" ", "*** Line Tests ***", "Test Cycles: 1000", "Line Length: 100"}));
}

} // namespace
} // namespace tesrabench
