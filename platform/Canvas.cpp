#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>

#include "platform/LinePixels.h"
#include "platform/TextLayout.h"

namespace platform {

namespace {

// Division rounding towards minus infinity, for centring that stays the same
// whichever side of zero the leftover lies.
int FloorDiv(int A, int B) { return A / B - (A % B != 0 && (A < 0) != (B < 0)); }

// Whether (X, Y) is a pixel of Image; a null image has none.
bool Contains(const QImage& Image, int X, int Y) {
  return static_cast<unsigned>(X) < static_cast<unsigned>(Image.width()) &&
         static_cast<unsigned>(Y) < static_cast<unsigned>(Image.height());
}

QRect ToQRect(const TRect& Rect) { return QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top); }

bool IsImage(QPaintDevice* Device) { return Device != nullptr && Device->devType() == QInternal::Image; }

} // namespace

TCanvas::TCanvas(QImage* Image) : FDevice(Image), FImage(Image), FContext{this} {}

TCanvas::TCanvas(QPaintDevice* Device)
    : FDevice(Device), FImage(IsImage(Device) ? static_cast<QImage*>(Device) : nullptr), FContext{this} {}

TCanvas::~TCanvas() { Release(); }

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

void TCanvas::Release() { FPainter.reset(); }

bool TCanvas::CanDraw() const { return FDevice != nullptr && !(FImage != nullptr && FImage->isNull()); }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (FImage == nullptr) {
    if (!CanDraw()) return;
    Changing();
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QPen(ColorToQColor(Color), 0));
    painter.drawPoint(X, Y);
    Changed();
    return;
  }
  if (!Contains(*FImage, X, Y)) return;
  Changing();
  if (FPainter) Release();
  FImage->setPixel(X, Y, SwapRedBlue(ColorToRGB(Color)));
  Changed();
}

TColor TCanvas::GetPixel(int X, int Y) {
  if (FImage == nullptr || !Contains(*FImage, X, Y)) return -1;
  if (FPainter) Release();
  return static_cast<TColor>(SwapRedBlue(FImage->pixel(X, Y)));
}

TRect TCanvas::DeviceRect() const {
  if (FImage != nullptr) return {0, 0, FImage->width(), FImage->height()};
  return {0, 0, FDevice->width(), FDevice->height()};
}

void TCanvas::AddLine(TPoint From, TPoint To) {
  LinePixels(From, To, DeviceRect(), FLinePixels);
  for (const TPoint& p : FLinePixels) FLinePoints.emplace_back(p.X, p.Y);
}

void TCanvas::PaintLinePoints() {
  if (FLinePoints.empty()) return;
  const QColor color = ColorToQColor(FPen.Color());
  if (!FPainter && FImage != nullptr &&
      (FImage->format() == QImage::Format_RGB32 || FImage->format() == QImage::Format_ARGB32 ||
       FImage->format() == QImage::Format_ARGB32_Premultiplied)) {
    // The pixels the painter's opaque pen would give, written directly: a
    // one-pixel line is the benchmark's comparison and the controls' most
    // frequent call. The points lie inside the image (the walk is clipped).
    // With a painter open the painter draws them, so that whatever state a
    // caller gave it (a clip) holds for the line too.
    const QRgb value = color.rgb();
    uchar* bits = FImage->bits();
    const qsizetype stride = FImage->bytesPerLine();
    for (const QPoint& p : FLinePoints) reinterpret_cast<QRgb*>(bits + p.y() * stride)[p.x()] = value;
  } else {
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QPen(color, 0));
    painter.drawPoints(FLinePoints.data(), static_cast<int>(FLinePoints.size()));
  }
  FLinePoints.clear();
}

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

void TCanvas::LineTo(int X, int Y) {
  const TPoint from = PenPos;
  PenPos = {X, Y};
  const TPoint points[2] = {from, PenPos};
  Changing();
  PaintPath(points, false);
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
  Changing();
  PaintPath(Points, false);
  Changed();
}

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
    painter.translate(-0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
  }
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

void TCanvas::Rectangle(const TRect& Rect) {
  if (!CanDraw()) return;
  Changing();
  if (FBrush.Style() != bsClear && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top) {
    // Without an outline the inside alone is filled, which ends one pixel
    // short of the right and bottom edges, as a polygon's fill does.
    const TRect inside = FPen.Style() == psClear ? TRect{Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1} : Rect;
    QPainter& painter = Painter();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(ToQRect(inside), ColorToQColor(FBrush.Color()));
  }
  if (FPen.Style() != psClear && Rect.Right > Rect.Left && Rect.Bottom > Rect.Top) {
    const int r = Rect.Right - 1, b = Rect.Bottom - 1;
    const TPoint corners[4] = {{Rect.Left, Rect.Top}, {r, Rect.Top}, {r, b}, {Rect.Left, b}};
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

void TCanvas::FillRect(const TRect& Rect) {
  if (!CanDraw() || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  Changing();
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(ToQRect(Rect), ColorToQColor(FBrush.Color()));
  Changed();
}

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

TSize TCanvas::TextExtent(std::string_view Text) {
  const QFontMetrics metrics(FFont.ToQFont());
  return {metrics.horizontalAdvance(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))),
          metrics.height()};
}

void TCanvas::TextOut(int X, int Y, std::string_view Text) {
  if (!CanDraw()) return;
  Changing();
  const QFont font = FFont.ToQFont();
  const QFontMetrics metrics(font);
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FBrush.Style() != bsClear)
    painter.fillRect(QRect(X, Y, metrics.horizontalAdvance(text), metrics.height()), ColorToQColor(FBrush.Color()));
  painter.setFont(font);
  painter.setPen(ColorToQColor(FFont.Color()));
  painter.drawText(X, Y + metrics.ascent(), text);
  PenPos = {X + metrics.horizontalAdvance(text), Y};
  Changed();
}

int TCanvas::DrawText(std::string_view Text, TRect& Rect, unsigned Format) {
  const QFont font = FFont.ToQFont();
  const QFontMetrics metrics(font);
  const auto measure = [&metrics](std::string_view Run) {
    return metrics.horizontalAdvance(QString::fromUtf8(Run.data(), static_cast<qsizetype>(Run.size())));
  };
  const TTextLayout layout = LayoutText(Text, Rect.Right - Rect.Left, Format, measure);
  const int lineHeight = metrics.height();
  const int textHeight = lineHeight * static_cast<int>(layout.Lines.size());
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
  painter.save();
  if ((Format & DT_NOCLIP) == 0) painter.setClipRect(ToQRect(Rect), Qt::IntersectClip);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setFont(font);
  const QColor textColor = ColorToQColor(FFont.Color());
  for (const TTextLine& line : layout.Lines) {
    int x = Rect.Left;
    if ((Format & DT_CENTER) != 0)
      x = Rect.Left + FloorDiv(Rect.Right - Rect.Left - line.Width, 2);
    else if ((Format & DT_RIGHT) != 0)
      x = Rect.Right - line.Width;
    if (FBrush.Style() != bsClear) painter.fillRect(QRect(x, y, line.Width, lineHeight), ColorToQColor(FBrush.Color()));
    const QString text = QString::fromUtf8(line.Text.data(), static_cast<qsizetype>(line.Text.size()));
    painter.setPen(textColor);
    painter.drawText(x, y + metrics.ascent(), text);
    if (line.Underline >= 0) {
      const std::string_view bytes(line.Text);
      std::size_t end = static_cast<std::size_t>(line.Underline) + 1;
      while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0u) == 0x80u) ++end;
      const int start = x + measure(bytes.substr(0, static_cast<std::size_t>(line.Underline)));
      const int width = measure(bytes.substr(static_cast<std::size_t>(line.Underline), end - line.Underline));
      painter.fillRect(
          QRect(start, y + metrics.ascent() + metrics.underlinePos(), width, std::max(1, metrics.lineWidth())),
          textColor);
    }
    y += lineHeight;
  }
  painter.restore();
  return textHeight;
}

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

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
  if (!CanDraw() || Source.FImage == nullptr || Source.FImage->isNull()) return;
  Changing();
  if (&Source != this) Source.Release();
  // Drawing an image into itself through one painter is undefined: copy first.
  const QImage source = &Source == this ? FImage->copy(ToQRect(SourceRect)) : Source.FImage->copy(ToQRect(SourceRect));
  QPainter& painter = Painter();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(ToQRect(Dest), source);
  Changed();
}

bool AlphaBlend(HDC Dest, int XDest, int YDest, int WDest, int HDest, HDC Src, int XSrc, int YSrc, int WSrc, int HSrc,
                TBlendFunction Blend) {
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

} // namespace platform
