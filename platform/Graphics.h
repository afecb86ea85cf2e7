// The platform's bitmaps, canvas, device contexts and image classes, on
// QImage and QPainter. Everything drawn here goes through Qt's own raster
// engine, never through Tesra: the benchmark sets it beside the library.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tesra/Tesra.h"

namespace platform {

using tesra::TPersistent;
using tesra::TPoint;
using tesra::TRect;

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

// The window system's colour: when non-negative, red in bits 0..7, green
// 8..15, blue 16..23 (the opposite channel order of TColor32); when
// negative, the system colour whose number is the low byte.
using TColor = std::int32_t;
// A resolved colour, 0x00BBGGRR.
using COLORREF = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0;

// System colour numbers, the low byte of a negative TColor.
enum TSysColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};
inline constexpr int SysColorCount = 31;

// The TColor that names system colour Index.
constexpr TColor SysColor(int Index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(Index)); }

inline constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SysColor(COLOR_MENU);
inline constexpr TColor clWindow = SysColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
inline constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
inline constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);

// The colour of system colour Index (0..30; black for any other), read from
// the application's palette when a QGuiApplication exists, else from a fixed
// light scheme.
COLORREF GetSysColor(int Index);
// The fixed light scheme GetSysColor falls back on without an application.
COLORREF DefaultSysColor(int Index);
// A colour resolved to red, green and blue: system colours looked up, the
// top byte of a plain colour dropped.
COLORREF ColorToRGB(TColor Color);

// A resolved colour as Qt's opaque colour, and back.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

// ---------------------------------------------------------------------------
// Pens, brushes and fonts
// ---------------------------------------------------------------------------

struct TSize {
  int cx;
  int cy;
  friend bool operator==(const TSize&, const TSize&) = default;
};

enum TPenStyle : std::uint8_t { psSolid, psClear };
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

// Font styles, a set of bits.
using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1u;
inline constexpr TFontStyles fsItalic = 2u;
inline constexpr TFontStyles fsUnderline = 4u;
inline constexpr TFontStyles fsStrikeOut = 8u;

// A drawing tool of the canvas; every setter that changes a value fires
// OnChange, which the canvas passes on.
class TGraphicsObject : public TPersistent {
public:
  tesra::TNotifyEvent OnChange;
  const char* ClassName() const override { return "TGraphicsObject"; }

protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

// Starts black, one pixel wide, solid.
class TPen : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TPen"; }

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

// Starts white and solid.
class TBrush : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TBrush"; }

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// The face every font starts with, and its height in pixels.
inline constexpr const char* DefaultFontName = "DejaVu Sans";
inline constexpr int DefaultFontPixelSize = 11;

// A font: face name, height in pixels (the em size), style and colour.
// Text is drawn without anti-aliasing, every glyph pixel in the font's
// colour, as the classic controls draw it.
class TFont : public TGraphicsObject {
public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  int PixelSize() const { return FPixelSize; }
  void SetPixelSize(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  void Assign(TPersistent* Source) override;
  // The same face as Qt draws it.
  QFont ToQFont() const;
  const char* ClassName() const override { return "TFont"; }

private:
  std::string FName = DefaultFontName;
  int FPixelSize = DefaultFontPixelSize;
  TFontStyles FStyle = 0;
  TColor FColor = clWindowText;
};

// ---------------------------------------------------------------------------
// Canvas and device context
// ---------------------------------------------------------------------------

class TCanvas;

// Text-format flags of DrawText.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_HIDEPREFIX = 0x100000;

// The device context of a canvas: what the platform's blending call draws
// from and into.
struct TDeviceContext {
  TCanvas* Canvas;
};
using HDC = TDeviceContext*;

// A drawing surface bound to one image or to another paint device (a widget
// inside its paint event). The pen starts at (0, 0), black, one pixel wide;
// a line omits its end point, and one-pixel lines set the pixels of the
// classic integer line walk (see LinePixels), never anti-aliased.
class TCanvas : public TPersistent {
public:
  explicit TCanvas(QImage* Image);
  // On a widget or another device: the painter begins on first use, so
  // create the canvas inside the paint event and let it go (or Release)
  // before the event returns. Pixels cannot be read back there.
  explicit TCanvas(QPaintDevice* Device);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  TFont& Font() { return FFont; }
  // Copies of Value's settings, like assigning the canvas's tool.
  void SetPen(const TPen& Value) { FPen.Assign(const_cast<TPen*>(&Value)); }
  void SetBrush(const TBrush& Value) { FBrush.Assign(const_cast<TBrush*>(&Value)); }
  void SetFont(const TFont& Value) { FFont.Assign(const_cast<TFont*>(&Value)); }

  // Canvas.Pixels[X, Y] := Color; outside the image nothing happens.
  void SetPixel(int X, int Y, TColor Color);
  // The resolved colour at (X, Y), -1 outside the image (and always on a
  // device that is not an image).
  TColor GetPixel(int X, int Y);
  TColor Pixels(int X, int Y) { return GetPixel(X, Y); }
  void SetPixels(int X, int Y, TColor Color) { SetPixel(X, Y, Color); }

  void MoveTo(int X, int Y) { PenPos = {X, Y}; }
  // A line from PenPos to (X, Y) with the pen, without the end point; the pen moves there.
  void LineTo(int X, int Y);
  // Lines from each point to the next, every point painted but the last;
  // PenPos is left untouched.
  void Polyline(std::span<const TPoint> Points);
  void Polyline(std::initializer_list<TPoint> Points) { Polyline(std::span<const TPoint>(Points.begin(), Points.size())); }
  // The closed polygon filled with the brush (unless bsClear), then outlined
  // with the pen (unless psClear), every vertex painted.
  void Polygon(std::span<const TPoint> Points);
  void Polygon(std::initializer_list<TPoint> Points) { Polygon(std::span<const TPoint>(Points.begin(), Points.size())); }
  // Outline with the pen inside (Left..Right-1, Top..Bottom-1), inside filled with the brush.
  void Rectangle(const TRect& Rect);
  // Fills the rectangle (right and bottom exclusive) with the brush colour,
  // whatever the brush style.
  void FillRect(const TRect& Rect);
  // A one-pixel frame just inside the rectangle in the brush colour.
  void FrameRect(const TRect& Rect);

  // Width and height of Text in the canvas font (one line, "&" measured as a character).
  int TextWidth(std::string_view Text);
  int TextHeight(std::string_view Text);
  TSize TextExtent(std::string_view Text);
  // Text with its top-left corner at (X, Y); on the brush colour unless bsClear.
  void TextOut(int X, int Y, std::string_view Text);
  // Text laid out in Rect by the DT_ flags; gives the height of the text.
  // With DT_CALCRECT nothing is drawn and Rect's right and bottom become the
  // text's extent. The text cells are filled with the brush unless bsClear.
  // Like the window system's own call on the device it sends no notices:
  // a caller brackets it with Changing and Changed.
  int DrawText(std::string_view Text, TRect& Rect, unsigned Format);

  // Draws Graphic at its natural size with its top-left corner at (X, Y).
  void Draw(int X, int Y, const class TGraphic& Graphic);
  // Draws Graphic scaled into Rect (right and bottom exclusive).
  void StretchDraw(const TRect& Rect, const class TGraphic& Graphic);
  // Copies SourceRect of Source's image into Dest of this canvas, scaled
  // when the sizes differ; pixels are replaced, not blended.
  void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);

  // The canvas's change notices, which a caller that draws on the device
  // itself sends around its drawing.
  void Changing();
  void Changed();
  tesra::TNotifyEvent OnChanging;
  tesra::TNotifyEvent OnChange;

  HDC Handle() { return &FContext; }

  // The painter on the device, begun on first use and kept until Release;
  // its pen, brush and font are whatever the last call set.
  QPainter& Painter();
  // Ends painting, before the image is resized or read directly.
  void Release();
  // The image drawn into; only for a canvas made on an image.
  QImage& Image() { return *FImage; }
  bool HasImage() const { return FImage != nullptr; }
  QPaintDevice* Device() const { return FDevice; }

  TPoint PenPos{0, 0};
  const char* ClassName() const override { return "TCanvas"; }

private:
  bool CanDraw() const;
  // Appends the pixels of one line walk to FLinePoints.
  void AddLine(TPoint From, TPoint To);
  // Paints FLinePoints with the pen colour and empties it.
  void PaintLinePoints();
  // The pen's path through Points (closed or open), without notices.
  void PaintPath(std::span<const TPoint> Points, bool Closed);

  QPaintDevice* FDevice;
  QImage* FImage;
  std::unique_ptr<QPainter> FPainter;
  TDeviceContext FContext;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  // Scratch for the pixels of a line walk, kept so that drawing allocates
  // only while the longest line so far grows.
  std::vector<TPoint> FLinePixels;
  std::vector<QPoint> FLinePoints;
};

// The pixels a one-pixel line from From to To sets, in walking order, the
// end point left out: one pixel per step of the longer axis; the other
// coordinate is the exact one rounded to nearest, a tie going to the
// larger coordinate, so the line's pixels do not depend on its direction.
void LinePixels(TPoint From, TPoint To, std::vector<TPoint>& Pixels);

// The platform's blending call: SourceConstantAlpha scales the source,
// AlphaFormat 1 (per-pixel alpha) treats the source as premultiplied.
struct TBlendFunction {
  std::uint8_t BlendOp;
  std::uint8_t BlendFlags;
  std::uint8_t SourceConstantAlpha;
  std::uint8_t AlphaFormat;
};
inline constexpr std::uint8_t AC_SRC_OVER = 0;
inline constexpr std::uint8_t AC_SRC_ALPHA = 1;

// Blends the source rectangle (scaled) over the destination rectangle;
// false, drawing nothing, for a negative size or a source rectangle outside
// the source image.
bool AlphaBlend(HDC Dest, int XDest, int YDest, int WDest, int HDest, HDC Src, int XSrc, int YSrc,
                int WSrc, int HSrc, TBlendFunction Blend);

// ---------------------------------------------------------------------------
// Graphics, bitmaps, pictures and the clipboard
// ---------------------------------------------------------------------------

class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Draws itself scaled into Rect of Canvas.
  virtual void Draw(TCanvas& Canvas, const TRect& Rect) const = 0;
  const char* ClassName() const override { return "TGraphic"; }
};

enum TPixelFormat : std::uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType : std::uint8_t { bmDIB, bmDDB };

// The platform bitmap. pf32bit keeps four bytes per pixel as they are
// (blue, green, red, alpha); every other format carries no alpha.
class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  // Contents are kept where the old and new sizes overlap; new pixels are 0.
  void SetWidth(int Value);
  void SetHeight(int Value);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value);
  TBitmapHandleType HandleType() const { return FHandleType; }
  void SetHandleType(TBitmapHandleType Value) { FHandleType = Value; }

  TCanvas* Canvas() { return &FCanvas; }
  // The pixels; the canvas stops painting first.
  QImage& Image();
  const QImage& Image() const { return FImage; }

  void Draw(TCanvas& Canvas, const TRect& Rect) const override;
  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TBitmap"; }

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  void Resize(int NewWidth, int NewHeight);

  // The image is null while either side is 0; the sides are kept apart so
  // that setting the width, then the height, gives the size asked for.
  QImage FImage;
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TBitmapHandleType FHandleType = bmDIB;
  TCanvas FCanvas;
};

// The Qt image format that stands for a pixel format.
QImage::Format ImageFormatOf(TPixelFormat Format);

// A holder of one graphic.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Takes ownership.
  void SetGraphic(std::unique_ptr<TGraphic> Value) { FGraphic = std::move(Value); }
  // The picture's graphic as a bitmap, which replaces any other graphic.
  TBitmap& Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TPicture"; }

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TGraphic> FGraphic;
};

// The system clipboard (QClipboard; needs a QGuiApplication).
class TClipboard : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  // The image on the clipboard, null when it holds none.
  QImage Image() const;
  const char* ClassName() const override { return "TClipboard"; }

protected:
  void AssignTo(TPersistent* Dest) override;
};

TClipboard& Clipboard();

} // namespace platform
