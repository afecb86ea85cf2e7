// The platform's canvas and device context, on QPainter. Everything drawn
// here goes through Qt's own raster engine, except one-pixel lines, which
// the canvas walks itself (LinePixels) to keep the classic pixel rules.
#pragma once

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Colors.h"
#include "platform/GraphicsObjects.h"
#include "tesra/Tesra.h"

namespace platform {

using tesra::TPersistent;
using tesra::TPoint;
using tesra::TRect;

struct TSize {
  int cx;
  int cy;
  friend bool operator==(const TSize&, const TSize&) = default;
};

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
  void Polyline(std::initializer_list<TPoint> Points) {
    Polyline(std::span<const TPoint>(Points.begin(), Points.size()));
  }
  // The closed polygon filled with the brush (unless bsClear), then outlined
  // with the pen (unless psClear), every vertex painted.
  void Polygon(std::span<const TPoint> Points);
  void Polygon(std::initializer_list<TPoint> Points) {
    Polygon(std::span<const TPoint>(Points.begin(), Points.size()));
  }
  // Outline with the pen inside (Left..Right-1, Top..Bottom-1), inside filled
  // with the brush; with a clear pen the fill stops one short on the right
  // and bottom, like a polygon's.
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
  // its pen, brush and font are whatever the last call set. SetPixel,
  // GetPixel and CopyRect from this canvas end it (they reach the pixels
  // themselves), so state given to it directly does not outlive them.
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
  // The device's pixels: what a line walk is clipped to.
  TRect DeviceRect() const;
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
bool AlphaBlend(HDC Dest, int XDest, int YDest, int WDest, int HDest, HDC Src, int XSrc, int YSrc, int WSrc, int HSrc,
                TBlendFunction Blend);

class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Draws itself scaled into Rect of Canvas.
  virtual void Draw(TCanvas& Canvas, const TRect& Rect) const = 0;
  const char* ClassName() const override { return "TGraphic"; }
};

} // namespace platform
