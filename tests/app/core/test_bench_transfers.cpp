/*
 * Checks the benchmark's stretch and flip pages through the harness's click handlers, looking at
 * the bitmaps and at the names and rates in the log. A stretch click sizes source and destination,
 * refills the source from the generator, runs the chosen stretch Count times and logs one line; a
 * flip click works on the pixels already in the source. Tests that need known pixels therefore
 * prepare the source themselves before a flip, and copy the generator before a stretch. The last
 * tests cover sizes that are refused before a bitmap changes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BenchTestSupport.h"
#include "app/core/BenchErrors.h"
#include "tesra/Tesra_Transforms.h"

namespace tesrabench {
namespace {

using testing::HarnessTest;

// Source and destination differ in side, 16 and 24, so a mix-up of the two shows. Rates are not
// fixed by this counter, so these tests compare only the name part of a line.
class TransferSuiteTest : public HarnessTest {
protected:
  TransferSuiteTest() : HarnessTest(testing::GrowingCounter()) {
    Pages.Input("Count3").SetValue(2);
    Pages.Input("SrcSize").SetValue(16);
    Pages.Input("DstSize").SetValue(24);
  }
};

// One button stands for two tests: the Blend box, read at the click, decides which name is logged.
TEST_F(TransferSuiteTest, TheGdiTestIsNamedByItsBlendMode) {
  Harness.bTransferClick(&Pages.Command("bStretchGDI"));
  Pages.Check("Blend").SetChecked(true);
  Harness.bTransferClick(&Pages.Command("bStretchGDI"));
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(NameOf(Lines()[0]), "Canvas.StretchDraw");
  EXPECT_EQ(NameOf(Lines()[1]), "AlphaBlend");
}

TEST_F(TransferSuiteTest, OtherButtonsKeepTheirCaption) {
  TCommandButton other("Other", 9);
  Harness.bTransferClick(&other);
  // A button with the GDI test's Tag but not the GDI button.
  TCommandButton lookalike("Lookalike", 5);
  // The GDI name depends on which button was clicked, not on its Tag, so this one logs its own
  // caption.
  Harness.bTransferClick(&lookalike);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(NameOf(Lines()[0]), "Other");
  EXPECT_EQ(NameOf(Lines()[1]), "Lookalike");
}

TEST_F(TransferSuiteTest, TheSourceIsRedrawnFromTheGeneratorBeforeEveryTest) {
  // Copied before the click, because the click itself uses up the draws replayed below.
  TBenchRandom replica = Random;
  Harness.bTransferClick(&Pages.Command("bStretchGDI"));
  const tesra::TBitmap32& source = *Harness.SrcBitmap32;
  ASSERT_EQ(source.Width, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Alpha, blue, green, red is the order of the draws, row by row; MakeColor32 takes them in
      // another order. RandomInt(255) gives 0 to 254.
      const unsigned a = static_cast<unsigned>(replica.RandomInt(255));
      const unsigned b = static_cast<unsigned>(replica.RandomInt(255));
      const unsigned g = static_cast<unsigned>(replica.RandomInt(255));
      const unsigned r = static_cast<unsigned>(replica.RandomInt(255));
      ASSERT_EQ(source.GetPixel(x, y), tesra::MakeColor32(r, g, b, a)) << x << "," << y;
      // No channel reaches 255: no blended pixel is opaque.
      for (int shift = 0; shift < 32; shift += 8) ASSERT_LT((source.GetPixel(x, y) >> shift) & 0xFF, 255u);
    }
  // Equal states show that the click made exactly these 16 x 16 x 4 = 1024 draws and no more.
  EXPECT_EQ(replica.State, Random.State);
  // The platform bitmap got one colour for each value written, the same
  // colour for the same value.
  platform::TCanvas& canvas = *Harness.SrcBitmap->Canvas();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The whole 32-bit value, alpha byte included, is handed over as a platform colour, so the
      // expected pixel is what ColorToRGB makes of it and not a conversion channel by channel.
      const auto value = static_cast<platform::TColor>(source.GetPixel(x, y));
      EXPECT_EQ(canvas.GetPixel(x, y), static_cast<platform::TColor>(platform::ColorToRGB(value)));
    }
}

// The test clicked uses the library bitmaps, yet the platform bitmaps are sized along with them.
TEST_F(TransferSuiteTest, BothBitmapsArePreparedToTheirOwnSides) {
  Harness.bTransferClick(&Pages.Command("bStretchNearest"));
  EXPECT_EQ(Harness.SrcBitmap32->Width, 16);
  EXPECT_EQ(Harness.SrcBitmap->Width(), 16);
  EXPECT_EQ(Harness.DstBitmap32->Width, 24);
  EXPECT_EQ(Harness.DstBitmap32->Height, 24);
  EXPECT_EQ(Harness.DstBitmap->Height(), 24);
  EXPECT_EQ(Harness.DstBitmap->PixelFormat(), platform::pf32bit);
}

// At scale 1 each filter has to return the source pixels exactly, 16 x 16 x 4 bytes. The source is
// redrawn on each click, so a destination left over from the button before would not match.
TEST_F(TransferSuiteTest, EqualSidesCopyTheSourceWithEveryFilter) {
  Pages.Input("DstSize").SetValue(16);
  for (TCommandButton* button :
       {&Pages.Command("bStretchNearest"), &Pages.Command("bStretchLinear"), &Pages.Command("bStretchSpline")}) {
    Harness.bTransferClick(button);
    ASSERT_EQ(std::memcmp(Harness.DstBitmap32->Bits, Harness.SrcBitmap32->Bits, 16 * 16 * 4), 0) << button->Caption();
  }
}

// The error comes out of the first stretch, after the header: the log holds no result line and the
// half with blending on is not reached.
TEST_F(TransferSuiteTest, AnEmptyDestinationRaisesAndStopsTheRunAllSequence) {
  Pages.Input("DstSize").SetValue(0);
  try {
    Harness.bAllTransferClick(&Pages.Command("Button3"));
    FAIL() << "no error";
  } catch (const tesra::ETransformError& e) {
    EXPECT_STREQ(e.what(), "Destination bitmap is nil or empty");
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{" ", "*** Transfer Tests ***", "Test Cycles: 2", "Source Size: 16 x 16",
                                               "Destination Size: 0 x 0", "Blending: OFF"}));
}

// An empty source, unlike an empty destination, raises nothing: the calls are still timed and
// logged.
TEST_F(TransferSuiteTest, AnEmptySourceTimesEmptyCalls) {
  Pages.Input("SrcSize").SetValue(0);
  Harness.bTransferClick(&Pages.Command("bStretchLinear"));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(NameOf(Lines()[0]), "StretchTransfer (Linear)");
}

// Eight tests of one second each, four for each blend setting, so a count of 3 logs a rate of 3.
class ScriptedTransferTest : public HarnessTest {
protected:
  ScriptedTransferTest() : HarnessTest(testing::ScriptedCounter::Make(1000, testing::OneSecondTests(8))) {
    Pages.Input("Count3").SetValue(3);
    Pages.Input("SrcSize").SetValue(8);
    Pages.Input("DstSize").SetValue(12);
  }
};

TEST_F(ScriptedTransferTest, RunAllWritesTheHeaderAndBothHalves) {
  Harness.bAllTransferClick(&Pages.Command("Button3"));
  std::vector<std::string> expected = {" ",
                                       "*** Transfer Tests ***",
                                       "Test Cycles: 3",
                                       "Source Size: 8 x 8",
                                       "Destination Size: 12 x 12",
                                       "Blending: OFF"};
  for (const char* name :
       {"StretchTransfer (Nearest)", "StretchTransfer (Linear)", "StretchTransfer (Spline)", "Canvas.StretchDraw"})
    expected.push_back(PadName(name) + "\t3");
  // Between the halves the handler ticks the Blend box itself, which also turns the GDI test's
  // name into AlphaBlend. The box stays ticked afterwards.
  expected.push_back("Blending: ON");
  for (const char* name :
       {"StretchTransfer (Nearest)", "StretchTransfer (Linear)", "StretchTransfer (Spline)", "AlphaBlend"})
    expected.push_back(PadName(name) + "\t3");
  EXPECT_EQ(Lines(), expected);
  EXPECT_TRUE(Pages.Check("Blend").Checked());
}

TEST_F(ScriptedTransferTest, ACountOfZeroStillLogsALine) {
  TValueBox zero(0, 0, 0);
  // Swaps in a box holding 0 for the page's own; it must live until the click is done.
  Harness.Input("Count3") = &zero;
  Harness.bTransferClick(&Pages.Command("bStretchSpline"));
  EXPECT_EQ(Lines(), std::vector<std::string>{PadName("StretchTransfer (Spline)") + "\t0"});
}

class FlipSuiteTest : public HarnessTest {
protected:
  FlipSuiteTest() : HarnessTest(testing::GrowingCounter()) {}
};

TEST_F(FlipSuiteTest, AnEvenCountRestoresTheBitmap) {
  Pages.Input("eMiscSize").SetValue(9);
  // Sizing the source first matters: the click then finds a bitmap of the right side and keeps the
  // pixels written here.
  Harness.PrepareSource(9);
  // The 81 values are all different, up to 80 x 0x01020304, which still fits in 32 bits, so a
  // single flip in either direction is sure to change the bitmap.
  for (int i = 0; i < 81; ++i) Harness.SrcBitmap32->Bits[i] = static_cast<tesra::TColor32>(i * 0x01020304u);
  std::vector<tesra::TColor32> before(Harness.SrcBitmap32->Bits, Harness.SrcBitmap32->Bits + 81);
  for (TCommandButton* button : {&Pages.Command("Button4"), &Pages.Command("Button5")}) {
    Pages.Input("eMiscCount").SetValue(4);
    Harness.bMiscClick(button);
    EXPECT_EQ(std::vector<tesra::TColor32>(Harness.SrcBitmap32->Bits, Harness.SrcBitmap32->Bits + 81), before);
    Pages.Input("eMiscCount").SetValue(1);
    Harness.bMiscClick(button);
    EXPECT_NE(std::vector<tesra::TColor32>(Harness.SrcBitmap32->Bits, Harness.SrcBitmap32->Bits + 81), before);
    // A second single flip undoes the first, so the next button starts from the original pixels
    // again.
    Harness.bMiscClick(button);
  }
  ASSERT_EQ(Lines().size(), 6u);
  EXPECT_EQ(NameOf(Lines()[0]), "FlipHorz");
  EXPECT_EQ(NameOf(Lines()[3]), "FlipVert");
}

// Each row is reversed while the rows keep their places: 0, 1, 2 becomes 2, 1, 0. A vertical flip
// would put 6, 7, 8 first.
TEST_F(FlipSuiteTest, FlipHorzMirrorsTheRows) {
  Harness.PrepareSource(3);
  for (int i = 0; i < 9; ++i) Harness.SrcBitmap32->Bits[i] = static_cast<tesra::TColor32>(i);
  Pages.Input("eMiscSize").SetValue(3);
  Pages.Input("eMiscCount").SetValue(1);
  Harness.bMiscClick(&Pages.Command("Button4"));
  EXPECT_EQ(std::vector<tesra::TColor32>(Harness.SrcBitmap32->Bits, Harness.SrcBitmap32->Bits + 9),
            (std::vector<tesra::TColor32>{2, 1, 0, 5, 4, 3, 8, 7, 6}));
}

} // namespace
} // namespace tesrabench

namespace tesrabench {
namespace {

// Sizes the bitmaps cannot have are refused before either bitmap asks for
// memory: the bitmaps keep their old size, and the error comes at once.
class AbsurdSizeTest : public testing::HarnessTest {};

TEST_F(AbsurdSizeTest, ASizeTheLibraryRefusesTouchesNoBitmap) {
  Pages.Input("Count3").SetValue(1);
  Pages.Input("SrcSize").SetValue(8);
  Pages.Input("DstSize").SetValue(8);
  // An ordinary run first gives both source bitmaps a side of 8, the size they must still have
  // after each refusal.
  Harness.bTransferClick(&Pages.Command("bStretchNearest"));
  const std::size_t lines = Lines().size();
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and could pass for an empty bitmap;
  // 2147483647 is the largest int.
  for (int size : {65536, 100000, 2147483647}) {
    Pages.Input("SrcSize").SetValue(size);
    try {
      Harness.bTransferClick(&Pages.Command("bStretchNearest"));
      ADD_FAILURE() << "no error for " << size;
    } catch (const tesra::Exception& e) {
      EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    EXPECT_EQ(Harness.SrcBitmap->Width(), 8) << size;
    EXPECT_EQ(Harness.SrcBitmap32->Width, 8) << size;
  }
  // A refused test leaves no line in the log.
  EXPECT_EQ(Lines().size(), lines);
}

TEST_F(AbsurdSizeTest, BitmapsLargerThanTheMachinesMemoryAreRefused) {
  Harness.MemoryLimit = 8u << 20; // 8 MiB: two bitmaps of 1024 x 1024 take exactly that
  Pages.Input("eMiscCount").SetValue(1);
  Pages.Input("eMiscSize").SetValue(1024);
  // 1024 x 1024 x 4 bytes x 2 bitmaps is 8388608 bytes, equal to the limit, and passes: only more
  // than the limit is refused.
  Harness.bMiscClick(&Pages.Command("Button4"));
  Pages.Input("eMiscSize").SetValue(1025);
  try {
    Harness.bMiscClick(&Pages.Command("Button4"));
    ADD_FAILURE() << "no error";
  } catch (const EOutOfMemory& e) {
    // 1025 x 1025 x 8 is 8405000 bytes, 16392 over the limit. Rounded to one decimal both figures
    // read 8.0 MiB.
    EXPECT_STREQ(e.what(),
                 "Not enough memory for two bitmaps of 1025 x 1025 pixels (8.0 MiB; the machine has 8.0 MiB)");
  }
  // The refusal comes before resizing, so the bitmap keeps the side of the last test that ran.
  EXPECT_EQ(Harness.SrcBitmap32->Width, 1024);
}

} // namespace
} // namespace tesrabench
