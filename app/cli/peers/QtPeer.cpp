/*
 * Times pixel, line, stretch and flip tasks with Qt's raster engine on premultiplied images.
 * Prepare must come first: it builds FTarget from the source, plus a clear FDest for stretches.
 * Time draws through a QPainter except for plain pixel stores and flips, and Pixel then reads the
 * image that was written.
 */
#include "app/cli/peers/QtPeer.h"

#include <QPainter>
#include <cstring>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

namespace {

QImage PremultipliedImage(const tesra::TBitmap32* Source, int Side) {
  QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
  std::vector<std::uint32_t> pixels;
  CopyPremultiplied(Source, Side, pixels);
  // Rows are placed through scanLine, so the copy does not depend on how QImage lays them out.
  for (int y = 0; y < Side; ++y)
    std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Side),
                static_cast<std::size_t>(Side) * sizeof(std::uint32_t));
  return image;
}

// QColor takes straight alpha and premultiplies when it fills.
QColor ColorOf(tesra::TColor32 C) { return QColor(qRed(C), qGreen(C), qBlue(C), qAlpha(C)); }

} // namespace

std::string TQtPeer::Version() const { return qVersion(); }

void TQtPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) {
  FStretch = Task.Shape == psStretch;
  FTarget = PremultipliedImage(Source, Task.Size);
  if (FStretch) {
    FDest = QImage(Task.DstSize, Task.DstSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which a blended stretch would mix into its result.
    FDest.fill(Qt::transparent);
  }
}

void TQtPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  const QColor color = ColorOf(Task.Color);
  const QRgb premultiplied = Premultiply(Task.Color);
  switch (Task.Shape) {
  case psPixel: {
    if (!Task.Over && !Task.Antialias) {
      // setPixel stores the number unchanged in this format, so it needs the premultiplied colour,
      // unlike the painter calls.
      TimeIntPixels(Task, Timer, [&](int X, int Y) { FTarget.setPixel(X, Y, premultiplied); });
      return;
    }
    QPainter painter(&FTarget);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Task.Antialias) {
      painter.setRenderHint(QPainter::Antialiasing);
      TimeFloatPixels(Task, Timer, [&](float X, float Y) { painter.fillRect(QRectF(X, Y, 1, 1), color); });
    } else {
      TimeIntPixels(Task, Timer, [&](int X, int Y) { painter.fillRect(QRect(X, Y, 1, 1), color); });
    }
    return;
  }
  case psLine: {
    QPainter painter(&FTarget);
    // Antialiased lines blend even when Over is false; only hard-edged ones can replace the pixels
    // under them.
    painter.setCompositionMode(Task.Over || Task.Antialias ? QPainter::CompositionMode_SourceOver
                                                           : QPainter::CompositionMode_Source);
    if (Task.Antialias) {
      // Pixel centres lie at .5 in QPainter's coordinates; a width of 1
      // covers one pixel across.
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(color, 1.0));
      TimeLines(Task, Timer, [&](int C, int X2, int Y2) {
        painter.drawLine(QPointF(C + 0.5, C + 0.5), QPointF(X2 + 0.5, Y2 + 0.5));
      });
    } else {
      // Width 0: the cosmetic one-pixel pen of the non-antialiased lines.
      painter.setPen(QPen(color, 0));
      TimeLines(Task, Timer, [&](int C, int X2, int Y2) { painter.drawLine(C, C, X2, Y2); });
    }
    return;
  }
  case psStretch: {
    QPainter painter(&FDest);
    painter.setCompositionMode(Task.Over ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    // The hint is only on or off, so the linear and spline filters get the same smoothing here.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, Task.Filter != tesra::sfNearest);
    const QRect target(0, 0, Task.DstSize, Task.DstSize);
    const QRect source(0, 0, Task.Size, Task.Size);
    TimeRepeated(Timer, Task.Count, [&] { painter.drawImage(target, FTarget, source); });
    return;
  }
  // mirror works in place, so each pass flips the last result and an even Count ends with the
  // original picture. Horizontal selects exactly one of the two axes.
  case psFlip: TimeRepeated(Timer, Task.Count, [&] { FTarget.mirror(Task.Horizontal, !Task.Horizontal); }); return;
  }
}

// Returns the premultiplied value; X and Y must lie within the image.
tesra::TColor32 TQtPeer::Pixel(int X, int Y) const {
  const QImage& image = FStretch ? FDest : FTarget;
  return reinterpret_cast<const QRgb*>(image.constScanLine(Y))[X];
}

} // namespace tesrabench
