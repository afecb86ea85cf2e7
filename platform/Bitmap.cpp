#include "platform/Bitmap.h"

#include "platform/Bitmap32Conversion.h"

namespace platform {

QImage::Format ImageFormatOf(TPixelFormat Format) {
  switch (Format) {
  case pf32bit:
    // The bytes are kept as they are: Qt reads them as premultiplied, the
    // same arithmetic the platform's blending call applies.
    return QImage::Format_ARGB32_Premultiplied;
  case pf24bit: return QImage::Format_RGB888;
  case pf16bit: return QImage::Format_RGB16;
  case pf15bit: return QImage::Format_RGB555;
  default: return QImage::Format_RGB32;
  }
}

TBitmap::TBitmap() : FCanvas(&FImage) {}

TBitmap::~TBitmap() { FCanvas.Release(); }

QImage& TBitmap::Image() {
  FCanvas.Release();
  return FImage;
}

void TBitmap::Resize(int NewWidth, int NewHeight) {
  if (NewWidth < 0) NewWidth = 0;
  if (NewHeight < 0) NewHeight = 0;
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  FCanvas.Release();
  QImage resized;
  if (NewWidth > 0 && NewHeight > 0) {
    resized = QImage(NewWidth, NewHeight, ImageFormatOf(FPixelFormat));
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

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FCanvas.Release();
  FPixelFormat = Value;
  if (FImage.isNull()) return;
  if (Value == pf32bit && FImage.format() == QImage::Format_RGB32) {
    // The same four bytes a pixel, now read with their alpha.
    FImage.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    FImage = FImage.convertToFormat(ImageFormatOf(Value));
  }
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (FImage.isNull()) return clDefault;
  return static_cast<TColor>(SwapRedBlue(FImage.pixel(0, FHeight - 1)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) const {
  if (FImage.isNull()) return;
  QPainter& painter = Canvas.Painter();
  const QRect target(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  if (!FTransparent) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, FImage);
    return;
  }
  // The pixels of the transparent colour become fully transparent, every
  // other one opaque, and the result is laid over the canvas.
  const QRgb key = SwapRedBlue(ColorToRGB(TransparentColor()));
  QImage masked = FImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < masked.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x) row[x] = (row[x] & 0xFFFFFFu) == key ? 0u : (row[x] | 0xFF000000u);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(target, masked);
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    if (bitmap == this) return;
    FCanvas.Release();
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

} // namespace platform
