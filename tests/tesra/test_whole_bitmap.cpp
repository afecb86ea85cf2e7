/*
 * Checks operations that touch a whole TBitmap32: reversing and swapping pixel rows, flipping,
 * making pixels opaque, assigning, streaming and comparing. The row routines and the flips run
 * once per level from the shared level list and are compared with results computed index by index.
 * The bitmap tests attach a notification log after the set-up and compare its string, in which C
 * stands for OnChange, so the order and number of events count as much as the pixels. Streaming
 * tests write a payload, rewind the stream by hand and read it back, then feed in broken payloads
 * to see which state the bitmap is left in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../support/BitmapSupport.h"
#include "tesra/Tesra.h"
#include "tesra/Tesra_DrawingEx.h"
#include "test_lines_support.h"
#include "test_simd_support.h"

namespace {

using namespace tesra;

// The engine is seeded by the caller and filled row by row, so a failing case repeats with the
// same pixels. The alpha byte is random as well, which lets a routine that drops or forces alpha
// show up.
void FillRandom(TBitmap32& B, unsigned Seed) {
  std::mt19937 rng(Seed);
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) B.SetPixel(x, y, static_cast<TColor32>(rng()));
}

using tesratest::Pixels;

using Notifications = linetest::NotificationLog;

// ---------------------------------------------------------------------------
// Pixel reversal: every set against the plain one
// ---------------------------------------------------------------------------

// Every count through several blocks of the widest set (two 512-bit
// vectors from each end) and every start alignment, with guard words on
// both sides that must stay.
constexpr int MaxRowCount = 140;

class PixelReversal : public simdtest::LevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, PixelReversal, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(PixelReversal, MirrorsLikeTheNaiveLoop) {
  std::mt19937 rng(3);
  constexpr std::uint32_t GuardWord = 0xDEADBEEF;
  // Both routines are fetched inside the test body, after the fixture has been constructed, rather
  // than once for the whole program.
  const TReverseColorsProc reverse = ReverseColorsRoutine();
  const TReverseCopyColorsProc reverseCopy = ReverseCopyColorsRoutine();
  // Count 0 is included: the source vector is then empty, its data() may be null, and both buffers
  // must keep their guard words throughout.
  for (int count = 0; count <= MaxRowCount; ++count)
    for (int offset = 0; offset < 8; ++offset) {
      SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
      // Sixteen spare words leave room for the largest offset: with offset 7 and count 140 the row
      // fills words 7 to 146 of 156, and nine guard words remain behind it.
      std::vector<std::uint32_t> source(count), buffer(count + 16, GuardWord), copy(count + 16, GuardWord);
      for (auto& v : source) v = static_cast<std::uint32_t>(rng());
      std::copy(source.begin(), source.end(), buffer.begin() + offset);
      reverse(buffer.data() + offset, count);
      reverseCopy(source.data(), copy.data() + offset, count);
      for (int i = 0; i < count + 16; ++i) {
        const bool in = i >= offset && i < offset + count;
        // Position i maps to the mirrored source index. With count 3 and offset 2, word 2 expects
        // source[2], word 3 source[1] and word 4 source[0]; words outside the row expect the
        // guard.
        const std::uint32_t want = in ? source[count - 1 - (i - offset)] : GuardWord;
        ASSERT_EQ(buffer[i], want) << "in place, word " << i;
        ASSERT_EQ(copy[i], want) << "copy, word " << i;
      }
    }
}

class RowSwap : public simdtest::LevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, RowSwap, simdtest::LevelValues(), simdtest::LevelParamName);

// Both rows of every count and alignment, guard words around each.
TEST_P(RowSwap, SwapsLikeTheNaiveLoop) {
  std::mt19937 rng(5);
  constexpr std::uint32_t GuardWord = 0xDEADBEEF;
  const TSwapColorsProc swap = SwapColorsRoutine();
  for (int count = 0; count <= MaxRowCount; ++count)
    for (int offset = 0; offset < 8; ++offset) {
      SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
      std::vector<std::uint32_t> a(count + 16, GuardWord), b(count + 16, GuardWord);
      for (int i = 0; i < count; ++i) {
        a[offset + i] = static_cast<std::uint32_t>(rng());
        // Row B starts at 7 - offset, so the two rows never share the same start: offset 0 pairs
        // with 7, offset 3 with 4. A routine that aligns for one row cannot count on the other
        // being aligned too.
        b[7 - offset + i] = static_cast<std::uint32_t>(rng());
      }
      // Copies taken before the swap, since afterwards neither row holds its own old contents to
      // compare with.
      const std::vector<std::uint32_t> a0 = a, b0 = b;
      swap(a.data() + offset, b.data() + 7 - offset, count);
      for (int i = 0; i < count + 16; ++i) {
        const bool inA = i >= offset && i < offset + count;
        const bool inB = i >= 7 - offset && i < 7 - offset + count;
        // Translates a position in A to the matching one in B. With offset 2, row B starts at 5,
        // so a[2] expects b0[2 - 2 + 7 - 2] = b0[5], and in the other direction b[5] expects
        // a0[2].
        ASSERT_EQ(a[i], inA ? b0[i - offset + 7 - offset] : GuardWord) << "row A, word " << i;
        ASSERT_EQ(b[i], inB ? a0[i - (7 - offset) + offset] : GuardWord) << "row B, word " << i;
      }
    }
}

// ---------------------------------------------------------------------------
// Flips
// ---------------------------------------------------------------------------

TEST(Flip, ExamplesAndInvolution) {
  TBitmap32 b;
  b.SetSize(3, 1);
  const TColor32 A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC;
  b.SetPixel(0, 0, A);
  b.SetPixel(1, 0, B);
  b.SetPixel(2, 0, C);
  b.FlipHorz();
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{C, B, A}));
  b.FlipHorz();
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{A, B, C}));

  // A single column, so the three pixels lie in three different rows and a vertical flip has to
  // move them.
  b.SetSize(1, 3);
  b.SetPixel(0, 0, A);
  b.SetPixel(0, 1, B);
  b.SetPixel(0, 2, C);
  b.FlipVert();
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{C, B, A}));
  // Passing the bitmap as its own destination must work like the in-place call; reading rows that
  // were already overwritten would break the order.
  b.FlipVert(&b);
  EXPECT_EQ(Pixels(b), (std::vector<TColor32>{A, B, C}));
}

// Odd and even sides around the block sizes of the vector sets (up to two
// 512-bit vectors from each end and the remainders), in place
// and into another bitmap, against the mirrored coordinates.
class FlipLevels : public simdtest::LevelTest {};
INSTANTIATE_TEST_SUITE_P(Levels, FlipLevels, simdtest::LevelValues(), simdtest::LevelParamName);

TEST_P(FlipLevels, EverySizeMirrorsEveryPixel) {
  // A step of 3 alternates odd and even widths, and the 34 widths from 1 to 100 leave every
  // remainder modulo 32. The heights are odd, so a vertical flip also has a middle row that must
  // stay where it is.
  for (int w = 1; w <= 100; w += 3)
    for (int h = 1; h <= 9; h += 2) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      TBitmap32 source, inPlace, into;
      source.SetSize(w, h);
      FillRandom(source, static_cast<unsigned>(w * 100 + h));
      inPlace.Assign(&source);
      inPlace.FlipHorz();
      // The destination starts out empty, so the flip has to size it first. The source stays
      // untouched and serves as the reference for both results.
      source.FlipHorz(&into);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(inPlace.GetPixel(x, y), source.GetPixel(w - 1 - x, y));
          ASSERT_EQ(into.GetPixel(x, y), source.GetPixel(w - 1 - x, y));
        }
      // The in-place copy is mirrored horizontally by now, so it is restored before the vertical
      // flip. The other destination needs no reset: it already has the right size and is
      // overwritten.
      inPlace.Assign(&source);
      inPlace.FlipVert();
      source.FlipVert(&into);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(inPlace.GetPixel(x, y), source.GetPixel(x, h - 1 - y));
          ASSERT_EQ(into.GetPixel(x, y), source.GetPixel(x, h - 1 - y));
        }
    }
}

TEST(Flip, IntoAnotherBitmapNotifiesOnlyIt) {
  TBitmap32 source, dst;
  source.SetSize(4, 3);
  FillRandom(source, 1);
  const std::vector<TColor32> before = Pixels(source);
  // A size other than the source's, so that the first flip must resize.
  dst.SetSize(2, 2);
  Notifications sourceLog(source), dstLog(dst);

  // FlipHorz brackets the resize: one OnChange.
  source.FlipHorz(&dst);
  EXPECT_EQ(dstLog.Log, "HRC");
  EXPECT_EQ(dst.Width, 4);
  EXPECT_EQ(dst.Height, 3);
  dstLog.Log.clear();
  source.FlipHorz(&dst);
  EXPECT_EQ(dstLog.Log, "C");

  // FlipVert does not: a Dst of another size hears OnChange twice.
  dst.SetSize(1, 1);
  dstLog.Log.clear();
  source.FlipVert(&dst);
  // The first C belongs to the resize and comes before the flipped pixels are complete; the second
  // follows them. A handler that reads the pixels must therefore expect to be called again.
  EXPECT_EQ(dstLog.Log, "HCRC");
  dstLog.Log.clear();
  source.FlipVert(&dst);
  EXPECT_EQ(dstLog.Log, "C");

  // The source is only read: it raises no event and keeps its pixels.
  EXPECT_EQ(sourceLog.Log, "");
  EXPECT_EQ(Pixels(source), before);
}

TEST(Flip, EmptyBitmapsChangeNothingAndStillNotify) {
  // Covers a bitmap with no size and those where one side alone is zero. Each of the three
  // in-place calls must still raise one OnChange, hence three C.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 4}, std::pair{4, 0}}) {
    TBitmap32 b;
    b.SetSize(w, h);
    Notifications log(b);
    b.FlipHorz();
    b.FlipVert();
    b.ResetAlpha();
    EXPECT_EQ(log.Log, "CCC");
    TBitmap32 dst;
    dst.SetSize(3, 3);
    b.FlipHorz(&dst);
    // The destination takes over both sides as they are, so a 0 x 4 source turns the 3 x 3
    // destination into 0 x 4 and not 0 x 0.
    EXPECT_EQ(dst.Width, w);
    EXPECT_EQ(dst.Height, h);
    EXPECT_TRUE(dst.IsEmpty());
  }
}

// ---------------------------------------------------------------------------
// ResetAlpha
// ---------------------------------------------------------------------------

// Pixel counts through the unrolled block and every tail length.
TEST(ResetAlpha, MakesEveryPixelOpaqueKeepingItsColor) {
  for (int n = 1; n <= 9; ++n) {
    TBitmap32 b;
    b.SetSize(n, 1);
    FillRandom(b, static_cast<unsigned>(n));
    // Forces a fully transparent pixel, so at least one alpha byte really has to change:
    // 0x00123456 must become 0xFF123456.
    b.SetPixel(0, 0, 0x00123456);
    const std::vector<TColor32> before = Pixels(b);
    Notifications log(b);
    b.ResetAlpha();
    for (int x = 0; x < n; ++x) EXPECT_EQ(b.GetPixel(x, 0), before[x] | 0xFF000000u) << n << ", " << x;
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF123456u);
    EXPECT_EQ(log.Log, "C");
  }
}

// ---------------------------------------------------------------------------
// Assign
// ---------------------------------------------------------------------------

TEST(Assign, FromNilEmptiesWithOneChange) {
  TBitmap32 b;
  b.SetSize(3, 3);
  Notifications log(b);
  b.Assign(nullptr);
  EXPECT_EQ(b.Width, 0);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(log.Log, "HRC");
  // The update count is back at zero, so the bracket that merged the events into one C was closed
  // again.
  EXPECT_EQ(b.UpdateCount, 0);
}

TEST(Assign, FromABitmapCopiesPixelsAndTheFourFieldsOnly) {
  TBitmap32 source, b;
  source.SetSize(5, 4);
  FillRandom(source, 9);
  source.SetDrawMode(dmBlend);
  source.SetMasterAlpha(77);
  source.SetOuterColor(0x11223344);
  source.SetStretchFilter(sfSpline);
  source.PenColor = 0xFF00FF00;
  source.PenPos = {3, 3};
  int pixelCombines = 0;
  source.OnPixelCombine = [&](TColor32, TColor32&, TColor32) { ++pixelCombines; };

  Notifications log(b);
  b.Assign(&source);
  EXPECT_EQ(log.Log, "HRC");
  EXPECT_EQ(Pixels(b), Pixels(source));
  EXPECT_EQ(b.DrawMode(), dmBlend);
  EXPECT_EQ(b.MasterAlpha(), 77u);
  EXPECT_EQ(b.OuterColor(), 0x11223344u);
  EXPECT_EQ(b.StretchFilter(), sfSpline);
  // The pen, its position and the combine handler are not among the copied fields: the target
  // keeps its own values although the source had others.
  EXPECT_EQ(b.PenColor, 0xFFFFFFFFu);
  EXPECT_EQ(b.PenPos, (TPoint{0, 0}));
  EXPECT_FALSE(b.OnPixelCombine);
  // The bitmap's own events stay its own.
  EXPECT_TRUE(b.OnChange);

  log.Log.clear();
  // Assigning a bitmap to itself must not empty it before copying. The lone C shows that no resize
  // took place.
  b.Assign(&b);
  EXPECT_EQ(log.Log, "C");
  EXPECT_EQ(Pixels(b), Pixels(source));
}

TEST(Assign, FromAnEmptyBitmapKeepsTheFields) {
  TBitmap32 empty, b;
  empty.SetDrawMode(dmCustom);
  b.SetSize(2, 2);
  b.SetMasterAlpha(10);
  b.SetStretchFilter(sfLinear);
  b.Assign(&empty);
  EXPECT_TRUE(b.IsEmpty());
  // The empty source had dmCustom, yet the target stays at dmOpaque: an empty source clears the
  // pixels but passes on none of its fields.
  EXPECT_EQ(b.DrawMode(), dmOpaque);
  EXPECT_EQ(b.MasterAlpha(), 10u);
  EXPECT_EQ(b.StretchFilter(), sfLinear);
}

TEST(Assign, FromAnUnknownClassFailsWithTheConversionErrorAndStillNotifies) {
  TBitmap32 b;
  TFont font;
  Notifications log(b);
  try {
    b.Assign(&font);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TFont to a TBitmap32");
  }
  // The failed conversion still closes the update bracket while the exception passes through, so
  // the change is reported and later updates are not held back.
  EXPECT_EQ(log.Log, "C");
  EXPECT_EQ(b.UpdateCount, 0);
}

// ---------------------------------------------------------------------------
// Streaming
// ---------------------------------------------------------------------------

TEST(Streaming, WriteDataWritesSizeThenPixelsLittleEndian) {
  TBitmap32 b;
  b.SetSize(2, 1);
  b.SetPixel(0, 0, 0x80112233);
  b.SetPixel(1, 0, 0xFF445566);
  TMemoryStream s;
  b.WriteData(s);
  // Width 2 and height 1 as four-byte values, lowest byte first, then the pixels in the same byte
  // order: 0x80112233 becomes 33 22 11 80.
  const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 1, 0, 0, 0, 0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF};
  EXPECT_EQ(s.Data, expected);

  TBitmap32 back;
  // Writing left the position at the end, so reading needs a rewind first.
  s.Position = 0;
  Notifications log(back);
  back.ReadData(s);
  EXPECT_TRUE(back.EqualTo(b));
  EXPECT_EQ(log.Log, "HCRC");
  // An 8-byte header plus two pixels of 4 bytes: the read stops exactly at the end of its payload.
  EXPECT_EQ(s.Position, 16u);
}

TEST(Streaming, RoundTripAndEmptyBitmaps) {
  TBitmap32 b, back;
  b.SetSize(7, 5);
  FillRandom(b, 4);
  TMemoryStream s;
  b.WriteData(s);
  EXPECT_EQ(s.Data.size(), 8u + 7 * 5 * 4);
  s.Position = 0;
  back.ReadData(s);
  EXPECT_TRUE(back.EqualTo(b));

  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5, 0}}) {
    TBitmap32 empty;
    empty.SetSize(w, h);
    TMemoryStream e;
    empty.WriteData(e);
    EXPECT_EQ(e.Data.size(), 8u);
    e.Position = 0;
    // The target still holds an image from the previous read, so reading a bare header must also
    // release the old pixels.
    back.ReadData(e);
    EXPECT_EQ(back.Width, w);
    EXPECT_EQ(back.Height, h);
    EXPECT_TRUE(back.IsEmpty());
  }
}

// A stream that cannot tell how much it holds.
class TUnsizedStream : public TStream {
public:
  explicit TUnsizedStream(std::vector<std::uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
  std::size_t Read(void* Buffer, std::size_t Count) override {
    // Returns fewer bytes than asked for near the end and 0 once exhausted. The position never
    // passes the size, so the unsigned subtraction cannot wrap.
    const std::size_t n = std::min(Count, FBytes.size() - FPosition);
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0) std::memcpy(Buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  // Public so that the test can check how far the reader got.
  std::size_t FPosition = 0;

private:
  std::vector<std::uint8_t> FBytes;
};

// Builds a header followed by filler bytes. The number of pixel bytes is independent of W and H,
// so a header can promise more than follows.
std::vector<std::uint8_t> Payload(std::int32_t W, std::int32_t H, std::size_t PixelBytes) {
  std::vector<std::uint8_t> p(8 + PixelBytes, 0x5A);
  std::memcpy(p.data(), &W, 4);
  std::memcpy(p.data() + 4, &H, 4);
  return p;
}

// Each malformed payload raises a read error, leaves a valid bitmap, fires
// OnChange, and reads no byte beyond those the stream holds.
TEST(Streaming, MalformedPayloadsFailCleanly) {
  struct Malformed {
    const char* What;
    std::vector<std::uint8_t> Bytes;
  };
  const Malformed cases[] = {
      {"no header", {}},
      {"half a header", {3, 0, 0, 0, 1, 0}},
      {"fewer pixels than the header claims", Payload(100, 100, 10)},
      {"one byte short", Payload(3, 2, 3 * 2 * 4 - 1)},
      {"a header claiming 2^62 bytes", Payload(0x7FFFFFFF, 0x7FFFFFFF, 0)},
  };
  for (const Malformed& c : cases) {
    for (bool sized : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.What << (sized ? ", sized stream" : ", unsized stream"));
      TBitmap32 b;
      b.SetSize(2, 2);
      FillRandom(b, 5);
      int changes = 0;
      b.OnChange = [&](TObject*) { ++changes; };
      TMemoryStream memory;
      memory.Data = c.Bytes;
      TUnsizedStream unsized(c.Bytes);
      // Both kinds of stream hold the same bytes. The cast gives the two branches the common base
      // type, so that the reference binds to the chosen object and not to a copy.
      TStream& s = sized ? static_cast<TStream&>(memory) : unsized;
      bool failed = false;
      try {
        b.ReadData(s);
      } catch (const EReadError& e) {
        failed = true;
        EXPECT_STREQ(e.what(), "Stream read error");
      } catch (const Exception& e) {
        // Only the unsized stream reaches the allocation, which refuses.
        failed = true;
        EXPECT_FALSE(sized);
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
      }
      EXPECT_TRUE(failed);
      // The number of events depends on how far the read got before failing, so just the minimum
      // is fixed.
      EXPECT_GE(changes, 1);
      // A valid bitmap: storage exactly when both sides are positive.
      EXPECT_EQ(b.Bits != nullptr, b.Width > 0 && b.Height > 0);
      // Without a full header the old 2 x 2 size stays. Once the header has been read the old
      // image is given up, and a failure leaves the bitmap empty rather than partly filled.
      if (c.Bytes.size() < 8) {
        EXPECT_EQ(b.Width, 2);
      } else {
        EXPECT_TRUE(b.IsEmpty());
      }
      EXPECT_LE(sized ? memory.Position : unsized.FPosition, c.Bytes.size());
    }
  }
}

TEST(Streaming, NegativeSizesBecomeZero) {
  TBitmap32 b;
  TMemoryStream s;
  s.Data = Payload(-3, 10, 4);
  b.ReadData(s);
  EXPECT_EQ(b.Width, 0);
  EXPECT_EQ(b.Height, 10);
  EXPECT_TRUE(b.IsEmpty());
  // No pixels follow a zero width: the rest stays unread.
  EXPECT_EQ(s.Position, 8u);
}

// ---------------------------------------------------------------------------
// EqualTo and the "Data" property
// ---------------------------------------------------------------------------

class TDerivedBitmap32 : public TBitmap32 {
public:
  // Changes nothing but the class name, so a comparison with an identical image can fail on the
  // class alone.
  const char* ClassName() const override { return "TDerivedBitmap32"; }
};

TEST(EqualTo, ComparesClassSizeAndEveryByte) {
  TBitmap32 a, b, emptyA, emptyB;
  a.SetSize(3, 2);
  FillRandom(a, 8);
  b.Assign(&a);
  EXPECT_TRUE(a.EqualTo(b));
  // Flips the lowest alpha bit of the last pixel, the smallest difference at the far end of the
  // data.
  b.SetPixel(2, 1, b.GetPixel(2, 1) ^ 0x01000000u);
  EXPECT_FALSE(a.EqualTo(b));
  b.SetSize(2, 3);
  // 3 x 2 and 2 x 3 both hold six pixels, so the 24 bytes are identical and the sizes alone must
  // make the bitmaps unequal.
  std::memcpy(b.Bits, a.Bits, 6 * 4);
  EXPECT_FALSE(a.EqualTo(b));

  TDerivedBitmap32 derived;
  derived.Assign(&a);
  EXPECT_FALSE(a.EqualTo(derived));

  emptyB.SetSize(0, 5);
  // Two empty bitmaps count as equal even though one is 0 x 0 and the other 0 x 5.
  EXPECT_TRUE(emptyA.EqualTo(emptyB));
  EXPECT_FALSE(emptyA.EqualTo(a));
  EXPECT_FALSE(a.EqualTo(emptyA));
}

// Collects what DefineProperties declares.
class TRecordingFiler : public TFiler {
public:
  // Stores the callbacks without running them, so the test decides when to read or write. They are
  // called after DefineProperties has returned, while the bitmap they came from still exists. A
  // second declaration would replace the first.
  void DefineBinaryProperty(const std::string& Name, std::function<void(TStream&)> ReadData,
                            std::function<void(TStream&)> WriteData, bool HasData) override {
    this->Name = Name;
    Reader = std::move(ReadData);
    Writer = std::move(WriteData);
    this->HasData = HasData;
  }
  std::string Name;
  std::function<void(TStream&)> Reader, Writer;
  bool HasData = false;
};

TEST(DataProperty, IsWrittenWhenItDiffersFromTheAncestorOrHoldsAnImage) {
  TBitmap32 b, same, other, empty;
  b.SetSize(2, 2);
  FillRandom(b, 2);
  same.Assign(&b);
  other.SetSize(2, 2);
  TFont notABitmap;

  struct Rule {
    const char* What;
    const TBitmap32* Bitmap;
    TPersistent* Ancestor;
    bool Written;
  };
  const Rule rules[] = {
      {"empty, no ancestor", &empty, nullptr, false},
      {"image, no ancestor", &b, nullptr, true},
      {"ancestor equal", &b, &same, false},
      {"ancestor different", &b, &other, true},
      {"ancestor not a bitmap", &b, &notABitmap, true},
      {"empty, ancestor empty", &empty, &empty, false},
  };
  // An equal ancestor suppresses the data, while a different one or one of another class does not.
  // Without an ancestor, the presence of an image decides.
  for (const Rule& r : rules) EXPECT_EQ(r.Bitmap->ShouldWriteData(r.Ancestor), r.Written) << r.What;

  // DefineProperties hands the same rule and the two payload routines over.
  TRecordingFiler filer;
  filer.Ancestor = &other;
  TPersistentAccess::DefineProperties(b, filer);
  EXPECT_EQ(filer.Name, "Data");
  EXPECT_TRUE(filer.HasData);
  TMemoryStream s;
  filer.Writer(s);
  s.Position = 0;
  TRecordingFiler otherFiler;
  TPersistentAccess::DefineProperties(other, otherFiler);
  // Reads the payload of b into the other bitmap through its own callback, which proves that
  // writer and reader fit together. From here on it no longer differs from b.
  otherFiler.Reader(s);
  EXPECT_TRUE(other.EqualTo(b));

  TRecordingFiler emptyFiler;
  TPersistentAccess::DefineProperties(empty, emptyFiler);
  EXPECT_FALSE(emptyFiler.HasData);
}

} // namespace
