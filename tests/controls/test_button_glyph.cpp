// The state images of the glyph buttons and the shared lists that hold
// them. Expected pictures are built here, pixel by pixel, from the rules
// the images follow, and compared with what the lists hold and draw.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ButtonGlyph.h"
#include "tests/platform/FixedPalette.h"

namespace {

using namespace controls;
using platform::clBtnFace;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clDefault;
using platform::COLORREF;
using platform::ColorToRGB;
using platform::PixelToRGB;
using platform::RGBToPixel;

constexpr COLORREF Red = 0x0000FF, White = 0xFFFFFF, Silver = 0xC0C0C0, Grey = 0x808080, Black = 0, Navy = 0x800000,
                   Olive = 0x008080, Teal = 0x996633;

// Colours a test glyph is drawn from: the ones the disabled pictures treat
// specially and some that they must keep.
constexpr COLORREF Colours[] = {Red, White, Silver, Grey, Black, Navy, Olive, Teal};

// A strip of Cells cells of W x H; each cell its own pattern of the colours,
// the bottom-left pixel of the strip Red.
std::unique_ptr<TBitmap> MakeGlyph(int W, int H, int Cells, COLORREF BottomLeft = Red) {
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetWidth(W * Cells);
  glyph->SetHeight(H);
  QImage& image = glyph->Image();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W * Cells; ++x) image.setPixel(x, y, RGBToPixel(Colours[(3 * x + 5 * y + x / W) % 8]));
  image.setPixel(0, H - 1, RGBToPixel(BottomLeft));
  return glyph;
}

// A bitmap of the mask colours: white (transparent) where Transparent says.
std::unique_ptr<TBitmap> MakeMask(int W, int H, const std::function<bool(int, int)>& Transparent) {
  auto mask = std::make_unique<TBitmap>();
  mask->SetWidth(W);
  mask->SetHeight(H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) mask->Image().setPixel(x, y, RGBToPixel(Transparent(x, y) ? White : Black));
  return mask;
}

COLORREF At(const QImage& Image, int X, int Y) { return PixelToRGB(Image.pixel(X, Y)); }

struct Picture {
  QImage Image;
  TMonoBitmap Mask;
};

// The derived disabled picture: the face colour everywhere, the shape in the
// highlight colour one pixel down and right, the shape in the shadow colour
// on top; transparent wherever the face colour is left.
Picture Embossed(const QImage& Cell, const std::function<bool(int, int)>& Background) {
  const int W = Cell.width(), H = Cell.height();
  Picture p{QImage(W + 1, H + 1, QImage::Format_RGB32), TMonoBitmap(W + 1, H + 1)};
  p.Image.fill(RGBToPixel(ColorToRGB(clBtnFace)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!Background(x, y)) p.Image.setPixel(x + 1, y + 1, RGBToPixel(ColorToRGB(clBtnHighlight)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!Background(x, y)) p.Image.setPixel(x, y, RGBToPixel(ColorToRGB(clBtnShadow)));
  for (int y = 0; y <= H; ++y)
    for (int x = 0; x <= W; ++x) p.Mask.SetBit(x, y, At(p.Image, x, y) == ColorToRGB(clBtnFace));
  return p;
}

// What the shared list holds for a state.
Picture Held(TButtonGlyph& Glyph, TXBtnState State) {
  const TStateImage s = Glyph.PrepareStateImage(State);
  EXPECT_NE(s.Slot, -1);
  if (s.Slot == -1) return {};
  TGlyphList* list = Glyph.StateList(s.List);
  return {list->GetImage(s.Slot), list->GetMask(s.Slot)};
}

QImage CellOf(TBitmap& Glyph, int Cell, int W, int H) {
  return Glyph.Image().copy(Cell * W, 0, W, H).convertToFormat(QImage::Format_RGB32);
}

void ExpectSame(const Picture& Actual, const Picture& Expected) {
  ASSERT_EQ(Actual.Image.size(), Expected.Image.size());
  for (int y = 0; y < Expected.Image.height(); ++y)
    for (int x = 0; x < Expected.Image.width(); ++x) {
      EXPECT_EQ(At(Actual.Image, x, y), At(Expected.Image, x, y)) << x << "," << y;
      EXPECT_EQ(Actual.Mask.Bit(x, y), Expected.Mask.Bit(x, y)) << x << "," << y;
    }
}

class ButtonGlyph : public ::testing::Test {
protected:
  // Face, shadow and highlight apart from the white, grey and silver the
  // pictures treat specially, so every colour mapping shows.
  testsupport::TPinnedPalette Palette;
  void TearDown() override { EXPECT_EQ(GlyphCache, nullptr) << "a list outlived its buttons"; }
};

// ---------------------------------------------------------------------------
// Picture source
// ---------------------------------------------------------------------------

TEST_F(ButtonGlyph, NumGlyphsFollowsTheGlyphsShape) {
  struct Case {
    int W, H, N;
  } cases[] = {{16, 16, 1}, {48, 16, 3}, {80, 16, 5}, {96, 16, 1}, {40, 16, 1}, {0, 16, 1}, {16, 0, 1}, {32, 16, 2}};
  for (const Case& c : cases) {
    TButtonGlyph glyph;
    TBitmap b;
    b.SetWidth(c.W);
    b.SetHeight(c.H);
    glyph.SetGlyph(&b);
    EXPECT_EQ(glyph.NumGlyphs(), c.N) << c.W << "x" << c.H;
  }
}

TEST_F(ButtonGlyph, NumGlyphsOutOfRangeOrWithImagesIsOne) {
  TButtonGlyph glyph;
  int notices = 0;
  glyph.OnGlyphChange = [&](TObject* Sender) { notices += Sender == &glyph; };
  const struct { int Value, N; } cases[] = {{0, 1}, {9, 1}, {-1, 1}, {5, 5}, {3, 3}};
  for (const auto& c : cases) {
    glyph.SetNumGlyphs(c.Value);
    EXPECT_EQ(glyph.NumGlyphs(), c.N) << c.Value;
  }
  EXPECT_EQ(notices, 5);
  platform::TImageList images(8, 8);
  glyph.SetImages(&images);
  EXPECT_EQ(glyph.NumGlyphs(), 1);
  glyph.SetNumGlyphs(3);
  EXPECT_EQ(glyph.NumGlyphs(), 1);
  glyph.SetImages(nullptr);
}

TEST_F(ButtonGlyph, TransparentColourIsTheBottomLeftPixel) {
  TButtonGlyph glyph;
  auto b = MakeGlyph(16, 16, 1, Teal);
  glyph.SetGlyph(b.get());
  EXPECT_EQ(glyph.TransparentColor(), static_cast<TColor>(Teal));
  // Drawn into directly: the owner reports the change.
  glyph.Glyph().Image().setPixel(0, 15, RGBToPixel(Olive));
  glyph.GlyphChanged(&glyph.Glyph());
  EXPECT_EQ(glyph.TransparentColor(), static_cast<TColor>(Olive));
}

// ---------------------------------------------------------------------------
// State images
// ---------------------------------------------------------------------------

TEST_F(ButtonGlyph, OneCellWithoutMask) {
  TButtonGlyph glyph;
  auto b = MakeGlyph(16, 16, 1);
  glyph.SetGlyph(b.get());
  const QImage cell = CellOf(*b, 0, 16, 16);
  // Every enabled state shows cell 0, transparent where it is red.
  Picture up{cell, TMonoBitmap::FromImage(cell, Red)};
  for (TXBtnState s : {xsNormal, xsPressed, xsLatched, xsHot}) {
    SCOPED_TRACE(s);
    ExpectSame(Held(glyph, s), up);
    EXPECT_EQ(glyph.PrepareStateImage(s).Slot, glyph.PrepareStateImage(xsNormal).Slot);
  }
  // Disabled: 17 x 17, the non-white, non-silver, non-red pixels embossed.
  ExpectSame(Held(glyph, xsDisabled), Embossed(cell, [&](int x, int y) {
               const COLORREF p = At(cell, x, y);
               return p == White || p == Silver || p == Red;
             }));
  EXPECT_EQ(glyph.PrepareStateImage(xsDisabled).List, 0);
  EXPECT_EQ(glyph.StateList(0)->Width(), 17);
  EXPECT_EQ(glyph.StateList(1)->Width(), 16);
}

TEST_F(ButtonGlyph, ThreeCellsOwnDisabledCell) {
  TButtonGlyph glyph;
  auto b = MakeGlyph(16, 16, 3);
  glyph.SetGlyph(b.get());
  ASSERT_EQ(glyph.NumGlyphs(), 3);
  // The fixed palette keeps the mapped colours apart from the ones they replace.
  ASSERT_NE(ColorToRGB(clBtnHighlight), White);
  ASSERT_NE(ColorToRGB(clBtnShadow), Grey);
  const QImage up = CellOf(*b, 0, 16, 16), disabled = CellOf(*b, 1, 16, 16), pressed = CellOf(*b, 2, 16, 16);
  ExpectSame(Held(glyph, xsPressed), {pressed, TMonoBitmap::FromImage(pressed, At(pressed, 0, 15))});
  for (TXBtnState s : {xsLatched, xsHot})
    EXPECT_EQ(glyph.PrepareStateImage(s).Slot, glyph.PrepareStateImage(xsNormal).Slot);
  ExpectSame(Held(glyph, xsNormal), {up, TMonoBitmap::FromImage(up, Red)});

  // Cell 1 with white turned to the highlight and grey to the shadow colour,
  // transparent where it shows the glyph's transparent colour, plus the new
  // right column and bottom row.
  Picture expected{QImage(17, 17, QImage::Format_RGB32), TMonoBitmap(17, 17)};
  expected.Image.fill(RGBToPixel(White));
  expected.Mask.Fill(true);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      COLORREF p = At(disabled, x, y);
      expected.Mask.SetBit(x, y, p == Red);
      if (p == White) p = ColorToRGB(clBtnHighlight);
      if (p == Grey) p = ColorToRGB(clBtnShadow);
      expected.Image.setPixel(x, y, RGBToPixel(p));
    }
  ExpectSame(Held(glyph, xsDisabled), expected);
}

TEST_F(ButtonGlyph, GlyphMaskDecidesTransparency) {
  auto transparent = [](int x, int y) { return (x + y) % 3 == 0; };
  for (int cells : {1, 2}) {
    SCOPED_TRACE(cells);
    TButtonGlyph glyph;
    auto b = MakeGlyph(8, 8, cells);
    auto m = MakeMask(8 * cells, 8, transparent);
    glyph.SetGlyph(b.get());
    glyph.SetGlyphMask(m.get());
    TMonoBitmap mask(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) mask.SetBit(x, y, transparent(x, y));
    const QImage up = CellOf(*b, 0, 8, 8);
    ExpectSame(Held(glyph, xsHot), {up, mask});
    if (cells == 1) {
      // Red counts as shape now: only white, silver and the mask are background.
      ExpectSame(Held(glyph, xsDisabled), Embossed(up, [&](int x, int y) {
                   const COLORREF p = At(up, x, y);
                   return p == White || p == Silver || transparent(x, y);
                 }));
    } else {
      // The disabled cell's own block of the mask, grown by a transparent column and row.
      TMonoBitmap grown(9, 9);
      grown.Fill(true);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) grown.SetBit(x, y, transparent(8 + x, y));
      EXPECT_EQ(Held(glyph, xsDisabled).Mask, grown);
    }
  }
}

TEST_F(ButtonGlyph, ImagesEntryDrawnOverWhite) {
  platform::TImageList images(6, 4);
  QImage entry(6, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) entry.setPixel(x, y, RGBToPixel(Colours[(x + 2 * y) % 8]));
  TMonoBitmap entryMask(6, 4);
  for (int x = 0; x < 6; ++x) entryMask.SetBit(x, 0, true); // top row transparent
  images.AddBlank();
  images.Add(entry, &entryMask);

  TButtonGlyph glyph;
  int notices = 0;
  glyph.OnGlyphChange = [&](TObject*) { ++notices; };
  glyph.SetImages(&images);
  EXPECT_EQ(glyph.PrepareStateImage(xsNormal).Slot, -1); // ImageIndex -1
  glyph.SetImageIndex(2);
  EXPECT_EQ(glyph.PrepareStateImage(xsNormal).Slot, -1); // past the end
  EXPECT_EQ(glyph.PictureWidth(), 6);
  EXPECT_EQ(glyph.PictureHeight(), 4);
  glyph.SetImageIndex(1);

  QImage over = entry;
  for (int x = 0; x < 6; ++x) over.setPixel(x, 0, RGBToPixel(White));
  ExpectSame(Held(glyph, xsPressed), {over, entryMask});
  ExpectSame(Held(glyph, xsDisabled), Embossed(over, [&](int x, int y) {
               const COLORREF p = At(over, x, y);
               return p == White || p == Silver || entryMask.Bit(x, y);
             }));

  // Any change inside the list releases the images and tells the owner.
  notices = 0;
  images.Replace(0, entry, nullptr);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(glyph.StateSlot(1, xsPressed), -1);
  EXPECT_EQ(glyph.StateList(1), nullptr);
  glyph.SetImages(nullptr);
}

TEST_F(ButtonGlyph, DestroyedImageListIsDropped) {
  auto images = std::make_unique<platform::TImageList>(4, 4);
  images->AddBlank();
  TButtonGlyph glyph;
  glyph.SetImages(images.get());
  glyph.SetImageIndex(0);
  EXPECT_NE(glyph.PrepareStateImage(xsNormal).Slot, -1);
  int notices = 0;
  glyph.OnGlyphChange = [&](TObject*) { ++notices; };
  images.reset();
  EXPECT_EQ(glyph.Images(), nullptr);
  EXPECT_GE(notices, 1);
  EXPECT_EQ(glyph.PrepareStateImage(xsNormal).Slot, -1);
}

TEST_F(ButtonGlyph, NothingToDrawWithoutASource) {
  TButtonGlyph glyph;
  for (TXBtnState s : {xsNormal, xsDisabled, xsHot}) EXPECT_EQ(glyph.PrepareStateImage(s).Slot, -1);
  // Five cells asked of a 3-pixel strip: cells of no width.
  auto b = MakeGlyph(3, 2, 1);
  glyph.SetGlyph(b.get());
  glyph.SetNumGlyphs(5);
  EXPECT_EQ(glyph.PrepareStateImage(xsNormal).Slot, -1);
  EXPECT_EQ(glyph.PrepareStateImage(xsDisabled).Slot, -1);
}

TEST_F(ButtonGlyph, DrawIsTransparentWhereMasked) {
  TButtonGlyph glyph;
  auto b = MakeGlyph(5, 4, 1);
  glyph.SetGlyph(b.get());
  for (TXBtnState s : {xsNormal, xsDisabled}) {
    SCOPED_TRACE(s);
    const Picture held = Held(glyph, s);
    QImage target(12, 10, QImage::Format_RGB32);
    target.fill(RGBToPixel(Teal));
    {
      TCanvas canvas(&target);
      glyph.DrawGlyphImage(canvas, {3, 2}, s);
    }
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const int cx = x - 3, cy = y - 2;
        const bool inside = cx >= 0 && cy >= 0 && cx < held.Image.width() && cy < held.Image.height();
        const COLORREF expected = inside && !held.Mask.Bit(cx, cy) ? At(held.Image, cx, cy) : Teal;
        EXPECT_EQ(At(target, x, y), expected) << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------------------
// Shared lists
// ---------------------------------------------------------------------------

TEST_F(ButtonGlyph, FourListsForTwoSizesFreedWithTheLastButton) {
  auto make = [](int Size) {
    auto g = std::make_unique<TButtonGlyph>();
    auto b = MakeGlyph(Size, Size, 1);
    g->SetGlyph(b.get());
    g->PrepareStateImage(xsNormal);
    g->PrepareStateImage(xsDisabled);
    return g;
  };
  auto a = make(16), b = make(16), c = make(24);
  ASSERT_NE(GlyphCache, nullptr);
  EXPECT_EQ(GlyphCache->ListCount(), 4);
  EXPECT_EQ(a->StateList(1), b->StateList(1));
  EXPECT_EQ(a->StateList(0), b->StateList(0));
  EXPECT_NE(a->StateList(1), c->StateList(1));
  EXPECT_EQ(a->StateList(1)->UsedCount(), 2);
  c.reset();
  EXPECT_EQ(GlyphCache->ListCount(), 2);
  a.reset();
  EXPECT_EQ(GlyphCache->ListCount(), 2);
  EXPECT_EQ(b->StateList(1)->UsedCount(), 1);
  b.reset();
  EXPECT_EQ(GlyphCache, nullptr);
}

TEST_F(ButtonGlyph, TenIdenticalButtonsShareTwoLists) {
  std::vector<std::unique_ptr<TButtonGlyph>> buttons;
  auto b = MakeGlyph(16, 16, 1);
  for (int i = 0; i < 10; ++i) {
    buttons.push_back(std::make_unique<TButtonGlyph>());
    buttons.back()->SetGlyph(b.get());
    for (TXBtnState s : {xsNormal, xsDisabled, xsPressed, xsLatched, xsHot}) buttons.back()->PrepareStateImage(s);
  }
  EXPECT_EQ(GlyphCache->ListCount(), 2);
  EXPECT_EQ(buttons[0]->StateList(1)->UsedCount(), 10);
  EXPECT_EQ(buttons[0]->StateList(0)->UsedCount(), 10);
  EXPECT_EQ(buttons[0]->StateList(1)->Count(), 10);
  buttons.clear();
  EXPECT_EQ(GlyphCache, nullptr);
}

TEST_F(ButtonGlyph, EveryStoredPixelFormatGivesTheSameColours) {
  for (platform::TPixelFormat format : {platform::pfDevice, platform::pf24bit, platform::pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetWidth(5); // not a multiple of the height: one cell
    b.SetHeight(2);
    // Through the canvas, which leaves alpha 0 in a 32-bit bitmap.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) b.Canvas()->SetPixel(x, y, static_cast<TColor>(Colours[(x + 3 * y) % 8]));
    TButtonGlyph glyph;
    glyph.SetGlyph(&b);
    EXPECT_EQ(glyph.TransparentColor(), static_cast<TColor>(Colours[3]));
    const Picture held = Held(glyph, xsNormal);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(At(held.Image, x, y), Colours[(x + 3 * y) % 8]) << x << "," << y;
        EXPECT_EQ(held.Mask.Bit(x, y), (x + 3 * y) % 8 == 3) << x << "," << y;
      }
  }
}

TEST_F(ButtonGlyph, FreedSlotsAreReusedBeforeTheListGrows) {
  TButtonGlyph a, b;
  auto g = MakeGlyph(8, 8, 1);
  a.SetGlyph(g.get());
  b.SetGlyph(g.get());
  EXPECT_EQ(a.PrepareStateImage(xsNormal).Slot, 0);
  EXPECT_EQ(b.PrepareStateImage(xsNormal).Slot, 1);
  TGlyphList* list = a.StateList(1);
  a.ReleaseStateImages();
  EXPECT_EQ(list->UsedCount(), 1);
  EXPECT_EQ(a.PrepareStateImage(xsNormal).Slot, 0);
  EXPECT_EQ(list->Count(), 2);
}

TEST(GlyphList, SlotsAndTheirCount) {
  TGlyphList list(4, 3);
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(RGBToPixel(Navy));
  TMonoBitmap mask(4, 3);
  EXPECT_EQ(list.AddWithMask(image, mask), 0);
  EXPECT_EQ(list.AddWithMaskColor(image, clDefault), 1);
  EXPECT_EQ(list.GetMask(1), TMonoBitmap::FromImage(image, Navy));
  EXPECT_EQ(list.UsedCount(), 2);
  list.ReleaseSlot(0);
  list.ReleaseSlot(0); // twice: no change
  list.ReleaseSlot(7);
  EXPECT_EQ(list.UsedCount(), 1);
  // A too small image fails and leaves the slot free.
  QImage small(3, 3, QImage::Format_RGB32);
  try {
    list.AddWithMaskColor(small, clDefault);
    ADD_FAILURE() << "no error";
  } catch (const platform::EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid image size");
  }
  EXPECT_EQ(list.UsedCount(), 1);
  EXPECT_FALSE(list.SlotUsed(0));
  EXPECT_EQ(list.ReserveSlot(), 0);
  EXPECT_EQ(list.ReserveSlot(), 2);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.UsedCount(), 3);
}

TEST(GlyphCache, NewestListOfTheSizeFirst) {
  TGlyphCache cache;
  TGlyphList* a = cache.AcquireList(16, 16);
  TGlyphList* b = cache.AcquireList(17, 17);
  EXPECT_EQ(cache.AcquireList(16, 16), a);
  EXPECT_NE(a, b);
  a->ReserveSlot();
  cache.ReleaseList(a); // still used
  cache.ReleaseList(nullptr);
  EXPECT_EQ(cache.ListCount(), 2);
  cache.ReleaseList(b);
  EXPECT_EQ(cache.ListCount(), 1);
  a->ReleaseSlot(0);
  cache.ReleaseList(a);
  EXPECT_TRUE(cache.HasNoLists());
}

} // namespace
