// Qt's raster engine: QPainter on a QImage in ARGB32 premultiplied.
#pragma once

#include <QImage>

#include "app/cli/peers/Peer.h"

namespace tesrabench {

class TQtPeer : public TPeer {
public:
  const char* Name() const override { return "Qt raster"; }
  std::string Version() const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;

private:
  QImage FTarget;
  QImage FDest;
  bool FStretch = false;
};

} // namespace tesrabench
