#include "app/cli/peers/QtPeer.h"

#include <QPainter>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

namespace {

QImage ImageOn(tesra::TBitmap32& Bits) {
  return QImage(reinterpret_cast<uchar*>(Bits.Bits), Bits.Width, Bits.Height, Bits.Width * 4,
                QImage::Format_ARGB32_Premultiplied);
}

// QColor takes straight alpha and premultiplies when it fills.
QColor ColorOf(tesra::TColor32 C) { return QColor(qRed(C), qGreen(C), qBlue(C), qAlpha(C)); }

// The calls of each kind of work, in the order Calls names them.
enum TStoreCall { qsSetPixel, qsScanLine };
enum TOverCall { qoFillRect, qoFillRectClipped, qoPointsClipped };
enum TFlipCall { qfMirror, qfMirrored };
// Lines and stretches: without and with a clip rectangle the size of the
// image (Qt's raster engine takes a faster path when it has one), and for
// an opaque colour stored or blended, the same pixels either way.
constexpr int ClippedCall = 1;
constexpr int BlendedCall = 2;

} // namespace

std::string TQtPeer::Version() const { return qVersion(); }

std::vector<std::string> TQtPeer::Calls(const TPeerTask& Task) const {
  switch (Task.Shape) {
  case psPixel:
    if (!Task.Over && !Task.Antialias) return {"QImage::setPixel", "scanLine(y)[x] = colour"};
    if (Task.Antialias) return {"antialiased fillRect of a 1 x 1 QRectF", "antialiased fillRect, clip set"};
    return {"1 x 1 fillRect", "1 x 1 fillRect, clip set", "drawPoints in batches, clip set"};
  case psLine:
    if (!Task.Over && OpaqueColor(Task))
      return {"drawLine, Source", "drawLine, Source, clip set", "drawLine, SourceOver",
              "drawLine, SourceOver, clip set"};
    return {"drawLine", "drawLine, clip set"};
  case psStretch: return {"drawImage", "drawImage, clip set"};
  case psFlip: return {"QImage::mirror in place", "QImage::mirrored into a new image"};
  }
  return {};
}

void TQtPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) {
  CopyPremultiplied(Source, Task.Size, FTargetBits);
  FTarget = ImageOn(FTargetBits);
  FResult = &FTarget;
  FMirrored = QImage();
  if (Task.Shape == psStretch) {
    CopyPremultiplied(Dest, Task.DstSize, FDestBits);
    FDest = ImageOn(FDestBits);
    FResult = &FDest;
  }
}

void TQtPeer::TimePixels(const TPeerTask& Task, TChronograph& Timer) {
  const QColor color = ColorOf(Task.Color);
  const QRgb premultiplied = Premultiply(Task.Color);
  if (!Task.Over && !Task.Antialias) {
    if (Task.Call == qsSetPixel) {
      TimeIntPixels(Task, Timer, [&](int X, int Y) { FTarget.setPixel(X, Y, premultiplied); });
    } else {
      // The first write access detaches the image; scanLine is then a
      // plain address computation.
      FTarget.bits();
      TimeIntPixels(Task, Timer,
                    [&](int X, int Y) { reinterpret_cast<QRgb*>(FTarget.scanLine(Y))[X] = premultiplied; });
    }
    return;
  }
  QPainter painter(&FTarget);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (Task.Call != 0) painter.setClipRect(FTarget.rect());
  if (Task.Antialias) {
    painter.setRenderHint(QPainter::Antialiasing);
    TimeFloatPixels(Task, Timer, [&](float X, float Y) { painter.fillRect(QRectF(X, Y, 1, 1), color); });
    return;
  }
  if (Task.Call != qoPointsClipped) {
    TimeIntPixels(Task, Timer, [&](int X, int Y) { painter.fillRect(QRect(X, Y, 1, 1), color); });
    return;
  }
  QPen pen(color, 0);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  std::vector<QPoint> points;
  for (const tesra::TPoint& p : IntPoints(Task)) points.emplace_back(p.X, p.Y);
  TimePixelBatches(Task, Timer, [&](int N) { painter.drawPoints(points.data(), N); });
}

void TQtPeer::TimeLines(const TPeerTask& Task, TChronograph& Timer) {
  QPainter painter(&FTarget);
  const bool store = !Task.Over && !(OpaqueColor(Task) && Task.Call >= BlendedCall);
  painter.setCompositionMode(store ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
  if (Task.Call % 2 == ClippedCall) painter.setClipRect(FTarget.rect());
  // Width 0: the cosmetic one-pixel pen (a pen of width 1 gives the same
  // pixels); a flat cap leaves the end point out, as our lines do.
  QPen pen(ColorOf(Task.Color), 0);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  if (Task.Antialias) {
    // Pixel centres lie at .5 in QPainter's coordinates.
    painter.setRenderHint(QPainter::Antialiasing);
    tesrabench::TimeLines(Task, Timer, [&](int C, int X2, int Y2) {
      painter.drawLine(QPointF(C + 0.5, C + 0.5), QPointF(X2 + 0.5, Y2 + 0.5));
    });
  } else {
    // Integer ends: Qt's aliased raster puts them on the pixels of those
    // coordinates.
    tesrabench::TimeLines(Task, Timer, [&](int C, int X2, int Y2) { painter.drawLine(C, C, X2, Y2); });
  }
}

void TQtPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  switch (Task.Shape) {
  case psPixel: TimePixels(Task, Timer); return;
  case psLine: TimeLines(Task, Timer); return;
  case psStretch: {
    QPainter painter(&FDest);
    painter.setCompositionMode(Task.Over ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, PeerFilterOf(Task) != tesra::sfNearest);
    if (Task.Call == ClippedCall) painter.setClipRect(FDest.rect());
    const QRect target(0, 0, Task.DstSize, Task.DstSize);
    const QRect source(0, 0, Task.Size, Task.Size);
    TimeRepeated(Timer, Task.Count, [&] { painter.drawImage(target, FTarget, source); });
    return;
  }
  case psFlip:
    if (Task.Call == qfMirrored) {
      FResult = &FMirrored;
      TimeRepeated(Timer, Task.Count, [&] { FMirrored = FTarget.mirrored(Task.Horizontal, !Task.Horizontal); });
    } else {
      TimeRepeated(Timer, Task.Count, [&] { FTarget.mirror(Task.Horizontal, !Task.Horizontal); });
    }
    return;
  }
}

tesra::TColor32 TQtPeer::Pixel(int X, int Y) const {
  return reinterpret_cast<const QRgb*>(FResult->constScanLine(Y))[X];
}

} // namespace tesrabench
