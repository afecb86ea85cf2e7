// The platform's bitmaps, canvas, device contexts and image classes, on
// QImage and QPainter. Everything drawn here goes through Qt's own raster
// engine, never through Tesra: the benchmark sets it beside the library.
#pragma once

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>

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
inline constexpr TColor clWindow = static_cast<TColor>(0x80000000u | 5);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000000u | 8);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x80000000u | 15);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0x80000000u | 16);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000000u | 20);

// The colour of system colour Index (0..30; black for any other).
COLORREF GetSysColor(int Index);
// A colour resolved to red, green and blue: system colours looked up, the
// top byte of a plain colour dropped.
COLORREF ColorToRGB(TColor Color);

// ---------------------------------------------------------------------------
// Canvas and device context
// ---------------------------------------------------------------------------

class TCanvas;

// The device context of a canvas: what the platform's blending call draws
// from and into.
struct TDeviceContext {
  TCanvas* Canvas;
};
using HDC = TDeviceContext*;

// A drawing surface bound to one image. The pen starts at (0, 0), black, one
// pixel wide; a line omits its end point.
class TCanvas : public TPersistent {
public:
  explicit TCanvas(QImage* Image) : FImage(Image), FContext{this} {}
  ~TCanvas() override;

  // Canvas.Pixels[X, Y] := Color; outside the image nothing happens.
  void SetPixel(int X, int Y, TColor Color);
  // The resolved colour at (X, Y), -1 outside the image.
  TColor GetPixel(int X, int Y);
  void MoveTo(int X, int Y) { PenPos = {X, Y}; }
  // A line from PenPos to (X, Y) with the pen, without the end point; the pen moves there.
  void LineTo(int X, int Y);
  // Draws Graphic scaled into Rect (right and bottom exclusive).
  void StretchDraw(const TRect& Rect, const class TGraphic& Graphic);
  HDC Handle() { return &FContext; }

  // The painter on the image, begun on first use and kept until Release.
  QPainter& Painter();
  // Ends painting, before the image is resized or read directly.
  void Release();
  QImage& Image() { return *FImage; }

  TPoint PenPos{0, 0};
  const char* ClassName() const override { return "TCanvas"; }

private:
  QImage* FImage;
  std::unique_ptr<QPainter> FPainter;
  TDeviceContext FContext;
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
