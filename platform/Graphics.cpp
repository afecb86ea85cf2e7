/*
 * Provides colours, pens, brushes, fonts, a canvas, bitmaps, pictures and a clipboard on top of
 * Qt. Drawing goes through a canvas, which opens one QPainter on its device at first use and keeps
 * it open between calls, so a method sets the painter state it needs and code that touches an
 * image's pixels directly must call Release first. Lines of one pixel are computed here point by
 * point, while fills, text and images are left to Qt. Assign and AssignTo choose a conversion by
 * the other object's run-time type and fall back to TPersistent.
 */
#include "platform/Graphics.h"

#include <QClipboard>
#include <QPalette>
#include <QGuiApplication>

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cstring>

#include "platform/Bitmap32Conversion.h"
#include "platform/TextLayout.h"

namespace platform {

// ===========================================================================
// Colours
// ===========================================================================

namespace {

// A light desktop scheme, 0x00BBGGRR, by system colour number.
constexpr COLORREF SystemColors[SysColorCount] = {
    0x00C8C8C8, // 0 scroll bar
    0x00A56E3A, // 1 background
    0x00D1B499, // 2 active caption
    0x00DBCDBF, // 3 inactive caption
    0x00F0F0F0, // 4 menu
    0x00FFFFFF, // 5 window
    0x00646464, // 6 window frame
    0x00000000, // 7 menu text
    0x00000000, // 8 window text
    0x00000000, // 9 caption text
    0x00B4B4B4, // 10 active border
    0x00FCF7F4, // 11 inactive border
    0x00ABABAB, // 12 application workspace
    0x00D77800, // 13 highlight
    0x00FFFFFF, // 14 highlight text
    0x00F0F0F0, // 15 button face
    0x00A0A0A0, // 16 button shadow
    0x006D6D6D, // 17 grey text
    0x00000000, // 18 button text
    0x00000000, // 19 inactive caption text
    0x00FFFFFF, // 20 button highlight
    0x00696969, // 21 3-D dark shadow
    0x00E3E3E3, // 22 3-D light
    0x00000000, // 23 tooltip text
    0x00E1FFFF, // 24 tooltip background
    0x00B5B5B5, // 25 (unused)
    0x00CC6600, // 26 hot-tracked item
    0x00EAD1B9, // 27 gradient of the active caption
    0x00F2E4D7, // 28 gradient of the inactive caption
    0x00D77800, // 29 highlighted menu
    0x00F0F0F0, // 30 menu bar
};

// Red and blue trade places and the top byte is dropped: 0x00BBGGRR to the
// 0xAARRGGBB of a pixel with alpha 0 (a 32-bit pixel set by the platform's
// drawing carries no alpha), and a pixel back to 0x00BBGGRR.
constexpr std::uint32_t SwapRedBlue(std::uint32_t C) {
  // The swap undoes itself: 0x00D77800 becomes 0x000078D7, and that becomes 0x00D77800 again.
  return ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

// Division rounding towards minus infinity, for centring that stays the same
// whichever side of zero the leftover lies.
int FloorDiv(int A, int B) { return A / B - (A % B != 0 && (A < 0) != (B < 0)); }

// Whether (X, Y) is a pixel of Image; a null image has none.
bool Contains(const QImage& Image, int X, int Y) {
  // Cast to unsigned, a negative coordinate becomes larger than any int width, so one comparison
  // checks both ends of the range.
  return static_cast<unsigned>(X) < static_cast<unsigned>(Image.width()) &&
         static_cast<unsigned>(Y) < static_cast<unsigned>(Image.height());
}


// Where each system colour comes from in the application's palette: a
// colour role of a group, or none (the fixed scheme's value stays). The one
// table every lookup goes through.
struct TSysColorSource {
  // When false, Group and Role are not read and the entry of SystemColors is used.
  bool FromPalette;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

constexpr TSysColorSource Fixed{false, QPalette::Active, QPalette::NoRole};
constexpr TSysColorSource Active(QPalette::ColorRole Role) { return {true, QPalette::Active, Role}; }
constexpr TSysColorSource Inactive(QPalette::ColorRole Role) { return {true, QPalette::Inactive, Role}; }
constexpr TSysColorSource Disabled(QPalette::ColorRole Role) { return {true, QPalette::Disabled, Role}; }

// Indexed by the same numbers as SystemColors, so the two tables must keep the same order. An
// entry left off the end would be zero-initialised, which reads as not from the palette.
constexpr TSysColorSource SystemColorSources[SysColorCount] = {
    Active(QPalette::Mid),               // 0 scroll bar
    Fixed,                               // 1 background (the desktop)
    Active(QPalette::Highlight),         // 2 active caption
    Inactive(QPalette::Highlight),       // 3 inactive caption
    Active(QPalette::Window),            // 4 menu
    Active(QPalette::Base),              // 5 window
    Active(QPalette::Shadow),            // 6 window frame
    Active(QPalette::WindowText),        // 7 menu text
    Active(QPalette::Text),              // 8 window text
    Active(QPalette::HighlightedText),   // 9 caption text
    Active(QPalette::Mid),               // 10 active border
    Inactive(QPalette::Mid),             // 11 inactive border
    Active(QPalette::Dark),              // 12 application workspace
    Active(QPalette::Highlight),         // 13 highlight
    Active(QPalette::HighlightedText),   // 14 highlight text
    Active(QPalette::Button),            // 15 button face
    Active(QPalette::Dark),              // 16 button shadow
    Disabled(QPalette::Text),            // 17 grey text
    Active(QPalette::ButtonText),        // 18 button text
    Inactive(QPalette::HighlightedText), // 19 inactive caption text
    Active(QPalette::Light),             // 20 button highlight
    Active(QPalette::Shadow),            // 21 3-D dark shadow
    Active(QPalette::Midlight),          // 22 3-D light
    Active(QPalette::ToolTipText),       // 23 tooltip text
    Active(QPalette::ToolTipBase),       // 24 tooltip background
    Fixed,                               // 25 (unused)
    Active(QPalette::Link),              // 26 hot-tracked item
    Fixed,                               // 27 gradient of the active caption
    Fixed,                               // 28 gradient of the inactive caption
    Active(QPalette::Highlight),         // 29 highlighted menu
    Active(QPalette::Window),            // 30 menu bar
};

} // namespace

COLORREF DefaultSysColor(int Index) { return Index >= 0 && Index < SysColorCount ? SystemColors[Index] : 0; }

// Asks the palette anew on each call, so a changed palette shows at the next lookup. An index
// outside the table gives 0, which is black.
COLORREF GetSysColor(int Index) {
  if (Index < 0 || Index >= SysColorCount) return 0;
  const TSysColorSource& source = SystemColorSources[Index];
  // Without an application object there is no palette to ask, and the fixed scheme answers
  // instead.
  if (!source.FromPalette || QGuiApplication::instance() == nullptr) return SystemColors[Index];
  const QColor color = QGuiApplication::palette().color(source.Group, source.Role);
  // Red goes into the low byte and the palette colour's alpha is dropped: red 0, green 120, blue
  // 215 gives 0x00D77800.
  return static_cast<COLORREF>(color.red()) | static_cast<COLORREF>(color.green()) << 8 |
         static_cast<COLORREF>(color.blue()) << 16;
}

// System colours are resolved here, so the result is a plain opaque colour that does not follow
// later palette changes.
QColor ColorToQColor(TColor Color) {
  const COLORREF rgb = ColorToRGB(Color);
  return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu), static_cast<int>((rgb >> 16) & 0xFFu));
}

// The result lies between 0 and 0x00FFFFFF, so it is not negative and ColorToRGB cannot mistake it
// for a system colour.
TColor QColorToColor(const QColor& Color) {
  return static_cast<TColor>(static_cast<unsigned>(Color.red()) | static_cast<unsigned>(Color.green()) << 8 |
                             static_cast<unsigned>(Color.blue()) << 16);
}

COLORREF ColorToRGB(TColor Color) {
  // A negative value carries a system colour number in its low byte: with 15 there, the result is
  // the button face. Numbers past the table come back as black.
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color) & 0x00FFFFFFu;
}

// ===========================================================================
// Canvas
// ===========================================================================

// ===========================================================================
// Pens, brushes, fonts
// ===========================================================================

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(int Value) {
  // Clamped before the comparison, so asking for 0 on a pen already one pixel wide counts as no
  // change.
  if (Value < 1) Value = 1;
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// Writes the fields directly instead of through the setters, so that a copy of three properties
// calls Changed at most once, and after all three are in place. A null source fails the cast and
// goes on to TPersistent.
void TPen::Assign(TPersistent* Source) {
  if (auto* pen = dynamic_cast<TPen*>(Source)) {
    if (pen == this) return;
    const bool differs = pen->FColor != FColor || pen->FWidth != FWidth || pen->FStyle != FStyle;
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    FStyle = pen->FStyle;
    if (differs) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// Works as TPen::Assign does: one Changed for both fields, and none when they were already equal.
void TBrush::Assign(TPersistent* Source) {
  if (auto* brush = dynamic_cast<TBrush*>(Source)) {
    if (brush == this) return;
    const bool differs = brush->FColor != FColor || brush->FStyle != FStyle;
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    if (differs) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetPixelSize(int Value) {
  // QFont accepts pixel sizes above zero only, and ToQFont passes this value straight on.
  if (Value < 1) Value = 1;
  if (Value == FPixelSize) return;
  FPixelSize = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    if (font == this) return;
    // The comparison must come before the copy, since afterwards the two fonts are equal and a
    // change could no longer be seen.
    const bool differs =
        font->FName != FName || font->FPixelSize != FPixelSize || font->FStyle != FStyle || font->FColor != FColor;
    FName = font->FName;
    FPixelSize = font->FPixelSize;
    FStyle = font->FStyle;
    FColor = font->FColor;
    if (differs) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Builds a new QFont on each call. The colour is not part of it: the text methods set it as the
// painter's pen.
QFont TFont::ToQFont() const {
  QFont font(QString::fromStdString(FName));
  font.setPixelSize(FPixelSize);
  font.setBold((FStyle & fsBold) != 0);
  font.setItalic((FStyle & fsItalic) != 0);
  font.setUnderline((FStyle & fsUnderline) != 0);
  font.setStrikeOut((FStyle & fsStrikeOut) != 0);
  // Every glyph pixel in the font colour, the same on every machine: no
  // anti-aliasing, no hinting that depends on the screen's settings.
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  // Without kerning, the width DrawText measures for the text in front of an underlined letter is
  // not altered by the pair that letter forms with its neighbour.
  font.setKerning(false);
  return font;
}

// ===========================================================================
// Canvas
// ===========================================================================

void LinePixels(TPoint From, TPoint To, std::vector<TPoint>& Pixels) {
  Pixels.clear();
  // Widened before subtracting, because the distance between two int coordinates can exceed an
  // int.
  const std::int64_t dx = static_cast<std::int64_t>(To.X) - From.X;
  const std::int64_t dy = static_cast<std::int64_t>(To.Y) - From.Y;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const bool xMajor = adx >= ady;
  const std::int64_t steps = xMajor ? adx : ady;
  if (steps == 0) return;
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorDelta = xMajor ? dy : dx;
  // The minor offset after i steps is floor((2 i minorDelta + steps) / (2 steps)):
  // the exact offset rounded half up. Its quotient and remainder are carried
  // from step to step; |2 minorDelta| <= 2 steps, so one correction at most.
  const std::int64_t denominator = 2 * steps;
  std::int64_t offset = 0;
  // Starting at half the denominator is what rounds to the nearest pixel. A half goes to the
  // larger coordinate in either direction: towards (4, -2) from the origin, the second pixel is
  // (1, 0), not (1, -1).
  std::int64_t remainder = steps;
  Pixels.reserve(static_cast<std::size_t>(steps));
  int major = xMajor ? From.X : From.Y;
  const int minorStart = xMajor ? From.Y : From.X;
  for (std::int64_t i = 0; i < steps; ++i) {
    const int minor = static_cast<int>(minorStart + offset);
    Pixels.push_back(xMajor ? TPoint{major, minor} : TPoint{minor, major});
    major += majorStep;
    remainder += 2 * minorDelta;
    // For the line to (4, 2) the denominator is 8 and the remainder starts at 4: the first step
    // makes it 8, so it drops to 0 and the offset becomes 1; the second makes it 4 and the offset
    // stays.
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    } else if (remainder < 0) {
      remainder += denominator;
      --offset;
    }
  }
}

namespace {

// Right and Bottom lie one past the last pixel, so the differences are the width and height: {2,
// 3, 5, 7} becomes 3 wide and 4 high at (2, 3).
QRect ToQRect(const TRect& Rect) { return QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top); }

// This check is what makes the static_cast to QImage in the TCanvas constructor valid.
bool IsImage(QPaintDevice* Device) { return Device != nullptr && Device->devType() == QInternal::Image; }

} // namespace

// The canvas keeps a pointer and does not own the image, which must outlive it. FContext points
// back here, so that functions given an HDC can reach the canvas.
TCanvas::TCanvas(QImage* Image) : FDevice(Image), FImage(Image), FContext{this} {}

TCanvas::TCanvas(QPaintDevice* Device)
    : FDevice(Device), FImage(IsImage(Device) ? static_cast<QImage*>(Device) : nullptr), FContext{this} {}

// The painter has to end while its device still exists.
TCanvas::~TCanvas() { Release(); }

// The painter stays open after the call, and so do its pen, brush and composition mode; a drawing
// method therefore sets what it depends on. Check CanDraw first, as a QPainter cannot begin on a
// null device or image. The reference holds until the next Release.
QPainter& TCanvas::Painter() {
  if (!FPainter) {
    FPainter = std::make_unique<QPainter>(FDevice);
    // The platform's default pen: black, one pixel, no anti-aliasing, and a
    // flat cap so that a line stops short of its end point.
    FPainter->setPen(QPen(QColor(0, 0, 0), 0, Qt::SolidLine, Qt::FlatCap));
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, false);
  }
  return *FPainter;
}

// Ends the painter, after which the image may be read, written or replaced directly. Its state
// goes too: a clip, font or mode set earlier is lost, and the next Painter call starts from the
// defaults.
void TCanvas::Release() { FPainter.reset(); }

// A null device or an image without pixels cannot be drawn on; a bitmap of zero width or height is
// in the second state.
bool TCanvas::CanDraw() const { return FDevice != nullptr && !(FImage != nullptr && FImage->isNull()); }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// On an image the pixel is written directly; any other device has no pixels to reach, so a single
// point is painted there.
void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (FImage == nullptr) {
    if (!CanDraw()) return;
    Changing();
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
    painter.setPen(QPen(ColorToQColor(Color), 0));
    painter.drawPoint(X, Y);
    Changed();
    return;
  }
  // Tested before Changing, so a pixel outside the image raises no notification.
  if (!Contains(*FImage, X, Y)) return;
  Changing();
  // The image must not be written to directly while a painter is active on it.
  if (FPainter) Release();
  FImage->setPixel(X, Y, SwapRedBlue(ColorToRGB(Color)));
  Changed();
}

TColor TCanvas::GetPixel(int X, int Y) {
  // A real pixel gives 0 to 0x00FFFFFF, so -1 cannot be confused with a colour.
  if (FImage == nullptr || !Contains(*FImage, X, Y)) return -1;
  if (FPainter) Release();
  return static_cast<TColor>(SwapRedBlue(FImage->pixel(X, Y)));
}

// FLinePixels is overwritten by each call, while FLinePoints collects the pixels of a whole path;
// PaintPath empties it before the first segment.
void TCanvas::AddLine(TPoint From, TPoint To) {
  LinePixels(From, To, FLinePixels);
  for (const TPoint& p : FLinePixels) FLinePoints.emplace_back(p.X, p.Y);
}

// Paints the collected pixels in one call, then empties the list for the next path. It reads the
// pen's colour but not its style, so callers test for psClear themselves.
void TCanvas::PaintLinePoints() {
  if (FLinePoints.empty()) return;
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setPen(QPen(ColorToQColor(FPen.Color()), 0));
  painter.drawPoints(FLinePoints.data(), static_cast<int>(FLinePoints.size()));
  FLinePoints.clear();
}

// The shared outline routine behind LineTo, Polyline, Polygon and Rectangle. An open path leaves
// its last point unpainted, as (0, 0) to (3, 0) covers x = 0, 1 and 2; a closed one adds the
// segment back to the start, which paints that last point. The notifications are left to the
// callers.
void TCanvas::PaintPath(std::span<const TPoint> Points, bool Closed) {
  if (Points.size() < 2 || FPen.Style() == psClear || !CanDraw()) return;
  if (FPen.Width() > 1) {
    // Wide pens are not used by the controls; Qt's own stroke stands in.
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QPen(ColorToQColor(FPen.Color()), FPen.Width(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    QPolygon polygon;
    for (const TPoint& p : Points) polygon << QPoint(p.X, p.Y);
    if (Closed)
      painter.drawPolygon(polygon);
    else
      painter.drawPolyline(polygon);
    return;
  }
  FLinePoints.clear();
  for (std::size_t i = 0; i + 1 < Points.size(); ++i) AddLine(Points[i], Points[i + 1]);
  if (Closed) AddLine(Points.back(), Points.front());
  PaintLinePoints();
}

// PenPos moves even when nothing can be drawn, because the next LineTo starts from it. The end
// pixel is left out here and painted as the first pixel of a following LineTo.
void TCanvas::LineTo(int X, int Y) {
  const TPoint from = PenPos;
  PenPos = {X, Y};
  const TPoint points[2] = {from, PenPos};
  Changing();
  PaintPath(points, false);
  Changed();
}

// PenPos is neither used nor moved. Both notifications are sent even when PaintPath finds nothing
// to draw.
void TCanvas::Polyline(std::span<const TPoint> Points) {
  Changing();
  PaintPath(Points, false);
  Changed();
}

// The fill comes first and the outline after it, so that the outline covers the fill's edge
// pixels.
void TCanvas::Polygon(std::span<const TPoint> Points) {
  if (Points.empty() || !CanDraw()) return;
  Changing();
  if (FBrush.Style() != bsClear) {
    QPolygon polygon;
    for (const TPoint& p : Points) polygon << QPoint(p.X, p.Y);
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorToQColor(FBrush.Color()));
    // Our vertices name pixels; Qt's name the corners between pixels. Moved
    // half a pixel, a pixel is filled when its centre lies inside (an edge
    // through a centre counts on the left and top only), so a rectangle's
    // fill stops short of its right and bottom edges as the outline rules do.
    painter.translate(0.5, 0.5);
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    // The painter outlives this call, so the shift and the brush must both be undone, or later
    // drawing would inherit them.
    painter.translate(-0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
  }
  // PaintPath refuses fewer than two points, and a line from a point to itself has no pixels, so a
  // single vertex is painted directly.
  if (Points.size() == 1) {
    if (FPen.Style() != psClear) {
      FLinePoints.assign(1, QPoint(Points[0].X, Points[0].Y));
      PaintLinePoints();
    }
  } else {
    PaintPath(Points, true);
  }
  Changed();
}

// Fills the whole area with the brush, then draws the outline over its outermost pixels. For {0,
// 0, 4, 3} the fill covers 12 pixels and the one-pixel outline 10 of them, leaving (1, 1) and (2,
// 1). An empty or reversed rectangle paints nothing but still notifies.
void TCanvas::Rectangle(const TRect& Rect) {
  if (!CanDraw()) return;
  Changing();
  if (FBrush.Style() != bsClear && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top) {
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(ToQRect(Rect), ColorToQColor(FBrush.Color()));
  }
  if (FPen.Style() != psClear && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top) {
    // The outline runs through pixels, so its far corners are the last column and row inside the
    // rectangle.
    const int r = Rect.Right - 1, b = Rect.Bottom - 1;
    const TPoint corners[4] = {{Rect.Left, Rect.Top}, {r, Rect.Top}, {r, b}, {Rect.Left, b}};
    // In a 1 x 1 rectangle all four corners coincide and LinePixels would return nothing, so thin
    // frames are listed pixel by pixel instead.
    if (r == Rect.Left || b == Rect.Top) {
      // A frame one pixel thin has no inside: its pixels are all outline.
      FLinePoints.clear();
      for (int y = Rect.Top; y <= b; ++y)
        for (int x = Rect.Left; x <= r; ++x) FLinePoints.emplace_back(x, y);
      PaintLinePoints();
    } else {
      PaintPath(corners, true);
    }
  }
  Changed();
}

// Uses the brush colour whatever the brush style is, unlike Rectangle, and draws no outline.
void TCanvas::FillRect(const TRect& Rect) {
  if (!CanDraw() || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  Changing();
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(ToQRect(Rect), ColorToQColor(FBrush.Color()));
  Changed();
}

// Draws a border one pixel wide inside the rectangle, in the brush's colour and not the pen's. The
// strips overlap at the corners, which does not show because the colour is opaque and replaces
// what is there.
void TCanvas::FrameRect(const TRect& Rect) {
  if (!CanDraw() || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  Changing();
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QColor color = ColorToQColor(FBrush.Color());
  const int w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  painter.fillRect(QRect(Rect.Left, Rect.Top, w, 1), color);
  painter.fillRect(QRect(Rect.Left, Rect.Bottom - 1, w, 1), color);
  painter.fillRect(QRect(Rect.Left, Rect.Top, 1, h), color);
  painter.fillRect(QRect(Rect.Right - 1, Rect.Top, 1, h), color);
  Changed();
}

int TCanvas::TextWidth(std::string_view Text) { return TextExtent(Text).cx; }

int TCanvas::TextHeight(std::string_view Text) { return TextExtent(Text).cy; }

// Measures from the font alone, so it works without a usable device. The height is that of a font
// line whatever the text: an empty string is 0 wide but still one line high.
TSize TCanvas::TextExtent(std::string_view Text) {
  const QFontMetrics metrics(FFont.ToQFont());
  return {metrics.horizontalAdvance(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))),
          metrics.height()};
}

// (X, Y) is the top left corner of the text, whereas Qt places text by its baseline; adding the
// ascent converts one to the other.
void TCanvas::TextOut(int X, int Y, std::string_view Text) {
  if (!CanDraw()) return;
  Changing();
  const QFont font = FFont.ToQFont();
  const QFontMetrics metrics(font);
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The background is painted before the glyphs and covers the advance width by the line height,
  // not just the inked part.
  if (FBrush.Style() != bsClear)
    painter.fillRect(QRect(X, Y, metrics.horizontalAdvance(text), metrics.height()), ColorToQColor(FBrush.Color()));
  painter.setFont(font);
  painter.setPen(ColorToQColor(FFont.Color()));
  painter.drawText(X, Y + metrics.ascent(), text);
  // The pen position moves to the right end of the text but stays at its top, so another TextOut
  // from there continues the line.
  PenPos = {X + metrics.horizontalAdvance(text), Y};
  Changed();
}

// Breaks the text into lines with LayoutText, then draws them from top to bottom. The result is
// the height of all lines together, also when nothing can be drawn.
int TCanvas::DrawText(std::string_view Text, TRect& Rect, unsigned Format) {
  const QFont font = FFont.ToQFont();
  const QFontMetrics metrics(font);
  // Layout, alignment and underlining all use the widths of this one font, so they agree with what
  // is drawn.
  const auto measure = [&metrics](std::string_view Run) {
    return metrics.horizontalAdvance(QString::fromUtf8(Run.data(), static_cast<qsizetype>(Run.size())));
  };
  const TTextLayout layout = LayoutText(Text, Rect.Right - Rect.Left, Format, measure);
  const int lineHeight = metrics.height();
  const int textHeight = lineHeight * static_cast<int>(layout.Lines.size());
  // A measuring call: it moves the right and bottom edges of Rect to fit the text, leaves the
  // other two alone and draws nothing.
  if ((Format & DT_CALCRECT) != 0) {
    Rect.Right = Rect.Left + layout.Width;
    Rect.Bottom = Rect.Top + textHeight;
    return textHeight;
  }
  if (!CanDraw()) return textHeight;

  // Vertical placement applies to a single line only, as the flags define it.
  int y = Rect.Top;
  if ((Format & DT_SINGLELINE) != 0) {
    if ((Format & DT_VCENTER) != 0)
      y = Rect.Top + FloorDiv(Rect.Bottom - Rect.Top - lineHeight, 2);
    else if ((Format & DT_BOTTOM) != 0)
      y = Rect.Bottom - lineHeight;
  }

  QPainter& painter = Painter();
  // Paired with the restore at the end, so the clip, font and pen set here do not reach later
  // calls on the same painter. The clip is intersected with one already set, not put in its place.
  painter.save();
  if ((Format & DT_NOCLIP) == 0) painter.setClipRect(ToQRect(Rect), Qt::IntersectClip);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setFont(font);
  const QColor textColor = ColorToQColor(FFont.Color());
  for (const TTextLine& line : layout.Lines) {
    int x = Rect.Left;
    // Centring is tested first and wins when both alignment flags are set. A line wider than the
    // rectangle gets a start left of it and is cut by the clip.
    if ((Format & DT_CENTER) != 0)
      x = Rect.Left + FloorDiv(Rect.Right - Rect.Left - line.Width, 2);
    else if ((Format & DT_RIGHT) != 0)
      x = Rect.Right - line.Width;
    // The background covers each line's own width, not the full width of the rectangle.
    if (FBrush.Style() != bsClear) painter.fillRect(QRect(x, y, line.Width, lineHeight), ColorToQColor(FBrush.Color()));
    const QString text = QString::fromUtf8(line.Text.data(), static_cast<qsizetype>(line.Text.size()));
    painter.setPen(textColor);
    painter.drawText(x, y + metrics.ascent(), text);
    // Underline is a byte offset into the line's text, negative when there is nothing to
    // underline.
    if (line.Underline >= 0) {
      const std::string_view bytes(line.Text);
      // Steps over UTF-8 continuation bytes, those of the form 10xxxxxx, so that a letter of
      // several bytes is underlined whole: for the bytes C3 A9, end moves one further and takes in
      // both.
      std::size_t end = static_cast<std::size_t>(line.Underline) + 1;
      while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0u) == 0x80u) ++end;
      const int start = x + measure(bytes.substr(0, static_cast<std::size_t>(line.Underline)));
      const int width = measure(bytes.substr(static_cast<std::size_t>(line.Underline), end - line.Underline));
      // The thickness is at least one pixel, so the line stays visible when the font reports 0.
      painter.fillRect(QRect(start, y + metrics.ascent() + metrics.underlinePos(), width, std::max(1, metrics.lineWidth())),
                       textColor);
    }
    y += lineHeight;
  }
  painter.restore();
  return textHeight;
}

// Draws at the graphic's own size. The graphic does the painting itself, through this canvas.
void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
  if (!CanDraw()) return;
  Changing();
  Graphic.Draw(*this, TRect{X, Y, X + Graphic.Width(), Y + Graphic.Height()});
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic& Graphic) {
  if (!CanDraw()) return;
  Changing();
  Graphic.Draw(*this, Rect);
  Changed();
}

// The rectangles may differ in size, in which case the pixels are scaled. A source that is not
// backed by an image, or whose image is null, copies nothing.
void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
  if (!CanDraw() || Source.FImage == nullptr || Source.FImage->isNull()) return;
  Changing();
  // Ends the source's painter before its pixels are read.
  if (&Source != this) Source.Release();
  // Drawing an image into itself through one painter is undefined: copy first.
  const QImage source = &Source == this ? FImage->copy(ToQRect(SourceRect)) : Source.FImage->copy(ToQRect(SourceRect));
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(ToQRect(Dest), source);
  Changed();
}

// Blends a source area onto the destination, scaling it if the sizes differ. False means that
// nothing was drawn.
bool AlphaBlend(HDC Dest, int XDest, int YDest, int WDest, int HDest, HDC Src, int XSrc, int YSrc, int WSrc,
                int HSrc, TBlendFunction Blend) {
  if (Dest == nullptr || Src == nullptr || WDest < 0 || HDest < 0 || WSrc < 0 || HSrc < 0) return false;
  QImage& source = Src->Canvas->Image();
  // The source area must lie wholly inside the source image; the destination area may reach past
  // its image, where the painter clips it.
  if (XSrc < 0 || YSrc < 0 || XSrc + WSrc > source.width() || YSrc + HSrc > source.height()) return false;
  if (Dest->Canvas->Image().isNull()) return false;
  Src->Canvas->Release();
  // Per-pixel alpha means premultiplied source pixels: view the source's
  // bytes that way (no copy); without it the source counts as opaque.
  const QImage view(source.constBits(), source.width(), source.height(), static_cast<int>(source.bytesPerLine()),
                    Blend.AlphaFormat == AC_SRC_ALPHA ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  QPainter& painter = Dest->Canvas->Painter();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The constant alpha of 0 to 255 becomes an opacity of 0 to 1 and applies on top of any
  // per-pixel alpha: 51 gives 0.2.
  painter.setOpacity(Blend.SourceConstantAlpha / 255.0);
  painter.drawImage(QRect(XDest, YDest, WDest, HDest), view, QRect(XSrc, YSrc, WSrc, HSrc));
  // The other drawing methods do not set the opacity, so a value left on the open painter would
  // fade whatever they draw next.
  painter.setOpacity(1.0);
  return true;
}

// ===========================================================================
// Bitmaps
// ===========================================================================

QImage::Format ImageFormatOf(TPixelFormat Format) {
  switch (Format) {
  case pf32bit:
    // The bytes are kept as they are: Qt reads them as premultiplied, the
    // same arithmetic the platform's blending call applies.
    return QImage::Format_ARGB32_Premultiplied;
  case pf24bit:
    return QImage::Format_RGB888;
  case pf16bit:
    return QImage::Format_RGB16;
  case pf15bit:
    return QImage::Format_RGB555;
  default:
    return QImage::Format_RGB32;
  }
}

// The canvas holds the address of FImage, so a new QImage can be assigned to that member without
// telling the canvas, provided its painter has been released.
TBitmap::TBitmap() : FCanvas(&FImage) {}

// Ends the painter while FImage still exists, whatever order the members are destroyed in.
TBitmap::~TBitmap() { FCanvas.Release(); }

// Releases the painter so that the caller can work on the pixels. Drawing on the canvas opens a
// new one, so call this again before the next direct access.
QImage& TBitmap::Image() {
  FCanvas.Release();
  return FImage;
}

// Keeps the old content at the top left, cuts off what no longer fits and leaves new pixels zero.
// With either side 0 the image is null but both sizes are remembered: SetWidth(10) and then
// SetHeight(5) on an empty bitmap allocates 10 x 5 at the second call.
void TBitmap::Resize(int NewWidth, int NewHeight) {
  if (NewWidth < 0) NewWidth = 0;
  if (NewHeight < 0) NewHeight = 0;
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  FCanvas.Release();
  QImage resized;
  if (NewWidth > 0 && NewHeight > 0) {
    resized = QImage(NewWidth, NewHeight, ImageFormatOf(FPixelFormat));
    // Thrown before any member is replaced, so the old image and size survive a failed allocation.
    if (resized.isNull()) throw tesra::Exception("Out of system resources");
    // Zero bytes, not fill(0): Qt fills a 32-bit image without alpha with
    // opaque black, which a later switch to pf32bit would keep as alpha 255.
    std::memset(resized.bits(), 0, static_cast<std::size_t>(resized.sizeInBytes()));
    if (!FImage.isNull()) {
      QPainter painter(&resized);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(0, 0, FImage);
    }
  }
  FImage = resized;
  FWidth = NewWidth;
  FHeight = NewHeight;
}

void TBitmap::SetWidth(int Value) { Resize(Value, FHeight); }
void TBitmap::SetHeight(int Value) { Resize(FWidth, Value); }

// An empty bitmap just records the format, and Resize uses it when it allocates.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FCanvas.Release();
  FPixelFormat = Value;
  if (FImage.isNull()) return;
  // Converting from RGB32 would set each alpha to 255. Reinterpreting keeps the stored byte, so
  // pixels zeroed by Resize stay transparent.
  if (Value == pf32bit && FImage.format() == QImage::Format_RGB32) {
    // The same four bytes a pixel, now read with their alpha.
    FImage.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    FImage = FImage.convertToFormat(ImageFormatOf(Value));
  }
}

// Replaces the destination pixels, alpha included, instead of blending, and scales to Rect.
// TCanvas::Draw and StretchDraw check the device before they get here.
void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) const {
  if (FImage.isNull()) return;
  QPainter& painter = Canvas.Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top), FImage);
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    if (bitmap == this) return;
    FCanvas.Release();
    // Image() ends the source's painter first, and copy() gives this bitmap pixels of its own.
    // Size and format are taken over along with them, since they must describe the image.
    FImage = bitmap->Image().copy();
    FWidth = bitmap->FWidth;
    FHeight = bitmap->FHeight;
    FPixelFormat = bitmap->FPixelFormat;
    FHandleType = bitmap->FHandleType;
    return;
  }
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Source)) {
    FillBitmapFromBitmap32(*this, *bitmap32);
    return;
  }
  TPersistent::Assign(Source);
}

void TBitmap::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
    AssignBitmap32FromBitmap(*bitmap32, *this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ===========================================================================
// Pictures
// ===========================================================================

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Creates a bitmap on demand. A graphic of another kind is destroyed and replaced by an empty
// bitmap. The reference is good until the graphic is next replaced or cleared.
TBitmap& TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
  if (bitmap == nullptr) {
    auto created = std::make_unique<TBitmap>();
    bitmap = created.get();
    FGraphic = std::move(created);
  }
  return *bitmap;
}

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    FGraphic.reset();
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    if (picture == this) return;
    // A bitmap is copied, not shared; with any other graphic, or none, this picture becomes empty.
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture->Graphic()))
      Bitmap().Assign(bitmap);
    else
      FGraphic.reset();
    return;
  }
  if (dynamic_cast<TBitmap*>(Source) != nullptr || dynamic_cast<tesra::TBitmap32*>(Source) != nullptr) {
    // When Source is the bitmap this picture already holds, Bitmap() returns that same object and
    // its Assign does nothing.
    Bitmap().Assign(Source);
    return;
  }
  if (dynamic_cast<TClipboard*>(Source) != nullptr) {
    const QImage image = Clipboard().Image();
    if (image.isNull()) {
      FGraphic.reset();
      return;
    }
    TBitmap& bitmap = Bitmap();
    const bool hasAlpha = image.hasAlphaChannel();
    // Alpha is kept only if the clipboard image has an alpha channel; otherwise the bitmap becomes
    // 24-bit.
    bitmap.SetPixelFormat(hasAlpha ? pf32bit : pf24bit);
    bitmap.SetWidth(image.width());
    bitmap.SetHeight(image.height());
    // A local painter that ends with this block, opened after Image() has released the canvas's
    // own.
    QPainter painter(&bitmap.Image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
    // A bitmap is copied row by row and keeps its alpha if it is 32-bit; any other graphic has to
    // draw itself and ends up opaque.
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) {
      AssignBitmap32FromBitmap(*bitmap32, *bitmap);
    } else if (FGraphic) {
      AssignBitmap32FromGraphic(*bitmap32, *FGraphic, FGraphic->Width(), FGraphic->Height(),
                                TRect{0, 0, Width(), Height()});
    } else {
      // A picture without a graphic has nothing to give: the copy is empty.
      bitmap32->SetSize(0, 0);
    }
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ===========================================================================
// Clipboard
// ===========================================================================

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

QImage TClipboard::Image() const {
  // Qt's clipboard needs an application object; without one the result is a null image, which
  // TPicture::Assign treats as an empty clipboard.
  if (QGuiApplication::instance() == nullptr) return QImage();
  return QGuiApplication::clipboard()->image();
}

void TClipboard::Assign(TPersistent* Source) {
  if (QGuiApplication::instance() == nullptr) throw tesra::Exception("Cannot open clipboard");
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    // The clipboard gets its own copy, so later drawing on the bitmap does not alter it.
    QGuiApplication::clipboard()->setImage(bitmap->Image().copy());
    return;
  }
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Source)) {
    // Serves to turn the pixels into a QImage; they are copied out before it is destroyed.
    TBitmap temporary;
    FillBitmapFromBitmap32(temporary, *bitmap32);
    QGuiApplication::clipboard()->setImage(temporary.Image().copy());
    return;
  }
  TPersistent::Assign(Source);
}

// Goes through a TPicture, which fetches the image and then draws it into Dest. That route ends in
// ResetAlpha, so the result is opaque even for a clipboard image with alpha; an empty clipboard
// gives an empty bitmap.
void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
    TPicture picture;
    picture.Assign(this);
    if (picture.Graphic() == nullptr) {
      bitmap32->SetSize(0, 0);
      return;
    }
    AssignBitmap32FromGraphic(*bitmap32, *picture.Graphic(), picture.Width(), picture.Height(),
                              TRect{0, 0, picture.Width(), picture.Height()});
    return;
  }
  TPersistent::AssignTo(Dest);
}

} // namespace platform
