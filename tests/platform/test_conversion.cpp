/*
 * Checks what happens to pixels, alpha and size when a TBitmap32 is exchanged with bitmaps,
 * pictures, the clipboard and device contexts. Most tests fill a source with seeded random pixels,
 * pass it through Assign or DrawTo and compare the result pixel by pixel. Between 32-bit bitmaps
 * the four bytes must survive unchanged, whereas pixels from other formats, other graphics or the
 * clipboard arrive opaque. Where a notification log is used, it is attached to the target before
 * the Assign it observes. Tests that draw through a canvas handle call Release before they read
 * the image.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstring>
#include <random>
#include <string>

#include "platform/Bitmap32Conversion.h"
#include "platform/Graphics.h"
#include "tests/tesra/test_lines_support.h"

namespace {

using namespace platform;
using tesra::EConvertError;
using tesra::TBitmap32;
using tesra::TColor32;

// The engine yields the same sequence for the same seed, so a failure repeats. Or forces bits on:
// 0xFF000000 makes every pixel opaque, while the default leaves alpha random.
void FillRandom(TBitmap32& B, unsigned Seed, TColor32 Or = 0) {
  std::mt19937 rng(Seed);
  for (int y = 0; y < B.Height; ++y)
    for (int x = 0; x < B.Width; ++x) B.SetPixel(x, y, static_cast<TColor32>(rng()) | Or);
}

// The four bytes of pixel (X, Y) of a 32-bit platform image.
TColor32 RawPixel(const QImage& Image, int X, int Y) {
  TColor32 v;
  // Copies the stored bytes, since QImage::pixel converts premultiplied pixels and would hide a
  // changed byte.
  std::memcpy(&v, Image.constScanLine(Y) + 4 * X, 4);
  return v;
}

using Notifications = linetest::NotificationLog;

// ---------------------------------------------------------------------------
// The shared view
// ---------------------------------------------------------------------------

TEST(ImageView, SharesTheBitmapsPixelsWithoutACopy) {
  TBitmap32 b;
  b.SetSize(3, 2);
  FillRandom(b, 1);
  QImage view = ImageView(b);
  ASSERT_FALSE(view.isNull());
  // constBits is used because bits() may detach the image and hand back a copy. Equal addresses
  // mean that the view depends on the bitmap's storage and must not be used after that is freed.
  EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(b.Bits));
  EXPECT_EQ(view.format(), QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(view.pixel(x, y), b.GetPixel(x, y));
  // Writes through the view land in the bitmap.
  view.setPixel(1, 1, 0x12345678u);
  // Had the view detached on writing, the bitmap would still hold its random pixel here.
  EXPECT_EQ(b.GetPixel(1, 1), 0x12345678u);

  // Selects the call for a const bitmap, which must share the storage as well.
  const TBitmap32& constant = b;
  EXPECT_EQ(ImageView(constant).constBits(), reinterpret_cast<const uchar*>(b.Bits));

  TBitmap32 empty;
  EXPECT_TRUE(ImageView(empty).isNull());
}

// ---------------------------------------------------------------------------
// From the platform's classes
// ---------------------------------------------------------------------------

// A 32-bit platform bitmap hands over its four bytes as they are, alpha
// included (also bytes that are not valid premultiplied colours); any other
// format comes out opaque with its colour kept.
TEST(AssignFromPlatform, A32BitBitmapKeepsItsAlphaOthersBecomeOpaque) {
  struct Format {
    TPixelFormat Value;
    bool KeepsAlpha;
  };
  for (const Format& f : {Format{pf32bit, true}, Format{pf24bit, false}, Format{pfDevice, false}}) {
    SCOPED_TRACE(static_cast<int>(f.Value));
    TBitmap source;
    source.SetPixelFormat(f.Value);
    source.SetWidth(4);
    source.SetHeight(3);
    std::mt19937 rng(2);
    std::vector<TColor32> written;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const TColor32 c = static_cast<TColor32>(rng());
        written.push_back(c);
        if (f.KeepsAlpha) {
          // Writes the raw bytes because a canvas colour has no alpha. The other branch swaps red
          // and blue instead: 0xAA112233 becomes 0x00332211.
          std::memcpy(source.Image().scanLine(y) + 4 * x, &c, 4);
        } else {
          // The platform's colour is 0x00BBGGRR.
          source.Canvas()->SetPixel(x, y, static_cast<TColor>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
        }
      }

    TBitmap32 b;
    Notifications log(b);
    b.Assign(&source);
    // One Assign reports the three notifications once each and in this order, however many pixels
    // it copies.
    EXPECT_EQ(log.Log, "HRC");
    ASSERT_EQ(b.Width, 4);
    ASSERT_EQ(b.Height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // The pixels were stored row by row, four to a row, so (1, 2) is entry 9.
        const TColor32 c = written[static_cast<std::size_t>(y * 4 + x)];
        EXPECT_EQ(b.GetPixel(x, y), f.KeepsAlpha ? c : (c | 0xFF000000u)) << x << ", " << y;
      }
  }
}

TEST(AssignFromPlatform, AnEmptyBitmapEmptiesTheCopy) {
  TBitmap source;
  // Only the width is set, so the source is 5 by 0. The target takes over that size and does not
  // keep its old 2 by 2 pixels.
  source.SetWidth(5);
  TBitmap32 b;
  b.SetSize(2, 2);
  b.Assign(&source);
  EXPECT_EQ(b.Width, 5);
  EXPECT_EQ(b.Height, 0);
  EXPECT_TRUE(b.IsEmpty());
}

// A graphic that is not a bitmap draws itself: here a solid colour.
class TSolidGraphic : public TGraphic {
public:
  int Width() const override { return 4; }
  int Height() const override { return 3; }
  void Draw(TCanvas& Canvas, const TRect& Rect) const override {
    // Right and Bottom are exclusive, so the differences are the width and height QRect expects.
    // The colour's alpha is 0x30, so the painted result is not opaque by itself.
    Canvas.Painter().fillRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top),
                              QColor(0x20, 0x40, 0x80, 0x30));
  }
  const char* ClassName() const override { return "TSolidGraphic"; }
};

TEST(AssignFromPlatform, APictureOfABitmapOrOfAnotherGraphic) {
  TBitmap32 original, b;
  original.SetSize(5, 4);
  FillRandom(original, 3);
  TPicture picture;
  picture.Assign(&original);
  // The picture turns the TBitmap32 into a TBitmap of its own; the exact match below shows that
  // alpha survives both steps.
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  b.Assign(&picture);
  EXPECT_TRUE(b.EqualTo(original));

  TPicture drawn;
  drawn.SetGraphic(std::make_unique<TSolidGraphic>());
  Notifications log(b);
  b.Assign(&drawn);
  EXPECT_EQ(log.Log, "HRC");
  ASSERT_EQ(b.Width, 4);
  ASSERT_EQ(b.Height, 3);
  // Drawn over the zero-filled new storage, then made opaque; the colour
  // arrives as the graphic painted it over transparent black.
  const TColor32 first = b.GetPixel(0, 0);
  EXPECT_EQ(first >> 24, 0xFFu);
  // The exact colour is left open; it only has to be something other than black and the same in
  // every pixel.
  EXPECT_NE(first & 0x00FFFFFFu, 0u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), first);
}

// ---------------------------------------------------------------------------
// Into the platform's classes
// ---------------------------------------------------------------------------

TEST(AssignToPlatform, ABitmapBecomesA32BitDeviceIndependentCopy) {
  TBitmap32 b;
  b.SetSize(6, 5);
  FillRandom(b, 4);
  // A premultiplied colour with alpha 0x10 could have no channel above 0x10, yet red is 0xFF here,
  // so any conversion on the way would change it.
  b.SetPixel(0, 0, 0x10FF8040); // colour above its alpha: still kept as it is
  TBitmap target;
  // The target starts with another format, handle type and size, so each check below passes only
  // if Assign replaced that property.
  target.SetPixelFormat(pf24bit);
  target.SetHandleType(bmDDB);
  target.SetWidth(2);
  target.SetHeight(9);
  target.Assign(&b);
  EXPECT_EQ(target.PixelFormat(), pf32bit);
  EXPECT_EQ(target.HandleType(), bmDIB);
  ASSERT_EQ(target.Width(), 6);
  ASSERT_EQ(target.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(RawPixel(target.Image(), x, y), b.GetPixel(x, y)) << x << ", " << y;

  TBitmap32 back;
  back.Assign(&target);
  EXPECT_TRUE(back.EqualTo(b));
}

TEST(AssignToPlatform, APictureTakesABitmap) {
  TBitmap32 b;
  b.SetSize(3, 3);
  FillRandom(b, 5);
  TPicture picture;
  // The picture starts with a graphic that is not a bitmap, so Assign has to replace it and cannot
  // just copy into it.
  picture.SetGraphic(std::make_unique<TSolidGraphic>());
  picture.Assign(&b);
  auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(RawPixel(bitmap->Image(), x, y), b.GetPixel(x, y));
}

// ---------------------------------------------------------------------------
// Drawing onto a device context
// ---------------------------------------------------------------------------

TEST(DrawTo, CopiesTheImageOneToOneAtThePosition) {
  TBitmap32 b;
  b.SetSize(2, 2);
  FillRandom(b, 6);
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetWidth(6);
  target.SetHeight(5);
  for (int y = 0; y < 5; ++y) {
    // An alpha of 0x11 makes a write to the fourth byte outside the drawn area visible too.
    const TColor32 fill = 0x11223344;
    for (int x = 0; x < 6; ++x) std::memcpy(target.Image().scanLine(y) + 4 * x, &fill, 4);
  }
  DrawTo(b, target.Canvas()->Handle(), 3, 1);
  target.Canvas()->Release();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // The 2 by 2 image at (3, 1) covers columns 3 to 4 and rows 1 to 2. Its alphas are random,
      // so blending would not give these exact bytes.
      const bool covered = x >= 3 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(RawPixel(target.Image(), x, y), covered ? b.GetPixel(x - 3, y - 1) : 0x11223344u) << x << ", " << y;
    }

  TBitmap32 empty;
  // An empty bitmap draws nothing, and the target's corner keeps its fill.
  DrawTo(empty, target.Canvas()->Handle(), 0, 0);
  target.Canvas()->Release();
  EXPECT_EQ(RawPixel(target.Image(), 0, 0), 0x11223344u);
}

// On a target without alpha the colour bytes are copied and the alpha dropped.
TEST(DrawTo, OntoA24BitTargetKeepsTheColourBytes) {
  TBitmap32 b;
  b.SetSize(3, 1);
  b.SetPixel(0, 0, 0xFF102030);
  b.SetPixel(1, 0, 0x80102030);
  b.SetPixel(2, 0, 0x00405060);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetWidth(3);
  target.SetHeight(1);
  // The three alphas are 0xFF, 0x80 and 0x00. With blending the last pixel would leave no trace;
  // as a copy it must arrive as 0x405060.
  DrawTo(b, target.Canvas()->Handle(), 0, 0);
  target.Canvas()->Release();
  for (int x = 0; x < 3; ++x) EXPECT_EQ(target.Image().pixel(x, 0) & 0x00FFFFFFu, b.GetPixel(x, 0) & 0x00FFFFFFu) << x;
}

// ---------------------------------------------------------------------------
// The clipboard
// ---------------------------------------------------------------------------

class ClipboardTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // Qt allows one application object per process, so one already made by main is used. Otherwise
    // a static one lives until the program ends, and its arguments are static because Qt keeps
    // referring to them.
    if (QGuiApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "platform_tests";
      static char* argv[] = {name, nullptr};
      static QGuiApplication application(argc, argv);
    }
  }
};

TEST_F(ClipboardTest, ABitmapRoundTripsOpaque) {
  TBitmap32 b, back;
  b.SetSize(4, 3);
  // The alpha is forced to 0xFF so that the round trip can be compared exactly.
  FillRandom(b, 7, 0xFF000000u);
  Clipboard().Assign(&b);
  Notifications log(back);
  back.Assign(&Clipboard());
  EXPECT_EQ(log.Log, "HRC");
  EXPECT_TRUE(back.EqualTo(b));

  // What comes from the clipboard is always opaque.
  b.SetPixel(1, 1, 0x40202020);
  Clipboard().Assign(&b);
  back.Assign(&Clipboard());
  ASSERT_EQ(back.Width, 4);
  // Only the alpha is checked: 0x40 went in and 0xFF must come out. The colour is left open.
  EXPECT_EQ(back.GetPixel(1, 1) >> 24, 0xFFu);
}

// ---------------------------------------------------------------------------
// Unsupported classes
// ---------------------------------------------------------------------------

TEST(Conversion, UnsupportedClassesRaiseTheConversionErrorWithBothNames) {
  TBitmap32 b;
  b.SetSize(2, 2);
  TBitmap bitmap;
  tesra::TFont font;
  QImage image(2, 2, QImage::Format_ARGB32);
  TCanvas canvas(&image);
  struct Case {
    const char* Expected;
    std::function<void()> Convert;
  };
  // The first three cases fail through the target's Assign, the last through the source's
  // AssignTo. The lambdas hold references, so they must run while the objects above still exist.
  const Case cases[] = {
      {"Cannot assign a TFont to a TBitmap32", [&] { b.Assign(&font); }},
      {"Cannot assign a TCanvas to a TBitmap32", [&] { b.Assign(&canvas); }},
      {"Cannot assign a TFont to a TBitmap", [&] { bitmap.Assign(&font); }},
      {"Cannot assign a TBitmap32 to a TFont", [&] { tesra::TPersistentAccess::AssignTo(b, &font); }},
  };
  for (const Case& c : cases) {
    try {
      c.Convert();
      // Records a failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "no exception for " << c.Expected;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Expected);
    }
  }
  // The failed Assign left the bitmap's bracket closed.
  EXPECT_EQ(b.UpdateCount, 0);
}

} // namespace
