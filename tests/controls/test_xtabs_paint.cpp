// The tab strip's pixels: what the control shows is compared, pixel for
// pixel, with an image this test draws itself from the strip's drawing
// steps, with plain colours and a fixed font; a few pixels whose colours
// follow from the shading arithmetic alone are checked by hand as well.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "controls/GDIEx.h"
#include "controls/XTabs.h"
#include "test_xtabs_app.h"
#include "tests/platform/FixedPalette.h"

namespace {

using controls::MixColors;
using controls::ShadeColor;
using controls::TXTabControl;
using platform::TCanvas;
using platform::TColor;
using tesra::TPoint;
using tesra::TRect;

// Compares what the control paints with an image that Reference draws from the same Look.
// MakeStrip turns a Look into a shown control, Reference repeats the drawing with the control's
// own tab rectangles, and FirstDifference names the first pixel that differs. Positions therefore
// come from the control, and only the painting is under test here. Both sides read their colours
// from the same Look and must be drawn while the same palette is pinned. Two further tests check
// single pixels against known colours without Reference.
QApplication& App() { return XTabsTestApp(); }

// V must lie in 0 to 255; a larger value would spill into the next channel. Equal channels also
// make the byte order irrelevant.
constexpr TColor Grey(int V) { return V | (V << 8) | (V << 16); }

// The colours the tests paint with: plain values, so that nothing depends on
// the desktop's palette.
constexpr TColor StripColor = Grey(128);
constexpr TColor Background = 0x604020;
constexpr TColor CaptionColor = 0x000080;

// Sized in pixels, so the screen's resolution does not alter the text. Reference sets the same
// name and size on its canvas, and the two have to stay equal.
QFont FixedFont() {
  QFont f(QString::fromLatin1(platform::DefaultFontName));
  f.setPixelSize(platform::DefaultFontPixelSize);
  return f;
}

// A picture for a tab: its lower-left pixel's colour is the transparent one.
std::unique_ptr<platform::TBitmap> TabPicture() {
  auto b = std::make_unique<platform::TBitmap>();
  b->SetPixelFormat(platform::pf32bit);
  b->SetWidth(6);
  b->SetHeight(5);
  // Format, width and height are set first because the pixels are written straight into the
  // bitmap's image.
  QImage& image = b->Image();
  image.fill(qRgb(255, 0, 255));
  for (int i = 0; i < 5; ++i) {
    image.setPixel(i, i, qRgb(0, 0, 255));
    image.setPixel(5 - i, i, qRgb(0, 160, 0));
  }
  // The lower-left pixel must keep the fill colour, as it decides which colour is left out. The
  // diagonals end at (4, 4) and (1, 4) in this row and do not touch it.
  image.setPixel(0, 4, qRgb(255, 0, 255));
  return b;
}

// The window's own colours: system colours, resolved through the pinned palette.
struct Colours {
  TColor Strip, Background, Caption;
  // Indexed by tab number modulo 4, both when the strip is built and when the reference is drawn.
  TColor Tabs[4];
};
constexpr Colours PlainColours{StripColor, Background, CaptionColor, {Grey(128), 0x30A0C0, 0x80FF80, Grey(200)}};
constexpr Colours SystemColours{platform::clBtnFace,
                                platform::clBtnShadow,
                                platform::clWindowText,
                                {platform::clBtnFace, platform::clBtnFace, platform::clBtnFace, platform::clBtnFace}};

// The cases name their fields in initialisers, which C++ accepts only in declaration order, so a
// new field's place matters. For the tab indices -1 means none.
struct Look {
  const char* Name;
  std::vector<const char*> Captions;
  int Width = 237;
  int Height = 21;
  int TabHeight = 17;
  controls::TXTabPosition Position = controls::tpTop;
  int TabIndex = 1;
  bool Bold = false;
  int DisabledTab = -1;
  int PictureTab = -1;
  int HoverTab = -1;
  // The strip as the window has it: its tabs take the control's Color, the
  // strip and captions keep their defaults.
  bool System = false;
  const Colours& Paint() const { return System ? SystemColours : PlainColours; }
};

// The control's colour is set before the tabs are added because a tab takes it on creation; in the
// system look no other colour is given to them. The hover comes last, when the strip is shown and
// its layout is final.
std::unique_ptr<TXTabControl> MakeStrip(const Look& L) {
  App();
  auto tabs = std::make_unique<TXTabControl>();
  tabs->setFont(FixedFont());
  tabs->resize(L.Width, L.Height);
  tabs->SetColor(L.Paint().Strip);
  if (!L.System) {
    tabs->SetBgColor(L.Paint().Background);
    tabs->SetFontColor(L.Paint().Caption);
  }
  tabs->SetTabHeight(L.TabHeight);
  tabs->SetTabPosition(L.Position);
  tabs->SetBoldSelection(L.Bold);
  for (std::size_t i = 0; i < L.Captions.size(); ++i) {
    controls::TXTab& tab = tabs->Tabs().Add(QString::fromUtf8(L.Captions[i]));
    if (!L.System) tab.SetColor(L.Paint().Tabs[i % 4]);
  }
  if (L.DisabledTab >= 0) tabs->Tabs()[L.DisabledTab].SetEnabled(false);
  if (L.PictureTab >= 0) {
    // The picture is destroyed at the end of this statement, before the strip paints, so this
    // relies on SetBitmap taking a copy.
    tabs->Tabs()[L.PictureTab].SetBitmap(TabPicture().get());
  }
  tabs->SetTabIndex(L.TabIndex);
  tabs->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
  if (L.HoverTab >= 0) {
    const TRect r = tabs->TabRect(L.HoverTab);
    QTest::mouseMove(tabs.get(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    // Catches a pointer move that did not highlight the tab, which would otherwise surface as a
    // puzzling pixel difference.
    EXPECT_EQ(tabs->HotTab(), L.HoverTab);
  }
  return tabs;
}

// Brought to the reference's pixel format, so that the two images can be compared value by value.
QImage Shown(TXTabControl& Tabs) { return Tabs.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// ---------------------------------------------------------------------------
// The strip drawn step by step, as the control is meant to draw it
// ---------------------------------------------------------------------------

class Reference {
public:
  // Keeps a reference to the control, which must outlive this object, but its own copy of the
  // Look.
  Reference(TXTabControl& Tabs, const Look& L) : FTabs(Tabs), FLook(L) {
    FImage = QImage(L.Width, L.Height, QImage::Format_RGB32);
    FImage.fill(Qt::black);
    // The canvas paints into FImage through a pointer, so the image must have its final size by
    // now and must not be replaced while the canvas exists.
    FCanvas = std::make_unique<TCanvas>(&FImage);
  }

  QImage Draw() {
    TCanvas& c = *FCanvas;
    const TRect full{0, 0, FLook.Width, FLook.Height};
    const Colours& colours = FLook.Paint();
    // The frame looks sunken: its upper left edge is the dark one. On grey 128 the two shades are
    // 0 and 192.
    const TColor top = ShadeColor(colours.Strip, -128);
    const TColor bottom = ShadeColor(colours.Strip, 64);
    TRect r = full;
    controls::DrawBevelFrame(c, r, top, bottom);
    c.Brush().SetColor(colours.Background);
    c.FillRect(TRect{1, 1, FLook.Width - 1, FLook.Height - 1});
    const int count = static_cast<int>(FLook.Captions.size());
    if (count > 0) {
      // From right to left, because the slanted sides reach into the neighbouring tabs: where two
      // overlap, the left one ends up on top.
      for (int i = count - 1; i >= 0; --i)
        if (i != FLook.TabIndex) Tab(i);
      r = full;
      controls::DrawRoundedFrame(c, r, top, bottom, 1);
      // Drawn after the rounded frame so that the selected tab covers it and looks joined to the
      // page. An index outside the row leaves every tab behind the frame.
      if (FLook.TabIndex >= 0 && FLook.TabIndex < count) Tab(FLook.TabIndex);
    }
    c.Release();
    return FImage;
  }

private:
  // Sets only the colour; the caller must have made the pen solid again after filling the face
  // without an outline.
  void Line(std::initializer_list<TPoint> Points, TColor Color) {
    FCanvas->Pen().SetColor(Color);
    FCanvas->Polyline(Points);
  }

  void Tab(int I) {
    TCanvas& c = *FCanvas;
    const TRect rect = FTabs.TabRect(I);
    const bool enabled = I != FLook.DisabledTab;
    // A disabled tab loses the selected face and position even when it is the current one, though
    // Draw still paints it last.
    const bool selected = I == FLook.TabIndex && enabled;
    const bool hot = I == FLook.HoverTab;
    const Colours& colours = FLook.Paint();
    const TColor color = colours.Tabs[I % 4];
    TColor light = ShadeColor(color, 64), dark = ShadeColor(color, -64);
    TColor face = selected ? color : ShadeColor(color, -32);
    if (!enabled) {
      // The face is blended with the strip's background, and the edges are then shaded from that
      // blend by 48 instead of from the tab's colour by 64.
      face = MixColors(colours.Background, ShadeColor(color, -32), 200);
      light = ShadeColor(face, 48);
      dark = ShadeColor(face, -48);
    }
    const bool up = FLook.Position == controls::tpTop;
    // A tab at rest moves one pixel towards the page: down when the tabs are on top, up when they
    // are at the bottom. Selected and hovered tabs stay in place.
    const int sink = selected || hot ? 0 : up ? 1 : -1;
    // Example for the bottom position: the rectangle {3, 0, 63, 17} gives L = 4 and R = 61, with T
    // = 0 and B = 16 when selected but T = -1 and B = 15 at rest.
    const int L = rect.Left + 1, T = rect.Top + sink, R = rect.Right - 2, B = rect.Bottom - 1 + sink;

    // No outline while the face is filled; the edges follow as separate lines in their own shades.
    c.Pen().SetStyle(platform::psClear);
    c.Brush().SetStyle(platform::bsSolid);
    c.Brush().SetColor(face);
    if (up) {
      c.Polygon({{L - 3, B + 1}, {L + 3, T + 1}, {R - 3, T + 1}, {R + 3, B + 1}});
      c.Pen().SetStyle(platform::psSolid);
      Line({{L - 3, B}, {L + 3, T + 1}, {L + 4, T}, {R - 4, T}}, light);
      // Starts on the light line's last point and must come after it, so the corner pixel is dark:
      // with R = 61 that is x = 57.
      Line({{R - 4, T}, {R + 2, B - 1}}, dark);
      Line({{R - 3, T + 1}, {R + 3, B}}, ShadeColor(dark, -96));
    } else {
      c.Polygon({{L + 3, B}, {L - 3, T}, {R + 3, T}, {R - 3, B}});
      c.Pen().SetStyle(platform::psSolid);
      Line({{L - 3, T}, {L + 3, B - 1}, {L + 4, B}}, light);
      // The tab is upside down here, so the shadow runs along its lower edge as well as the right
      // slant, and light is left for the left slant.
      Line({{L + 5, B - 1}, {R - 4, B - 1}, {R - 4, B}, {R + 2, T + 1}}, dark);
      Line({{L + 4, B}, {R - 4, B}, {R - 3, B - 1}, {R + 3, T}}, ShadeColor(dark, -96));
    }

    TRect content{L + 5, T + 1, R - 4, B - 1};
    if (I == FLook.PictureTab) {
      const QImage picture = TabPicture()->Image();
      // Centres the picture between the edges, rounding down: T = 4, B = 20 and a height of 5 give
      // 19 / 2 = 9.
      const int y0 = (T + 1 + B - 1 - picture.height()) / 2;
      const QRgb key = picture.pixel(0, picture.height() - 1);
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          if (picture.pixel(x, y) != key)
            c.SetPixel(content.Left + x, y0 + y, platform::QColorToColor(QColor(picture.pixel(x, y))));
      // The caption moves right by the picture's width and a gap of 2, so 8 pixels for the 6-pixel
      // picture.
      content.Left += picture.width() + 2;
    }

    // Text must not fill its background, or it would wipe out the face below it.
    c.Brush().SetStyle(platform::bsClear);
    c.Font().SetName(platform::DefaultFontName);
    c.Font().SetPixelSize(platform::DefaultFontPixelSize);
    // Bold goes by the index alone, so a disabled current tab would be bold too, unlike its face.
    c.Font().SetStyle(FLook.Bold && I == FLook.TabIndex ? platform::fsBold : 0);
    const unsigned format =
        platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_LEFT | platform::DT_END_ELLIPSIS;
    const std::string caption = FLook.Captions[static_cast<std::size_t>(I)];
    if (enabled) {
      c.Font().SetColor(colours.Caption);
      controls::DrawTextInRect(c, caption, content, format);
    } else {
      // Engraved look: a light copy one pixel down and to the right, then the dark text over it.
      // The other order would put the light copy on top.
      c.Font().SetColor(light);
      controls::DrawTextInRect(c, caption,
                               TRect{content.Left + 1, content.Top + 1, content.Right + 1, content.Bottom + 1}, format);
      c.Font().SetColor(dark);
      controls::DrawTextInRect(c, caption, content, format);
    }
    c.Brush().SetStyle(platform::bsSolid);
  }

  TXTabControl& FTabs;
  Look FLook;
  QImage FImage;
  std::unique_ptr<TCanvas> FCanvas;
};

// The first differing pixel, for a readable failure.
std::string FirstDifference(const QImage& A, const QImage& B) {
  // Checked first because the loop takes its bounds from A and would read outside a smaller B.
  if (A.size() != B.size()) return "sizes differ";
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if ((A.pixel(x, y) & RGB_MASK) != (B.pixel(x, y) & RGB_MASK))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + "): shown " +
               QString::number(A.pixel(x, y) & RGB_MASK, 16).toStdString() + ", expected " +
               QString::number(B.pixel(x, y) & RGB_MASK, 16).toStdString();
  // An empty string stands for equal images, which is what the caller compares with.
  return {};
}

TEST(XTabsPaint, EveryLookMatchesTheDrawingSteps) {
  const std::vector<const char*> pages{"Pixels", "Lines", "Transfer", "Misc."};
  std::vector<Look> looks;
  looks.push_back({.Name = "top, second tab selected", .Captions = pages});
  looks.push_back({.Name = "hover over a tab at rest", .Captions = pages, .HoverTab = 3});
  looks.push_back({.Name = "hover over the selected tab", .Captions = pages, .HoverTab = 1});
  looks.push_back({.Name = "bold selection", .Captions = pages, .Bold = true});
  looks.push_back({.Name = "disabled tab", .Captions = pages, .DisabledTab = 2});
  looks.push_back({.Name = "disabled selected tab", .Captions = pages, .DisabledTab = 1});
  looks.push_back({.Name = "tab with a picture", .Captions = pages, .PictureTab = 0});
  looks.push_back({.Name = "bottom", .Captions = pages, .Position = controls::tpBottom});
  looks.push_back({.Name = "bottom, hover, picture, disabled",
                   .Captions = pages,
                   .Position = controls::tpBottom,
                   .DisabledTab = 3,
                   .PictureTab = 2,
                   .HoverTab = 0});
  looks.push_back({.Name = "no selection", .Captions = pages, .TabIndex = -1});
  looks.push_back({.Name = "squeezed with ellipses", .Captions = pages, .Width = 120});
  looks.push_back({.Name = "mnemonics", .Captions = {"&Pixels", "A && B", "&&&x"}});
  looks.push_back(
      {.Name = "one tab, whole height", .Captions = {"Resuts"}, .Width = 222, .TabHeight = 0, .TabIndex = 0});
  looks.push_back({.Name = "no tabs", .Captions = {}});
  looks.push_back({.Name = "the window's page tabs", .Captions = pages, .TabIndex = 0, .System = true});
  looks.push_back({.Name = "a disabled tab in system colours",
                   .Captions = {"Resuts"},
                   .Width = 222,
                   .TabIndex = 0,
                   .DisabledTab = 0,
                   .System = true});
  // Pinned before the first strip is built and held to the end of the loop, so control and
  // reference resolve system colours alike.
  testsupport::TPinnedPalette pin;
  for (const Look& look : looks) {
    auto tabs = MakeStrip(look);
    const QImage expected = Reference(*tabs, look).Draw();
    EXPECT_EQ(FirstDifference(Shown(*tabs), expected), "") << look.Name;
  }
}

// Colours that follow from the shading arithmetic: on grey 128 the light
// edge is 192, the dark edge 64, a tab at rest 96 and the selected tab 128.
TEST(XTabsPaint, ShadesOfAGreyStrip) {
  App();
  TXTabControl tabs;
  tabs.resize(200, 21);
  // Set before the tabs are added, so both of them take grey 128 as their own colour.
  tabs.SetColor(Grey(128));
  tabs.SetBgColor(Background);
  tabs.SetTabHeight(17);
  // Captionless tabs are 13 + picture wide whatever the font: 60 and 40.
  platform::TBitmap wide;
  wide.SetWidth(47);
  wide.SetHeight(1);
  platform::TBitmap narrow;
  narrow.SetWidth(27);
  narrow.SetHeight(1);
  tabs.Tabs().Add().SetBitmap(&wide);
  tabs.Tabs().Add().SetBitmap(&narrow);
  tabs.SetTabIndex(0);
  // Stops the test here if the layout differs, since the pixel positions below hold for these
  // rectangles only.
  ASSERT_EQ(tabs.TabRect(0), (TRect{3, 4, 63, 21}));
  ASSERT_EQ(tabs.TabRect(1), (TRect{63, 4, 103, 21}));
  const QImage image = Shown(tabs);
  const auto at = [&](int X, int Y) { return platform::QColorToColor(QColor(image.pixel(X, Y))); };
  struct Case {
    const char* What;
    int X, Y;
    TColor Expected;
  };
  // Selected tab: L = 4, T = 4, R = 61, B = 20. The one at rest sinks a
  // pixel: L = 64, T = 5, R = 101, B = 21.
  const Case cases[] = {
      {"strip frame, upper left", 0, 0, Grey(0)},
      {"strip frame, lower right", 199, 20, Grey(192)},
      {"strip behind the tabs", 150, 10, Background},
      {"selected face", 30, 12, Grey(128)},
      {"selected top edge", 30, 4, Grey(192)},
      {"selected face over the frame", 30, 20, Grey(128)},
      {"selected right slant, dark", 57, 4, Grey(64)},
      {"tab at rest, face", 80, 12, Grey(96)},
      {"tab at rest, top edge one lower", 80, 5, Grey(192)},
      {"above the tab at rest", 80, 4, Background},
  };
  // The point (57, 4) shows the order of the edges: light and dark lines both pass through it, and
  // the dark one drawn later wins.
  for (const Case& c : cases) EXPECT_EQ(at(c.X, c.Y), c.Expected) << c.What;
}

// In a plain parent the strip and its tabs take the button face, the strip
// behind the tabs the button shadow.
TEST(XTabsPaint, WindowStripUsesTheSystemColours) {
  App();
  testsupport::TPinnedPalette pin;
  QWidget panel;
  panel.resize(237, 40);
  auto* tabs = new TXTabControl(&panel);
  tabs->setGeometry(0, 0, 237, 21);
  tabs->SetTabHeight(17);
  tabs->SetTabCaptions({"", ""});
  const TRect selected = tabs->TabRect(0);
  const QImage image = Shown(*tabs);
  const auto rgb = [&](int X, int Y) {
    // The pixel is reduced to plain RGB so that it can be compared with the palette's fixed
    // colour.
    return platform::ColorToRGB(platform::QColorToColor(QColor(image.pixel(X, Y))));
  };
  EXPECT_EQ(rgb((selected.Left + selected.Right) / 2, 12),
            testsupport::FixedRoleColor(QPalette::Active, QPalette::Button));
  // Two tabs without captions are only 13 pixels wide each, so x = 200 lies far beyond the row, on
  // the bare strip.
  EXPECT_EQ(rgb(200, 10), testsupport::FixedRoleColor(QPalette::Active, QPalette::Dark));
}

} // namespace
