#include "platform/Graphics.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>

#include "platform/Bitmap32Conversion.h"

namespace platform {

// ===========================================================================
// Colours
// ===========================================================================

namespace {

// A light desktop scheme, 0x00BBGGRR, by system colour number.
constexpr COLORREF SystemColors[31] = {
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
  return ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}

// Whether (X, Y) is a pixel of Image; a null image has none.
bool Contains(const QImage& Image, int X, int Y) {
  return static_cast<unsigned>(X) < static_cast<unsigned>(Image.width()) &&
         static_cast<unsigned>(Y) < static_cast<unsigned>(Image.height());
}

} // namespace

COLORREF GetSysColor(int Index) {
  return Index >= 0 && Index < 31 ? SystemColors[Index] : 0;
}

COLORREF ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color) & 0x00FFFFFFu;
}

// ===========================================================================
// Canvas
// ===========================================================================

TCanvas::~TCanvas() { Release(); }

QPainter& TCanvas::Painter() {
  if (!FPainter) {
    FPainter = std::make_unique<QPainter>(FImage);
    // The platform's default pen: black, one pixel, no anti-aliasing, and a
    // flat cap so that a line stops short of its end point.
    FPainter->setPen(QPen(QColor(0, 0, 0), 0, Qt::SolidLine, Qt::FlatCap));
    FPainter->setRenderHint(QPainter::Antialiasing, false);
  }
  return *FPainter;
}

void TCanvas::Release() { FPainter.reset(); }

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (!Contains(*FImage, X, Y)) return;
  if (FPainter) Release();
  FImage->setPixel(X, Y, SwapRedBlue(ColorToRGB(Color)));
}

TColor TCanvas::GetPixel(int X, int Y) {
  if (!Contains(*FImage, X, Y)) return -1;
  if (FPainter) Release();
  return static_cast<TColor>(SwapRedBlue(FImage->pixel(X, Y)));
}

void TCanvas::LineTo(int X, int Y) {
  const int x1 = PenPos.X, y1 = PenPos.Y;
  PenPos = {X, Y};
  if (FImage->isNull() || (x1 == X && y1 == Y)) return;
  QPainter& painter = Painter();
  if (x1 == X || y1 == Y) {
    // Axis-parallel: Qt's flat cap drops the pixel at the lower coordinate,
    // whichever end that is; draw both ends of the run that stops one short
    // of (X, Y), so the start is kept and the end omitted in every direction.
    const int ex = X - (X > x1) + (X < x1);
    const int ey = Y - (Y > y1) + (Y < y1);
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(x1, y1, ex, ey);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    return;
  }
  painter.drawLine(x1, y1, X, Y);
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic& Graphic) {
  if (FImage->isNull()) return;
  Graphic.Draw(*this, Rect);
}

bool AlphaBlend(HDC Dest, int XDest, int YDest, int WDest, int HDest, HDC Src, int XSrc, int YSrc, int WSrc,
                int HSrc, TBlendFunction Blend) {
  if (Dest == nullptr || Src == nullptr || WDest < 0 || HDest < 0 || WSrc < 0 || HSrc < 0) return false;
  QImage& source = Src->Canvas->Image();
  if (XSrc < 0 || YSrc < 0 || XSrc + WSrc > source.width() || YSrc + HSrc > source.height()) return false;
  if (Dest->Canvas->Image().isNull()) return false;
  Src->Canvas->Release();
  // Per-pixel alpha means premultiplied source pixels: view the source's
  // bytes that way (no copy); without it the source counts as opaque.
  const QImage view(source.constBits(), source.width(), source.height(), static_cast<int>(source.bytesPerLine()),
                    Blend.AlphaFormat == AC_SRC_ALPHA ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  QPainter& painter = Dest->Canvas->Painter();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(Blend.SourceConstantAlpha / 255.0);
  painter.drawImage(QRect(XDest, YDest, WDest, HDest), view, QRect(XSrc, YSrc, WSrc, HSrc));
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
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture->Graphic()))
      Bitmap().Assign(bitmap);
    else
      FGraphic.reset();
    return;
  }
  if (dynamic_cast<TBitmap*>(Source) != nullptr || dynamic_cast<tesra::TBitmap32*>(Source) != nullptr) {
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
    bitmap.SetPixelFormat(hasAlpha ? pf32bit : pf24bit);
    bitmap.SetWidth(image.width());
    bitmap.SetHeight(image.height());
    QPainter painter(&bitmap.Image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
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
  if (QGuiApplication::instance() == nullptr) return QImage();
  return QGuiApplication::clipboard()->image();
}

void TClipboard::Assign(TPersistent* Source) {
  if (QGuiApplication::instance() == nullptr) throw tesra::Exception("Cannot open clipboard");
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    QGuiApplication::clipboard()->setImage(bitmap->Image().copy());
    return;
  }
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Source)) {
    TBitmap temporary;
    FillBitmapFromBitmap32(temporary, *bitmap32);
    QGuiApplication::clipboard()->setImage(temporary.Image().copy());
    return;
  }
  TPersistent::Assign(Source);
}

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
