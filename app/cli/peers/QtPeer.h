// Qt's raster engine: QPainter on a QImage in ARGB32 premultiplied, the
// image's pixels held by a bitmap of the library's.
#pragma once

#include <QImage>

#include "app/cli/peers/Peer.h"

namespace tesrabench {

class TQtPeer : public TPeer {
public:
  const char* Name() const override { return "Qt raster"; }
  std::string Version() const override;
  std::vector<std::string> Calls(const TPeerTask& Task) const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;

private:
  void TimePixels(const TPeerTask& Task, TChronograph& Timer);
  void TimeLines(const TPeerTask& Task, TChronograph& Timer);

  tesra::TBitmap32 FTargetBits;
  tesra::TBitmap32 FDestBits;
  QImage FTarget;
  QImage FDest;
  // What QImage::mirrored returned: the flip's result where it is the call.
  QImage FMirrored;
  const QImage* FResult = &FTarget;
};

} // namespace tesrabench
