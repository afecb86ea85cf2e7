/*
 * Moves pixels between TBitmap32 and the QImage-based classes, either by drawing through a QImage
 * laid over the TBitmap32's own memory or by copying rows. Sources without a usable alpha byte end
 * with ResetAlpha as the last step.
 */
#include "platform/Bitmap32Conversion.h"

#include <cstring>
#include <limits>

namespace platform {

namespace {
// A row's byte count must fit the int of QImage's stride.
bool Viewable(const tesra::TBitmap32& Bitmap) {
  // The largest width let through is 536870911, for which Width * 4 still fits an int.
  return !Bitmap.IsEmpty() && Bitmap.Width <= std::numeric_limits<int>::max() / 4;
}
} // namespace

QImage ImageView(tesra::TBitmap32& Bitmap, QImage::Format Format) {
  if (!Viewable(Bitmap)) return QImage();
  return QImage(reinterpret_cast<uchar*>(Bitmap.Bits), Bitmap.Width, Bitmap.Height, Bitmap.Width * 4, Format);
}

QImage ImageView(const tesra::TBitmap32& Bitmap, QImage::Format Format) {
  if (!Viewable(Bitmap)) return QImage();
  return QImage(reinterpret_cast<const uchar*>(Bitmap.Bits), Bitmap.Width, Bitmap.Height, Bitmap.Width * 4, Format);
}

void DrawTo(const tesra::TBitmap32& Bitmap, HDC DC, int X, int Y) {
  if (Bitmap.IsEmpty() || DC == nullptr) return;
  QPainter& painter = DC->Canvas->Painter();
  // A block copy: the four bytes of each pixel land as they are.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(X, Y, ImageView(Bitmap, QImage::Format_ARGB32_Premultiplied));
}

void AssignBitmap32FromBitmap(tesra::TBitmap32& Dest, TBitmap& Source) {
  Dest.SetSize(Source.Width(), Source.Height());
  if (Dest.IsEmpty()) return;
  const QImage& image = Source.Image();
  const bool keepsAlpha = Source.PixelFormat() == pf32bit;
  // Either branch gives four bytes a pixel, which the row copy of Width * 4 bytes relies on.
  const QImage rows = keepsAlpha ? image : image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < Dest.Height; ++y)
    std::memcpy(Dest.RowPtr(y), rows.constScanLine(y), static_cast<std::size_t>(Dest.Width) * 4);
  if (!keepsAlpha) Dest.ResetAlpha();
}

void AssignBitmap32FromGraphic(tesra::TBitmap32& Dest, const TGraphic& Graphic, int Width, int Height,
                               const TRect& Rect) {
  Dest.SetSize(Width, Height);
  if (Dest.IsEmpty()) return;
  QImage view = ImageView(Dest, QImage::Format_ARGB32_Premultiplied);
  {
    // The inner scope ends the canvas, and its painter with it, before ResetAlpha writes to the
    // same pixels.
    TCanvas canvas(&view);
    Graphic.Draw(canvas, Rect);
  }
  Dest.ResetAlpha();
}

void FillBitmapFromBitmap32(TBitmap& Dest, const tesra::TBitmap32& Source) {
  Dest.SetHandleType(bmDIB);
  // The format comes before the size, so the image is allocated with an alpha byte from the start.
  Dest.SetPixelFormat(pf32bit);
  Dest.SetWidth(Source.Width);
  Dest.SetHeight(Source.Height);
  DrawTo(Source, Dest.Canvas()->Handle(), 0, 0);
  Dest.Canvas()->Release();
}

} // namespace platform
