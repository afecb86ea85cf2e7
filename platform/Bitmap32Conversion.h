// Conversions between the library's TBitmap32 and the platform's image
// classes, on QImage. Both keep a pixel as the bytes blue, green, red, alpha.
#pragma once

#include <QImage>

#include "platform/Graphics.h"
#include "tesra/Tesra.h"

namespace platform {

// A QImage over the bitmap's own pixels, without a copy; valid until the
// bitmap is resized. Format_ARGB32 reads the alpha byte as straight alpha;
// Format_ARGB32_Premultiplied lets Qt copy the four bytes as they are.
QImage ImageView(tesra::TBitmap32& Bitmap, QImage::Format Format = QImage::Format_ARGB32);
QImage ImageView(const tesra::TBitmap32& Bitmap, QImage::Format Format = QImage::Format_ARGB32);

// Copies the image 1:1 onto the device context at (X, Y); nothing when the bitmap is empty.
void DrawTo(const tesra::TBitmap32& Bitmap, HDC DC, int X, int Y);

// Dest becomes a copy of a platform bitmap: a 32-bit one keeps its alpha,
// any other is made opaque.
void AssignBitmap32FromBitmap(tesra::TBitmap32& Dest, TBitmap& Source);
// Dest takes Width x Height and Graphic draws itself into Rect over it; then opaque.
void AssignBitmap32FromGraphic(tesra::TBitmap32& Dest, const TGraphic& Graphic, int Width, int Height,
                               const TRect& Rect);
// Dest becomes a 32-bit device-independent copy of Source, alpha included.
void FillBitmapFromBitmap32(TBitmap& Dest, const tesra::TBitmap32& Source);

} // namespace platform
