// The platform bitmap, on QImage, with its own canvas.
#pragma once

#include <QImage>

#include <cstdint>

#include "platform/Canvas.h"
#include "platform/Colors.h"

namespace platform {

enum TPixelFormat : std::uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType : std::uint8_t { bmDIB, bmDDB };
enum TTransparentMode : std::uint8_t { tmAuto, tmFixed };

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
  // Drawn transparently, pixels of the transparent colour are left out.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  // The colour left out: in tmAuto the bottom-left pixel's, in tmFixed the
  // one set (setting it switches to tmFixed).
  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value) { FTransparentMode = Value; }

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
  bool FTransparent = false;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
  TCanvas FCanvas;
};

// The Qt image format that stands for a pixel format.
QImage::Format ImageFormatOf(TPixelFormat Format);

} // namespace platform
