// StretchTransfer: argument checks, the 1:1, nearest, bilinear and kernel
// paths, the combine rule, and properties over many random transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../support/BitmapSupport.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Transforms.h"
#include "test_simd_support.h"

#if defined(TESRA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace tesra {
namespace {

// Holds StretchTransfer to its rules on bitmaps built from seeds. A transfer takes a destination
// rectangle, which fixes the mapping together with the source rectangle, a clip, which limits the
// pixels written, a filter and a draw mode. Most tests build the expected pixels by another route,
// such as an opaque transfer or a direct loop, and many compare them at each available SIMD level
// or with each blend set. Those two settings are global to the library, so scope objects select
// them and put them back. Random cases and a chained hash follow the hand-made examples.
const TStretchFilter AllFilters[] = {sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell};
const TPixelCombineEvent NoCallBack;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

using Bitmap = std::unique_ptr<TBitmap32>;
using tesratest::Pixels;

Bitmap MakeBitmap(int Width, int Height) {
  auto B = std::make_unique<TBitmap32>();
  B->SetSize(Width, Height);
  return B;
}

// One draw per pixel, row by row, so the same seed and size give the same picture each time; tests
// use this to start two bitmaps from equal pixels. All 32 bits are random, alpha included, so the
// blends meet colours of many opacities.
Bitmap RandomBitmap(int Width, int Height, std::uint32_t Seed) {
  Bitmap B = MakeBitmap(Width, Height);
  std::mt19937 Rng(Seed);
  for (int i = 0; i < Width * Height; ++i) B->Bits[i] = static_cast<TColor32>(Rng());
  return B;
}

Bitmap UniformBitmap(int Width, int Height, TColor32 Color) {
  Bitmap B = MakeBitmap(Width, Height);
  std::fill(B->Bits, B->Bits + Width * Height, Color);
  return B;
}

// Copies the size and the pixels and nothing else: a MasterAlpha set on Source has to be set again
// on the copy, as the test of stretches within one bitmap does.
Bitmap CopyOf(const TBitmap32& Source) {
  Bitmap B = MakeBitmap(Source.Width, Source.Height);
  std::copy(Source.Bits, Source.Bits + Source.Width * Source.Height, B->Bits);
  return B;
}

TRect BoundsOf(const TBitmap32& B) { return MakeRect(0, 0, B.Width, B.Height); }

// DstRect also serves as the clip, so only the bounds of Dst can cut the result. Tests that need
// another clip call StretchTransfer directly.
void Transfer(TBitmap32* Dst, TRect DstRect, TBitmap32* Src, TRect SrcRect, TStretchFilter Filter,
              TDrawMode Mode = dmOpaque, const TPixelCombineEvent& CallBack = NoCallBack) {
  StretchTransfer(Dst, DstRect, DstRect, Src, SrcRect, Filter, Mode, CallBack);
}

// Every level the processor has, from the plain routines up, and a scope
// that runs a block at one of them.
std::vector<TSimdLevel> AvailableSets() { return simdtest::AvailableLevels(); }
using SimdScope = tesra::TSimdLevelScope;

// Both blend sets the processor has; the tests that depend on the blend
// routines run with each.
std::vector<bool> BlendSets() { return MmxPresent ? std::vector<bool>{false, true} : std::vector<bool>{false}; }

// ---------------------------------------------------------------------------
// Argument checks and silent returns
// ---------------------------------------------------------------------------

TEST(StretchTransferChecks, ErrorsAndSilentReturnsLeaveTheDestinationUnchanged) {
  struct Case {
    const char* Name;
    bool NilDst, EmptyDst, NilSrc, EmptySrc;
    TRect DstRect, DstClip, SrcRect;
    TDrawMode Mode;
    std::uint32_t Master;
    const char* Error; // null: returns without effect
  };
  const TRect D = MakeRect(0, 0, 6, 5), S = MakeRect(0, 0, 4, 4);
  // The rows also fix the order of the checks. An empty source returns silently even with a nil
  // destination or an invalid rectangle. Then the destination is checked and after it a nil
  // source, so with both nil the destination is named. An empty or inverted source rectangle
  // returns before its bounds are looked at: (-5, -5, -5, 10) is silent, while (-1, 0, 4, 4)
  // raises.
  const Case Cases[] = {
      {"empty source, nil destination", true, false, false, true, D, D, S, dmOpaque, 255, nullptr},
      {"empty source, empty destination", false, true, false, true, D, D, S, dmOpaque, 255, nullptr},
      {"empty source, invalid rectangle", false, false, false, true, D, D, MakeRect(-9, 0, 99, 9), dmOpaque, 255,
       nullptr},
      {"nil destination", true, false, false, false, D, D, S, dmOpaque, 255, "Destination bitmap is nil or empty"},
      {"empty destination", false, true, false, false, D, D, S, dmOpaque, 255, "Destination bitmap is nil or empty"},
      {"nil destination and nil source", true, false, true, false, D, D, S, dmOpaque, 255,
       "Destination bitmap is nil or empty"},
      {"nil source", false, false, true, false, D, D, S, dmOpaque, 255, "Source bitmap is nil or empty"},
      {"empty source rectangle", false, false, false, false, D, D, MakeRect(2, 0, 2, 4), dmOpaque, 255, nullptr},
      {"inverted source rectangle", false, false, false, false, D, D, MakeRect(0, 3, 4, 1), dmOpaque, 255, nullptr},
      {"empty rectangle outside the source", false, false, false, false, D, D, MakeRect(-5, -5, -5, 10), dmOpaque, 255,
       nullptr},
      {"source rectangle left of 0", false, false, false, false, D, D, MakeRect(-1, 0, 4, 4), dmOpaque, 255,
       "Source rectangle is invalid"},
      {"source rectangle above 0", false, false, false, false, D, D, MakeRect(0, -1, 4, 4), dmOpaque, 255,
       "Source rectangle is invalid"},
      {"source rectangle past the right", false, false, false, false, D, D, MakeRect(0, 0, 5, 4), dmOpaque, 255,
       "Source rectangle is invalid"},
      {"source rectangle past the bottom", false, false, false, false, D, D, MakeRect(0, 0, 4, 5), dmOpaque, 255,
       "Source rectangle is invalid"},
      {"clip outside the destination", false, false, false, false, D, MakeRect(6, 0, 9, 5), S, dmOpaque, 255, nullptr},
      {"destination rectangle outside", false, false, false, false, MakeRect(-8, 0, -2, 5), D, S, dmOpaque, 255,
       nullptr},
      {"clip and destination rectangle apart", false, false, false, false, MakeRect(0, 0, 3, 5), MakeRect(3, 0, 6, 5),
       S, dmOpaque, 255, nullptr},
      {"empty clip", false, false, false, false, D, MakeRect(1, 1, 1, 4), S, dmOpaque, 255, nullptr},
      {"blend with MasterAlpha 0", false, false, false, false, D, D, S, dmBlend, 0, nullptr},
  };
  for (const Case& C : Cases) {
    for (TStretchFilter F : AllFilters) {
      SCOPED_TRACE(std::string(C.Name) + ", filter " + std::to_string(F));
      Bitmap Dst = C.EmptyDst ? MakeBitmap(0, 0) : RandomBitmap(6, 5, 1);
      Bitmap Src = C.EmptySrc ? MakeBitmap(0, 0) : UniformBitmap(4, 4, 0xFF102030);
      Src->SetMasterAlpha(C.Master);
      const std::vector<TColor32> Before = Pixels(*Dst);
      auto Run = [&] {
        StretchTransfer(C.NilDst ? nullptr : Dst.get(), C.DstRect, C.DstClip, C.NilSrc ? nullptr : Src.get(), C.SrcRect,
                        F, C.Mode, NoCallBack);
      };
      if (C.Error == nullptr) {
        EXPECT_NO_THROW(Run());
      } else {
        try {
          Run();
          ADD_FAILURE() << "no exception";
        } catch (const ETransformError& E) {
          EXPECT_STREQ(E.what(), C.Error);
        }
      }
      // Compared after an exception as well as after a silent return, so a check that came only
      // after the first write would show here.
      EXPECT_EQ(Pixels(*Dst), Before);
    }
  }
}

TEST(StretchTransferChecks, TransformErrorIsTheLibrarysException) {
  Bitmap Src = RandomBitmap(2, 2, 1);
  EXPECT_THROW(Transfer(nullptr, MakeRect(0, 0, 2, 2), Src.get(), BoundsOf(*Src), sfNearest), Exception);
}

// ---------------------------------------------------------------------------
// The 1:1 path
// ---------------------------------------------------------------------------

TEST(StretchTransferBlock, EqualSizesCopyExactlyWhateverTheFilter) {
  Bitmap Src = RandomBitmap(14, 13, 2);
  for (TStretchFilter F : AllFilters) {
    Bitmap Dst = RandomBitmap(20, 20, 3);
    const std::vector<TColor32> Before = Pixels(*Dst);
    Transfer(Dst.get(), MakeRect(5, 6, 15, 16), Src.get(), MakeRect(3, 2, 13, 12), F);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // Both rectangles are 10 by 10 and destination pixel (5, 6) takes source pixel (3, 2),
        // hence x - 2 and y - 4. The pixels around them are compared with Before, so a copy one
        // row or column too large fails too.
        const bool Copied = x >= 5 && x < 15 && y >= 6 && y < 16;
        ASSERT_EQ(Dst->GetPixel(x, y), Copied ? Src->GetPixel(x - 2, y - 4) : Before[x + 20 * y])
            << "filter " << int(F);
      }
  }
}

TEST(StretchTransferBlock, ClippedDestinationShiftsTheSource) {
  Bitmap Src = RandomBitmap(10, 10, 4);
  Bitmap Dst = RandomBitmap(6, 6, 5);
  const std::vector<TColor32> Before = Pixels(*Dst);
  // DstRect hangs out of Dst on the left and top; DstClip cuts the right.
  StretchTransfer(Dst.get(), MakeRect(-3, -2, 7, 8), MakeRect(0, 0, 5, 6), Src.get(), BoundsOf(*Src), sfLinear,
                  dmOpaque, NoCallBack);
  // DstRect is 10 by 10 like the source, so this stays a 1:1 copy. Its corner lies at (-3, -2), so
  // destination pixel (0, 0) shows source pixel (3, 2). Column 5 is outside the clip and keeps its
  // old colour.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Dst->GetPixel(x, y), x < 5 ? Src->GetPixel(x + 3, y + 2) : Before[x + 6 * y]);
}

// Inside one bitmap the rows go top to bottom and each is read when its
// turn comes; a row that overlaps itself is read whole before it is written.
TEST(StretchTransferBlock, WithinOneBitmap) {
  struct Case {
    const char* Name;
    TRect DstRect, SrcRect;
    TDrawMode Mode;
  };
  // In the case "down", row 0 is copied to row 1, then the updated row 1 to row 2 and so on, so
  // that all eight rows end up equal to row 0. A copy that picked its row order to preserve the
  // source would fail here. Within a row it is the other way round: the shift to the right must
  // not repeat pixels.
  const Case Cases[] = {
      {"up", MakeRect(0, 0, 8, 6), MakeRect(0, 2, 8, 8), dmOpaque},
      {"down", MakeRect(0, 1, 8, 8), MakeRect(0, 0, 8, 7), dmOpaque},
      {"right in the same rows", MakeRect(1, 0, 8, 8), MakeRect(0, 0, 7, 8), dmOpaque},
      {"left in the same rows", MakeRect(0, 0, 6, 8), MakeRect(2, 0, 8, 8), dmOpaque},
      {"right, blended", MakeRect(3, 2, 8, 6), MakeRect(0, 2, 5, 6), dmBlend},
      {"right, custom", MakeRect(2, 2, 8, 6), MakeRect(0, 2, 6, 6), dmCustom},
  };
  const TPixelCombineEvent Xor = [](TColor32 F, TColor32& B, TColor32) { B ^= F; };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bitmap B = RandomBitmap(8, 8, 8);
    Bitmap Expected = CopyOf(*B);
    const int W = C.SrcRect.Right - C.SrcRect.Left;
    for (int Row = 0; Row < C.SrcRect.Bottom - C.SrcRect.Top; ++Row) {
      // The reference reads its own, already updated rows as the transfer does.
      std::vector<TColor32> Line(Expected->PixelPtr(C.SrcRect.Left, C.SrcRect.Top + Row),
                                 Expected->PixelPtr(C.SrcRect.Left, C.SrcRect.Top + Row) + W);
      TColor32* D = Expected->PixelPtr(C.DstRect.Left, C.DstRect.Top + Row);
      for (int i = 0; i < W; ++i) {
        if (C.Mode == dmOpaque) D[i] = Line[i];
        if (C.Mode == dmBlend) BlendColorTo(Line[i], D[i]);
        if (C.Mode == dmCustom) Xor(Line[i], D[i], 255);
      }
    }
    // The reference loop may have blended with the MMX set, so its state is cleared before the
    // transfer is run and compared.
    BlendFinish();
    StretchTransfer(B.get(), C.DstRect, C.DstRect, B.get(), C.SrcRect, sfNearest, C.Mode, Xor);
    EXPECT_EQ(Pixels(*B), Pixels(*Expected));
  }
}

// ---------------------------------------------------------------------------
// Nearest and bilinear examples
// ---------------------------------------------------------------------------

TEST(StretchTransferNearest, TwoToFourRepeatsEachColumnAndRow) {
  Bitmap Src = RandomBitmap(2, 2, 9);
  Bitmap Dst = MakeBitmap(4, 4);
  Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), sfNearest);
  const int Map[4] = {0, 0, 1, 1}; // Round(0), Round(1/3), Round(2/3), Round(1)
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Dst->GetPixel(x, y), Src->GetPixel(Map[x], Map[y]));
}

TEST(StretchTransferNearest, OnePixelDestinationTakesTheMiddle) {
  Bitmap Src = RandomBitmap(5, 4, 10);
  Bitmap Dst = RandomBitmap(3, 3, 11);
  // Three columns 1..3 of the source: the middle one is 2; rows 0..3: 1.
  StretchTransfer(Dst.get(), MakeRect(1, 1, 2, 2), BoundsOf(*Dst), Src.get(), MakeRect(1, 0, 4, 4), sfNearest, dmOpaque,
                  NoCallBack);
  // The rule is (Lo + Hi - 1) div 2: the columns give (1 + 4 - 1) div 2 = 2 and the rows (0 + 4 -
  // 1) div 2 = 1, the upper of the two middle rows. The clip is larger than one pixel, so it is
  // the size of DstRect that decides.
  EXPECT_EQ(Dst->GetPixel(1, 1), Src->GetPixel(2, 1));
}

TEST(StretchTransferLinear, TwoByTwoToThreeByThreeAveragesTheCentre) {
  for (std::uint32_t Seed = 0; Seed < 20; ++Seed) {
    Bitmap Src = RandomBitmap(2, 2, 100 + Seed);
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      Bitmap Dst = MakeBitmap(3, 3);
      Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), sfLinear);
      EXPECT_EQ(Dst->GetPixel(0, 0), Src->GetPixel(0, 0));
      EXPECT_EQ(Dst->GetPixel(2, 0), Src->GetPixel(1, 0));
      EXPECT_EQ(Dst->GetPixel(0, 2), Src->GetPixel(0, 1));
      EXPECT_EQ(Dst->GetPixel(2, 2), Src->GetPixel(1, 1));
      TColor32 Centre = 0;
      for (int Shift = 0; Shift < 32; Shift += 8) {
        auto Ch = [&](int X, int Y) { return (Src->GetPixel(X, Y) >> Shift) & 255u; };
        // The fraction is dropped after each of the three averages, first down the two columns and
        // then across. With 1 and 2 on the left and 2 and 3 on the right this gives (1 + 2) / 2 =
        // 1, whereas one division of the sum, 8 / 4, would give 2. A routine that averages in one
        // step or rounds to nearest fails.
        const TColor32 Mean = ((Ch(0, 0) + Ch(0, 1)) / 2 + (Ch(1, 0) + Ch(1, 1)) / 2) / 2;
        Centre |= Mean << Shift;
      }
      EXPECT_EQ(Dst->GetPixel(1, 1), Centre) << "seed " << Seed << " set " << int(Set);
    }
  }
}

// ---------------------------------------------------------------------------
// One-pixel sources and destinations
// ---------------------------------------------------------------------------

TEST(StretchTransferEdges, OnePixelSourceFillsTheDestination) {
  // Each of these sources is one pixel wide or high, so a scale formed as (destination - 1) /
  // (source - 1) would divide by 0 on that axis. In the last two the other axis is still
  // stretched, from 5 pixels to 6 or 7, which mixes the special case with an ordinary one.
  const TRect Sources[] = {MakeRect(0, 0, 1, 1), MakeRect(0, 0, 1, 5), MakeRect(0, 0, 5, 1)};
  for (const TRect& S : Sources) {
    // Only the one source pixel differs from its neighbours, so a single
    // wrong read shows.
    Bitmap Src = UniformBitmap(5, 5, 0x11223344);
    for (int y = S.Top; y < S.Bottom; ++y)
      for (int x = S.Left; x < S.Right; ++x) Src->SetPixel(x, y, 0x80C0FF20);
    for (TStretchFilter F : AllFilters)
      for (TSimdLevel Set : AvailableSets()) {
        SimdScope Scope(Set);
        Bitmap Dst = MakeBitmap(7, 6);
        Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), S, F);
        EXPECT_EQ(Pixels(*Dst), std::vector<TColor32>(42, 0x80C0FF20))
            << "filter " << int(F) << " set " << int(Set) << " source " << S.Right << "x" << S.Bottom;
      }
  }
}

TEST(StretchTransferEdges, OnePixelDestinationOfTheKernelsTakesTheMiddle) {
  Bitmap Src = RandomBitmap(4, 4, 14);
  for (TStretchFilter F : AllFilters) {
    Bitmap Dst = MakeBitmap(1, 1);
    Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), F);
    // Nearest takes (Lo + Hi - 1) div 2, the kernels (Lo + Hi) div 2.
    const int M = F == sfNearest ? 1 : 2;
    EXPECT_EQ(Dst->GetPixel(0, 0), Src->GetPixel(M, M)) << "filter " << int(F);
  }
}

// Single precision resolves a scale only to 2^-24 of itself: from about
// 9 million columns on, Round(m x ScaleX) can pass the last source column.
// The assertion stops the transfer before anything is read or written.
TEST(StretchTransferEdges, ColumnMapPastSinglePrecisionIsAnAssertion) {
  // The visible column is m = 4493898, and the exact scale 8987803 / 4493898 would take it to the
  // last source column, 8987803. The nearest single-precision scale is slightly larger, so the
  // product comes out just above 8987803.5 and rounds to 8987804, one column past the end. Other
  // sizes may round the other way and pass, so the two widths belong together.
  Bitmap Src = MakeBitmap(8987804, 1);
  Bitmap Dst = RandomBitmap(1, 1, 26);
  const std::vector<TColor32> Before = Pixels(*Dst);
  // Only the last column of the 4493899-pixel DstRect is visible.
  try {
    Transfer(Dst.get(), MakeRect(-4493898, 0, 1, 1), Src.get(), BoundsOf(*Src), sfNearest);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& E) {
    EXPECT_STREQ(E.what(), "Assertion failure");
  }
  EXPECT_EQ(Pixels(*Dst), Before);
}

// ---------------------------------------------------------------------------
// The combine rule
// ---------------------------------------------------------------------------

// A caller that blended and forgot BlendFinish leaves the MMX state on;
// the transfer's floating-point tables must not suffer from it.
TEST(StretchTransferCombine, ClearsTheBlendStateBeforeItsTables) {
  if (!MmxPresent) GTEST_SKIP() << "no MMX set";
  TBlendSetScope Set(bkMmx);
  Bitmap Src = RandomBitmap(3, 4, 27);
  for (TStretchFilter F : AllFilters) {
    Bitmap Clean = MakeBitmap(7, 5);
    Transfer(Clean.get(), BoundsOf(*Clean), Src.get(), BoundsOf(*Src), F);
    Bitmap Dst = MakeBitmap(7, 5);
    TColor32 Scratch = 0;
    BlendColorTo(0x80FFFFFF, Scratch);
    Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), F);
    EXPECT_EQ(Pixels(*Dst), Pixels(*Clean)) << "filter " << int(F);
  }
}

TEST(StretchTransferCombine, CustomWithoutCallBackIsOpaque) {
  // A callback can be empty in two ways, declared without a function or made from a null function
  // pointer, and both must turn dmCustom into dmOpaque instead of being called. Dst starts from
  // the same seed as Opaque, so the two can differ only by what the transfers write.
  const TPixelCombineEvent NullFunction = static_cast<void (*)(TColor32, TColor32&, TColor32)>(nullptr);
  Bitmap Src = RandomBitmap(5, 4, 15);
  for (TStretchFilter F : AllFilters) {
    Bitmap Opaque = RandomBitmap(9, 7, 16);
    Transfer(Opaque.get(), BoundsOf(*Opaque), Src.get(), BoundsOf(*Src), F);
    for (const TPixelCombineEvent* CallBack : {&NoCallBack, &NullFunction}) {
      Bitmap Dst = RandomBitmap(9, 7, 16);
      Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), F, dmCustom, *CallBack);
      EXPECT_EQ(Pixels(*Dst), Pixels(*Opaque)) << "filter " << int(F);
    }
  }
}

TEST(StretchTransferCombine, CallBackSeesEachPixelInOrder) {
  Bitmap Src = RandomBitmap(3, 3, 17);
  Src->SetMasterAlpha(300);
  for (TStretchFilter F : AllFilters) {
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      Bitmap Opaque = MakeBitmap(5, 4);
      Transfer(Opaque.get(), BoundsOf(*Opaque), Src.get(), BoundsOf(*Src), F);
      Bitmap Dst = RandomBitmap(5, 4, 18);
      const std::vector<TColor32> Before = Pixels(*Dst);
      std::vector<const TColor32*> Order;
      const TPixelCombineEvent Record = [&](TColor32 Fg, TColor32& Bg, TColor32 M) {
        // The index comes from the address of Bg, so the callback must be given the destination
        // pixel itself and not a copy. Since Bg is overwritten at the end, the comparison with
        // Before also catches a second call for the same pixel, and a foreground taken from the
        // wrong place fails against Opaque, which was made without a clip.
        const std::ptrdiff_t i = &Bg - Dst->Bits;
        EXPECT_EQ(Fg, Opaque->Bits[i]);
        EXPECT_EQ(Bg, Before[i]);
        EXPECT_EQ(M, 300u); // MasterAlpha as stored, not limited
        Order.push_back(&Bg);
        Bg = ~Fg;
      };
      StretchTransfer(Dst.get(), BoundsOf(*Dst), MakeRect(1, 1, 5, 3), Src.get(), BoundsOf(*Src), F, dmCustom, Record);
      ASSERT_EQ(Order.size(), 8u);
      // The clip is 4 pixels wide and 2 high, which makes the 8 calls, row by row from the left.
      // Call k = 5, for example, must be at x = 1 + 1 = 2 and y = 1 + 1 = 2.
      for (std::size_t k = 0; k < Order.size(); ++k)
        EXPECT_EQ(Order[k], Dst->PixelPtr(1 + int(k % 4), 1 + int(k / 4))) << "filter " << int(F);
      for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(Dst->GetPixel(x, y), ~Opaque->GetPixel(x, y));
    }
  }
}

TEST(StretchTransferCombine, ExceptionFromTheCallBackLeavesTheTransfer) {
  struct Stop {};
  Bitmap Src = RandomBitmap(3, 3, 19);
  for (TStretchFilter F : AllFilters) {
    Bitmap Dst = RandomBitmap(8, 8, 20);
    int Calls = 0;
    const TPixelCombineEvent Throw = [&](TColor32, TColor32&, TColor32) {
      if (++Calls == 5) throw Stop{};
    };
    // Without the exception, the 8 by 8 destination would take 64 calls. The count standing at 5
    // shows that no further pixel is combined once the callback has thrown, and EXPECT_THROW that
    // the exception arrives with its own type.
    EXPECT_THROW(Transfer(Dst.get(), BoundsOf(*Dst), Src.get(), BoundsOf(*Src), F, dmCustom, Throw), Stop);
    EXPECT_EQ(Calls, 5);
  }
}

// The row paths (1:1 and nearest) blend whole rows: BlendSpan from a
// MasterAlpha of 255 up, BlendSpanMaster below. The pixel paths blend each
// pixel with BlendColorMasterTo, where a MasterAlpha above 255 acts as 255
// (the blend weight must stay within a byte).
TEST(StretchTransferCombine, BlendedPathsFollowTheirRule) {
  struct Path {
    const char* Name;
    TStretchFilter Filter;
    int SrcW, SrcH, DstW, DstH;
    bool ByRows;
  };
  const Path Paths[] = {{"1:1", sfSpline, 9, 7, 9, 7, true},
                        {"nearest enlargement", sfNearest, 3, 2, 6, 4, true},
                        {"nearest reduction", sfNearest, 9, 7, 4, 3, true},
                        {"bilinear", sfLinear, 3, 3, 7, 7, false},
                        {"linear reduction", sfLinear, 7, 7, 3, 3, false},
                        {"spline", sfSpline, 4, 4, 9, 9, false},
                        {"mitchell", sfMitchell, 9, 9, 4, 4, false},
                        // Rows wide enough for every vector step of the
                        // per-pixel rule, with colours of every alpha.
                        {"wide bilinear", sfLinear, 40, 3, 263, 5, false},
                        {"wide spline reduction", sfSpline, 300, 6, 131, 3, false},
                        {"wide nearest", sfNearest, 50, 4, 203, 3, true}};
  for (bool Mmx : BlendSets()) {
    TBlendSetScope Scope(Mmx ? bkMmx : bkPlain);
    for (const Path& P : Paths) {
      for (std::uint32_t Master : {255u, 254u, 128u, 2u, 1u, 256u, 70000u}) {
        SCOPED_TRACE(std::string(P.Name) + " MasterAlpha " + std::to_string(Master) + " mmx " + std::to_string(Mmx));
        Bitmap Src = RandomBitmap(P.SrcW, P.SrcH, 21);
        Src->SetMasterAlpha(Master);
        Bitmap Opaque = MakeBitmap(P.DstW, P.DstH);
        Transfer(Opaque.get(), BoundsOf(*Opaque), Src.get(), BoundsOf(*Src), P.Filter);
        Bitmap Dst = RandomBitmap(P.DstW, P.DstH, 22);
        Bitmap Expected = CopyOf(*Dst);
        for (int y = 0; y < P.DstH; ++y) {
          TColor32* E = Expected->RowPtr(y);
          const TColor32* O = Opaque->RowPtr(y);
          if (!P.ByRows)
            for (int x = 0; x < P.DstW; ++x) BlendColorMasterTo(O[x], E[x], std::min(Master, 255u));
          else if (Master >= 255)
            BlendSpan(O, E, P.DstW);
          else
            BlendSpanMaster(O, E, P.DstW, Master);
        }
        BlendFinish();
        for (TSimdLevel Set : AvailableSets()) {
          SimdScope Simd(Set);
          Bitmap Result = CopyOf(*Dst);
          Transfer(Result.get(), BoundsOf(*Result), Src.get(), BoundsOf(*Src), P.Filter, dmBlend);
          EXPECT_EQ(Pixels(*Result), Pixels(*Expected)) << "set " << int(Set);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The kernel resampler against the direct double sum of its two tables
// ---------------------------------------------------------------------------

// Channel sums of whole pixels (units of 1/65536) to a colour, as the
// resampler composes them.
TColor32 ReferenceCompose(const std::int64_t Sum[4], bool Clamp) {
  TColor32 Color = 0;
  for (int Lane = 0; Lane < 4; ++Lane) {
    // The sum is cut to its low 32 bits and read as signed, so overshoot below 0 stays visible to
    // the clamp. With Clamp, -65536 gives 0 and 0x01000000 gives 255. Without it, bits 16 to 23
    // are taken as they are, and the same sums would give 255 and 0.
    const std::int32_t S = static_cast<std::int32_t>(static_cast<std::uint32_t>(Sum[Lane]));
    TColor32 Channel;
    if (Clamp)
      Channel = S > 0x00FF0000 ? 255u : S < 0 ? 0u : static_cast<TColor32>(S) >> 16;
    else
      Channel = (static_cast<TColor32>(S) >> 16) & 255u;
    Color |= Channel << (8 * Lane);
  }
  return Color;
}

TEST(StretchTransferKernels, EveryPixelIsTheWeightedSumOfTheTables) {
  std::mt19937 Rng(23);
  auto Uniform = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  for (int Case = 0; Case < 90; ++Case) {
    // Every third case square, where one table serves both axes.
    const bool Square = Case % 3 == 0;
    const int SW = Uniform(1, 24), SH = Square ? SW : Uniform(1, 24);
    int DW = Uniform(1, 40), DH = Square ? DW : Uniform(1, 40);
    // Equal sizes would take the 1:1 path, which uses no tables, so the destination is made one
    // pixel wider. In a square case the height follows, or the case would no longer be square.
    if (DW == SW && DH == SH) {
      ++DW;
      if (Square) ++DH;
    }
    TStretchFilter F = static_cast<TStretchFilter>(Uniform(sfLinear, sfMitchell));
    if (F == sfLinear && DW > SW && DH > SH) F = sfSpline; // bilinear is not this resampler
    Bitmap Src = RandomBitmap(SW + 3, SH + 3, 24 + Case);
    // Hard edges, so that the ringing kernels overshoot and get clamped.
    for (int i = 0; i < Src->Width * Src->Height; ++i)
      if (Rng() % 3 == 0) Src->Bits[i] = (Rng() & 1) ? 0xFFFFFFFF : 0;
    const TRect SrcRect = Square ? MakeRect(2, 2, 2 + SW, 2 + SH) : MakeRect(2, 1, 2 + SW, 1 + SH);
    const int DL = -Uniform(0, 3), DT = Square ? DL : -Uniform(0, 3);
    const TRect R = MakeRect(DL, DT, DL + DW, DT + DH);
    const int CW = Uniform(1, 40), CH = Square ? CW : Uniform(1, 40);
    const TRect Clip = MakeRect(0, 0, CW, CH);
    TRect Visible;
    // DstRect may start up to 3 pixels left of and above 0, so a small one can lie wholly outside,
    // as with DL = -3 and DW = 1; such a case is skipped. The clip is at most 40 by 40, the size
    // of Dst, so the bitmap's bounds cut nothing further.
    IntersectRects(Visible, Clip, R);
    if (RectIsEmpty(Visible)) continue;
    const TMappingTable MX =
        BuildMappingTable(R.Left, R.Right, Visible.Left, Visible.Right, SrcRect.Left, SrcRect.Right, F);
    const TMappingTable MY =
        BuildMappingTable(R.Top, R.Bottom, Visible.Top, Visible.Bottom, SrcRect.Top, SrcRect.Bottom, F);
    // Linear and spline weights are not negative here and sum to 256 on each axis, so a channel
    // reaches at most 255 x 65536 = 0x00FF0000 and needs no clamp. Lanczos and Mitchell have
    // negative lobes and can leave that range on either side.
    const bool Clamp = F == sfLanczos || F == sfMitchell;
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      Bitmap Dst = MakeBitmap(40, 40);
      StretchTransfer(Dst.get(), R, Clip, Src.get(), SrcRect, F, dmOpaque, NoCallBack);
      for (int y = Visible.Top; y < Visible.Bottom; ++y)
        for (int x = Visible.Left; x < Visible.Right; ++x) {
          // The tables were built for the visible part, so they are indexed from Visible and not
          // from R. The products are whole numbers and the sum is exact, so it does not matter
          // that a resampler may sum rows first and columns later: the result can be compared for
          // equality.
          std::int64_t Sum[4] = {0, 0, 0, 0};
          for (const TClusterEntry& EY : MY[y - Visible.Top])
            for (const TClusterEntry& EX : MX[x - Visible.Left])
              for (int Lane = 0; Lane < 4; ++Lane)
                Sum[Lane] +=
                    std::int64_t{EY.Weight} * EX.Weight * ((Src->GetPixel(EX.Pos, EY.Pos) >> (8 * Lane)) & 255u);
          ASSERT_EQ(Dst->GetPixel(x, y), ReferenceCompose(Sum, Clamp))
              << "case " << Case << " filter " << int(F) << " set " << int(Set) << " at " << x << "," << y;
        }
    }
  }
}

TEST(StretchTransferKernels, ClippedLanczosStartingOnAWholePosition) {
  // The first visible cluster holds only source column 1; the next one
  // reaches column 0, which the row sums must cover as well.
  Bitmap Src = RandomBitmap(4, 1, 25);
  Bitmap Whole = MakeBitmap(7, 1);
  // With 4 source and 7 destination columns, column x is centred on x / 2. The clip below starts
  // at column 2, exactly on source column 1, and column 3 is centred on 1.5. The unclipped
  // transfer serves as the reference because a clip must not change a pixel it keeps.
  Transfer(Whole.get(), BoundsOf(*Whole), Src.get(), BoundsOf(*Src), sfLanczos);
  for (TSimdLevel Set : AvailableSets()) {
    SimdScope Scope(Set);
    Bitmap Dst = MakeBitmap(7, 1);
    StretchTransfer(Dst.get(), BoundsOf(*Dst), MakeRect(2, 0, 7, 1), Src.get(), BoundsOf(*Src), sfLanczos, dmOpaque,
                    NoCallBack);
    for (int x = 2; x < 7; ++x) EXPECT_EQ(Dst->GetPixel(x, 0), Whole->GetPixel(x, 0)) << x;
  }
}

// ---------------------------------------------------------------------------
// Properties over random transfers
// ---------------------------------------------------------------------------

struct TransferCase {
  int SrcWidth, SrcHeight; // the source bitmap, with guard pixels around SrcRect
  TRect SrcRect;
  int DstWidth, DstHeight;
  TRect DstRect, DstClip;
  TStretchFilter Filter;
  TDrawMode Mode;
  std::uint32_t Master;

  std::string Describe() const {
    auto R = [](const TRect& X) {
      return "(" + std::to_string(X.Left) + "," + std::to_string(X.Top) + "," + std::to_string(X.Right) + "," +
             std::to_string(X.Bottom) + ")";
    };
    return "src " + std::to_string(SrcWidth) + "x" + std::to_string(SrcHeight) + " " + R(SrcRect) + " dst " +
           std::to_string(DstWidth) + "x" + std::to_string(DstHeight) + " " + R(DstRect) + " clip " + R(DstClip) +
           " filter " + std::to_string(Filter) + " mode " + std::to_string(Mode) + " master " + std::to_string(Master);
  }
};

// Guard columns come in pairs and rows are an even number of pixels wide,
// so that SrcRect starts on an 8-byte boundary and AddressSanitizer can
// poison exactly the pixels around it.
TransferCase RandomCase(std::uint32_t Seed) {
  std::mt19937 Rng(Seed);
  auto Uniform = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  TransferCase C;
  const int SW = Uniform(0, 5) == 0 ? 1 : Uniform(1, 40);
  const int SH = Uniform(0, 5) == 0 ? 1 : Uniform(1, 40);
  const int Left = 2 * Uniform(0, 1), Top = Uniform(0, 2);
  C.SrcWidth = Left + SW + Uniform(0, 2);
  // Rounds the width up to an even number: Left 2, width 5 and no further guard make 7, which
  // becomes 8. Every row then starts on the same 8-byte alignment as the first.
  C.SrcWidth += C.SrcWidth % 2;
  C.SrcHeight = Top + SH + Uniform(0, 2);
  C.SrcRect = MakeRect(Left, Top, Left + SW, Top + SH);
  // Gives the destination length for a source length S. One draw in five keeps S, one makes a very
  // small result and one any reduction, while the last two enlarge up to 2S + 8. Each axis draws
  // on its own, so one may shrink while the other grows.
  auto Side = [&](int S) {
    switch (Uniform(0, 4)) {
    case 0: return S; // so that the 1:1 path and single-axis stretches come up
    case 1: return Uniform(1, 3);
    case 2: return Uniform(1, S);
    default: return Uniform(S, 2 * S + 8);
    }
  };
  const int DW = Side(SW), DH = Side(SH);
  C.DstWidth = Uniform(1, 50);
  C.DstHeight = Uniform(1, 50);
  // The range lets the rectangle hang out of the bitmap on either side by about half its width.
  // With DW = 10 and DstWidth = 20, DL runs from -6 to 15, so between 4 and 10 columns at the left
  // edge, or at least 5 at the right, remain inside.
  const int DL = Uniform(-DW / 2 - 1, C.DstWidth - DW / 2);
  const int DT = Uniform(-DH / 2 - 1, C.DstHeight - DH / 2);
  C.DstRect = MakeRect(DL, DT, DL + DW, DT + DH);
  const int CL = Uniform(-3, C.DstWidth), CT = Uniform(-3, C.DstHeight);
  // One draw per statement: the order in which a call's arguments are
  // evaluated differs between compilers, and the cases must not.
  const bool WholeClip = Uniform(0, 3) == 0;
  // A width or height of 0 is allowed on purpose and makes an empty clip, for which the transfer
  // must leave the destination as it was.
  const int CW = Uniform(0, 60);
  const int CH = Uniform(0, 60);
  C.DstClip = WholeClip ? MakeRect(-5, -5, 100, 100) : MakeRect(CL, CT, CL + CW, CT + CH);
  C.Filter = static_cast<TStretchFilter>(Uniform(sfNearest, sfMitchell));
  C.Mode = static_cast<TDrawMode>(Uniform(dmOpaque, dmCustom));
  // The fixed values bring up the borders often: 255 for no reduction, 1 for almost nothing and
  // 300 for more than a byte holds. The last entry is drawn each time, whether or not it is then
  // picked, so every case uses the same number of draws here.
  const std::uint32_t Masters[] = {255, 128, 1, 300, static_cast<std::uint32_t>(Uniform(2, 254))};
  C.Master = Masters[Uniform(0, 4)];
  return C;
}

// The result depends on the foreground, the old pixel and M, so a wrong value in any of the three
// tends to show, and so does a pixel combined twice. The arithmetic is unsigned and wraps, and for
// M up to 255 the product puts M into each of the four bytes.
void CustomCombine(TColor32 F, TColor32& B, TColor32 M) { B = (B ^ F) + M * 0x01010101u; }
const TPixelCombineEvent Custom = CustomCombine;

void RunCase(const TransferCase& C, TBitmap32* Dst, TBitmap32* Src, TRect DstRect, TRect DstClip, TRect SrcRect) {
  StretchTransfer(Dst, DstRect, DstClip, Src, SrcRect, C.Filter, C.Mode, Custom);
}
void RunCase(const TransferCase& C, TBitmap32* Dst, TBitmap32* Src) {
  RunCase(C, Dst, Src, C.DstRect, C.DstClip, C.SrcRect);
}

TRect VisibleRect(const TransferCase& C) {
  TRect V;
  IntersectRects(V, C.DstClip, MakeRect(0, 0, C.DstWidth, C.DstHeight));
  IntersectRects(V, V, C.DstRect);
  return V;
}

bool Inside(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

constexpr std::uint32_t PropertyCases = 500;

TEST(StretchTransferProperties, UniformSourceStaysUniform) {
  for (std::uint32_t Seed = 0; Seed < PropertyCases; ++Seed) {
    const TransferCase C = RandomCase(Seed);
    SCOPED_TRACE(C.Describe());
    const TColor32 SrcColor = 0x9F3C7A21, DstColor = 0x40E01288;
    Bitmap Src = UniformBitmap(C.SrcWidth, C.SrcHeight, SrcColor);
    Src->SetMasterAlpha(C.Master);
    Bitmap Dst = UniformBitmap(C.DstWidth, C.DstHeight, DstColor);
    RunCase(C, Dst.get(), Src.get());

    const bool RowRule =
        C.Filter == sfNearest || (C.DstRect.Right - C.DstRect.Left == C.SrcRect.Right - C.SrcRect.Left &&
                                  C.DstRect.Bottom - C.DstRect.Top == C.SrcRect.Bottom - C.SrcRect.Top);
    TColor32 Expected = DstColor;
    if (C.Mode == dmOpaque) Expected = SrcColor;
    if (C.Mode == dmCustom) CustomCombine(SrcColor, Expected, C.Master);
    if (C.Mode == dmBlend && RowRule) {
      if (C.Master >= 255)
        BlendSpan(&SrcColor, &Expected, 1);
      else
        BlendSpanMaster(&SrcColor, &Expected, 1, C.Master);
    }
    if (C.Mode == dmBlend && !RowRule) BlendColorMasterTo(SrcColor, Expected, std::min(C.Master, 255u));
    BlendFinish();

    const TRect V = VisibleRect(C);
    for (int y = 0; y < C.DstHeight; ++y)
      for (int x = 0; x < C.DstWidth; ++x)
        ASSERT_EQ(Dst->GetPixel(x, y), Inside(V, x, y) ? Expected : DstColor) << x << "," << y;
  }
}

// Only DstClip ∩ DstRect ∩ Dst changes, and each pixel there is what the
// unclipped transfer gives it: DstRect alone decides the mapping.
TEST(StretchTransferProperties, ClippingSelectsPixelsOfTheUnclippedTransfer) {
  for (std::uint32_t Seed = 0; Seed < PropertyCases; ++Seed) {
    const TransferCase C = RandomCase(Seed);
    SCOPED_TRACE(C.Describe());
    Bitmap Src = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed);
    Src->SetMasterAlpha(C.Master);
    Bitmap Dst = RandomBitmap(C.DstWidth, C.DstHeight, Seed + 1);
    const std::vector<TColor32> Before = Pixels(*Dst);

    // The whole of DstRect, on a canvas that starts with Dst's pixels where the two meet.
    const int DW = C.DstRect.Right - C.DstRect.Left, DH = C.DstRect.Bottom - C.DstRect.Top;
    // The canvas has the size of DstRect, with its corner at (0, 0). Blending and the custom rule
    // read the old pixel, so where DstRect meets Dst the canvas must start with the same colours;
    // elsewhere it keeps noise that is not compared.
    Bitmap Canvas = RandomBitmap(DW, DH, Seed + 2);
    for (int y = 0; y < DH; ++y)
      for (int x = 0; x < DW; ++x) {
        const int X = x + C.DstRect.Left, Y = y + C.DstRect.Top;
        if (X >= 0 && X < C.DstWidth && Y >= 0 && Y < C.DstHeight) Canvas->SetPixel(x, y, Dst->GetPixel(X, Y));
      }
    // Moving the destination rectangle to the origin keeps its size, and the pixel at offset x
    // within it must map to the same source position. SrcRect is not moved. The canvas run shows
    // every pixel of the transfer, the second run only those that the clip and Dst let through.
    RunCase(C, Canvas.get(), Src.get(), BoundsOf(*Canvas), BoundsOf(*Canvas), C.SrcRect);
    RunCase(C, Dst.get(), Src.get());

    const TRect V = VisibleRect(C);
    for (int y = 0; y < C.DstHeight; ++y)
      for (int x = 0; x < C.DstWidth; ++x)
        ASSERT_EQ(Dst->GetPixel(x, y), Inside(V, x, y) ? Canvas->GetPixel(x - C.DstRect.Left, y - C.DstRect.Top)
                                                       : Before[x + y * C.DstWidth])
            << x << "," << y;
  }
}

// Pixels outside SrcRect are poisoned under AddressSanitizer (a read
// aborts the test); elsewhere they are noise, and the result must equal
// that of a source with other noise around the same SrcRect. (The same
// pixels at another position would not do: the rounding of the mappings
// depends on where SrcRect lies.)
class GuardedSource {
public:
  GuardedSource(TBitmap32& Bitmap, const TRect& Keep) : B(Bitmap) {
#if defined(TESRA_ADDRESS_SANITIZER)
    // The whole buffer is closed first and then the kept part of each row is opened, because the
    // guard columns lie between the rows of SrcRect in memory. The bitmap must not be resized
    // while the guard lives, or the region opened at the end would be another one.
    ASAN_POISON_MEMORY_REGION(B.Bits, Bytes());
    for (int y = Keep.Top; y < Keep.Bottom; ++y)
      ASAN_UNPOISON_MEMORY_REGION(B.PixelPtr(Keep.Left, y), sizeof(TColor32) * (Keep.Right - Keep.Left));
#else
    (void)Keep;
#endif
  }
  ~GuardedSource() {
#if defined(TESRA_ADDRESS_SANITIZER)
    // Opens all pixels again, including those that were never kept, so that the bitmap can be
    // read, guarded again at the next level or freed.
    ASAN_UNPOISON_MEMORY_REGION(B.Bits, Bytes());
#endif
  }
  GuardedSource(const GuardedSource&) = delete;
  GuardedSource& operator=(const GuardedSource&) = delete;

private:
  std::size_t Bytes() const { return sizeof(TColor32) * B.Width * B.Height; }
  TBitmap32& B;
};

TEST(StretchTransferProperties, NoSourcePixelOutsideSrcRectIsRead) {
  for (std::uint32_t Seed = 0; Seed < PropertyCases; ++Seed) {
    const TransferCase C = RandomCase(Seed);
    SCOPED_TRACE(C.Describe());
    Bitmap Src = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed + 3);
    Src->SetMasterAlpha(C.Master);
    Bitmap OtherNoise = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed + 5);
    OtherNoise->SetMasterAlpha(C.Master);
    for (int y = C.SrcRect.Top; y < C.SrcRect.Bottom; ++y)
      for (int x = C.SrcRect.Left; x < C.SrcRect.Right; ++x) OtherNoise->SetPixel(x, y, Src->GetPixel(x, y));
    // Reference and each Result start from the same pixels, since blending and the custom rule
    // read them. The two sources agree only inside SrcRect, so a read outside it brings in
    // different noise and is likely to change the result even where nothing is poisoned.
    Bitmap Reference = RandomBitmap(C.DstWidth, C.DstHeight, Seed + 4);
    Bitmap Dst = CopyOf(*Reference);
    RunCase(C, Reference.get(), OtherNoise.get());
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      Bitmap Result = CopyOf(*Dst);
      {
        GuardedSource Guard(*Src, C.SrcRect);
        RunCase(C, Result.get(), Src.get());
      }
      ASSERT_EQ(Pixels(*Result), Pixels(*Reference)) << "set " << int(Set);
    }
  }
}

// Each level against the plain routines, with both blend sets (the vector
// blends reproduce the rule of the set in force); a level the processor
// lacks is skipped, saying so.
class StretchLevels : public simdtest::LevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, StretchLevels, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(StretchLevels, VectorPathsEqualTheScalarOne) {
  for (bool Mmx : BlendSets()) {
    TBlendSetScope BlendScope(Mmx ? bkMmx : bkPlain);
    for (std::uint32_t Seed = 0; Seed < PropertyCases; ++Seed) {
      TransferCase C = RandomCase(Seed + 7000);
      // Wider rows than the other properties use, so that every vector loop
      // runs several full steps besides its tail.
      C.SrcRect.Right += static_cast<int>(Seed % 3) * 24;
      C.SrcWidth = C.SrcRect.Right + 2;
      C.DstRect.Right += static_cast<int>(Seed % 5) * 20;
      C.DstWidth += 60;
      SCOPED_TRACE(C.Describe() + (Mmx ? ", mmx set" : ", plain set"));
      Bitmap Src = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed + 5);
      Src->SetMasterAlpha(C.Master);
      Bitmap Dst = RandomBitmap(C.DstWidth, C.DstHeight, Seed + 6);
      Bitmap Scalar = CopyOf(*Dst);
      {
        SimdScope Scope(slScalar);
        RunCase(C, Scalar.get(), Src.get());
      }
      Bitmap Result = CopyOf(*Dst);
      RunCase(C, Result.get(), Src.get());
      ASSERT_EQ(Pixels(*Result), Pixels(*Scalar));
    }
  }
}

// The transfer into Dst at the level in force gives the pixels the plain
// routines give.
testing::AssertionResult TransferEqualsTheScalarOne(TBitmap32& Dst, const TRect& DstRect, const TRect& Clip,
                                                    TBitmap32& Src, const TRect& SrcRect, TStretchFilter Filter,
                                                    TDrawMode Mode) {
  Bitmap Scalar = CopyOf(Dst);
  {
    SimdScope Scope(slScalar);
    StretchTransfer(Scalar.get(), DstRect, Clip, &Src, SrcRect, Filter, Mode, NoCallBack);
  }
  StretchTransfer(&Dst, DstRect, Clip, &Src, SrcRect, Filter, Mode, NoCallBack);
  if (Pixels(Dst) == Pixels(*Scalar)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the pixels differ from the plain routines'";
}

// Reductions between 3:2 and 3:1 in width, where the 16-bit passes pair
// the records from the odd columns and take eight pixels a step on
// consecutive records: each level against the plain routines, for every
// kernel, both blend sets, opaque and blended, on random sizes, origins
// and clips (clips that start on odd and even columns and end anywhere).
TEST_P(StretchLevels, ReductionsNearTwoToOneEqualTheScalarOne) {
  std::mt19937 Rng(77);
  for (bool Mmx : BlendSets()) {
    TBlendSetScope BlendScope(Mmx ? bkMmx : bkPlain);
    for (int Case = 0; Case < 150; ++Case) {
      const int SrcW = 16 + static_cast<int>(Rng() % 200), SrcH = 2 + static_cast<int>(Rng() % 40);
      const int DstW = std::max(2, static_cast<int>(SrcW / (1.5 + (Rng() % 1000) / 666.0)));
      const int DstH = 1 + static_cast<int>(Rng() % 24);
      const TRect SrcRect = MakeRect(static_cast<int>(Rng() % 3), static_cast<int>(Rng() % 3), 0, 0);
      const TRect Src = MakeRect(SrcRect.Left, SrcRect.Top, SrcRect.Left + SrcW, SrcRect.Top + SrcH);
      const int OffX = static_cast<int>(Rng() % 5) - 2, OffY = static_cast<int>(Rng() % 3);
      const TRect DstRect = MakeRect(OffX, OffY, OffX + DstW, OffY + DstH);
      const TRect Clip = Case % 3 == 0 ? DstRect
                                       : MakeRect(OffX + static_cast<int>(Rng() % 7), OffY,
                                                  OffX + DstW - static_cast<int>(Rng() % 7), OffY + DstH);
      const TStretchFilter Filter = AllFilters[1 + Case % 4];
      const TDrawMode Mode = Case % 2 == 0 ? dmOpaque : dmBlend;
      SCOPED_TRACE(std::to_string(SrcW) + "x" + std::to_string(SrcH) + " -> " + std::to_string(DstW) + "x" +
                   std::to_string(DstH) + ", filter " + std::to_string(Filter) + (Mode == dmBlend ? ", blended" : "") +
                   (Mmx ? ", mmx set" : ", plain set"));
      Bitmap SrcBitmap = RandomBitmap(Src.Right + 2, Src.Bottom + 1, static_cast<std::uint32_t>(Case) + 40);
      SrcBitmap->SetMasterAlpha(Case % 4 == 1 ? 200 : 255);
      Bitmap Dst = RandomBitmap(DstW + 6, DstH + 4, static_cast<std::uint32_t>(Case) + 41);
      ASSERT_TRUE(TransferEqualsTheScalarOne(*Dst, DstRect, Clip, *SrcBitmap, Src, Filter, Mode));
    }
  }
}

// Linear reductions by two whose rows the AVX2 level resamples in one pass
// (widths a multiple of eight, the whole row in the clip) and their
// neighbours that it does not: each level against the plain routines, on
// sources whose channels reach 255 (the largest sums) and random ones.
TEST_P(StretchLevels, LinearReductionsByTwoEqualTheScalarOne) {
  std::mt19937 Rng(78);
  for (bool Mmx : BlendSets()) {
    TBlendSetScope BlendScope(Mmx ? bkMmx : bkPlain);
    for (int DstW = 6; DstW <= 100; DstW += 2) {
      const int DstH = 1 + static_cast<int>(Rng() % 12);
      const int SrcH = 2 * DstH + static_cast<int>(Rng() % 3);
      const TRect Src = MakeRect(DstW % 3, 1, DstW % 3 + 2 * DstW, 1 + SrcH);
      const TRect DstRect = MakeRect(1, 2, 1 + DstW, 2 + DstH);
      const TRect Clip = DstW % 10 == 0 ? MakeRect(2, 2, DstW, 2 + DstH) : DstRect;
      const TDrawMode Mode = DstW % 4 == 0 ? dmOpaque : dmBlend;
      SCOPED_TRACE(std::to_string(2 * DstW) + "x" + std::to_string(SrcH) + " -> " + std::to_string(DstW) + "x" +
                   std::to_string(DstH) + (Mode == dmBlend ? ", blended" : "") + (Mmx ? ", mmx set" : ", plain set"));
      Bitmap SrcBitmap = RandomBitmap(Src.Right + 1, Src.Bottom + 1, static_cast<std::uint32_t>(DstW) + 90);
      if (DstW % 6 == 0)
        for (int i = 0; i < SrcBitmap->Width * SrcBitmap->Height; ++i) SrcBitmap->Bits[i] |= 0xFFFFFF00u;
      Bitmap Dst = RandomBitmap(DstW + 4, DstH + 4, static_cast<std::uint32_t>(DstW) + 91);
      ASSERT_TRUE(TransferEqualsTheScalarOne(*Dst, DstRect, Clip, *SrcBitmap, Src, sfLinear, Mode));
    }
  }
}

// Within one bitmap every set takes the plain routines, whose reading order
// is the defined one.
TEST(StretchTransferProperties, StretchWithinOneBitmapIgnoresTheSet) {
  for (std::uint32_t Seed = 0; Seed < 100; ++Seed) {
    TransferCase C = RandomCase(Seed + 9000);
    // Source and destination are the same bitmap, so the destination bounds used by the case must
    // be those of the source. DstRect and SrcRect may overlap, and then the result depends on
    // which pixels are read before they are overwritten: a vector routine that loads several
    // pixels ahead would give other colours.
    C.DstWidth = C.SrcWidth;
    C.DstHeight = C.SrcHeight;
    SCOPED_TRACE(C.Describe());
    Bitmap Original = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed + 8);
    Original->SetMasterAlpha(C.Master);
    Bitmap Scalar = CopyOf(*Original);
    Scalar->SetMasterAlpha(C.Master);
    {
      SimdScope Scope(slScalar);
      RunCase(C, Scalar.get(), Scalar.get());
    }
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      Bitmap B = CopyOf(*Original);
      B->SetMasterAlpha(C.Master);
      RunCase(C, B.get(), B.get());
      ASSERT_EQ(Pixels(*B), Pixels(*Scalar)) << "set " << int(Set);
    }
  }
}

} // namespace
} // namespace tesra

// ---------------------------------------------------------------------------
// Stored results
// ---------------------------------------------------------------------------

namespace tesra {
namespace {

// FNV-1a over the words of a bitmap, chained.
std::uint64_t HashPixels(std::uint64_t H, const TBitmap32& B) {
  // Each word is mixed in before the multiplication, so two exchanged pixels change the result. H
  // comes in from the bitmap before, which makes the order of the bitmaps count as well.
  for (int i = 0; i < B.Width * B.Height; ++i) {
    H ^= B.Bits[i];
    H *= 0x100000001B3ull;
  }
  return H;
}

// Many random transfers, and the benchmark's 128-pixel stretches with every
// filter and mode, hashed together. The stored values were taken from the
// first version of every path; any change in a single pixel changes them, so
// a faster routine must keep the exact arithmetic of the one it replaces.
std::uint64_t HashOfManyTransfers() {
  std::uint64_t H = 0xCBF29CE484222325ull;
  for (std::uint32_t Seed = 0; Seed < 3000; ++Seed) {
    TransferCase C = RandomCase(Seed + 20000);
    if (Seed % 4 == 0) {
      // Rows wide enough for every vector loop's full steps.
      C.SrcRect.Right += 40;
      C.SrcWidth = C.SrcRect.Right + 1;
      C.DstRect.Right += static_cast<int>(Seed % 3) * 30;
      C.DstWidth += 70;
    }
    Bitmap Src = RandomBitmap(C.SrcWidth, C.SrcHeight, Seed);
    Src->SetMasterAlpha(C.Master);
    Bitmap Dst = RandomBitmap(C.DstWidth, C.DstHeight, Seed + 1);
    RunCase(C, Dst.get(), Src.get());
    // The whole destination is hashed, not only the visible part, so a stray write outside the
    // clip changes the value too. The cases and their order belong to the stored values: another
    // seed range, or one more case, gives a different hash for correct routines as well.
    H = HashPixels(H, *Dst);
  }
  Bitmap Src = RandomBitmap(128, 128, 77);
  // 128 is the size of the source and takes the 1:1 path. 256 and 64 are double and half of it,
  // and 200 and 100 are no whole multiple or fraction.
  for (const int Side : {256, 64, 128, 200, 100})
    for (const TStretchFilter Filter : AllFilters)
      for (const TDrawMode Mode : {dmOpaque, dmBlend, dmCustom})
        for (const std::uint32_t Master : {255u, 100u}) {
          Src->SetMasterAlpha(Master);
          // The destination is 3 rows higher than DstRect, which covers rows 1 to Side. Row 0 and
          // the last two rows lie inside the clip but outside DstRect and must keep their noise,
          // which is hashed along with the rest.
          Bitmap Dst = RandomBitmap(Side, Side + 3, Side);
          StretchTransfer(Dst.get(), MakeRect(0, 1, Side, Side + 1), MakeRect(0, 0, Side, Side + 3), Src.get(),
                          BoundsOf(*Src), Filter, Mode, Custom);
          H = HashPixels(H, *Dst);
        }
  return H;
}

TEST(StretchTransferStored, EveryLevelAndBlendSetGivesTheStoredPixels) {
  for (const bool UseMmx : BlendSets()) {
    TBlendSetScope Blend(UseMmx ? bkMmx : bkPlain);
    for (TSimdLevel Set : AvailableSets()) {
      SimdScope Scope(Set);
      EXPECT_EQ(HashOfManyTransfers(), UseMmx ? 0xE53E83FE3EAA8D62ull : 0xA28DA63049BABE5Full)
          << std::hex << "blend set " << (UseMmx ? "mmx" : "plain") << ", level " << int(Set);
    }
  }
}

} // namespace
} // namespace tesra
