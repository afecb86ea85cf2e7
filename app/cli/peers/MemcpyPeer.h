// The limit of a flip or a 1:1 copy: memcpy of the same bytes from one
// bitmap to another, both allocated and aligned as the library's are.
#pragma once

#include "app/cli/peers/Peer.h"

namespace tesrabench {

class TMemcpyPeer : public TPeer {
public:
  const char* Name() const override { return "memcpy"; }
  std::string Version() const override { return "C library"; }
  std::vector<std::string> Calls(const TPeerTask& Task) const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;
  bool IsLimit() const override { return true; }

private:
  tesra::TBitmap32 FSource;
  tesra::TBitmap32 FDest;
};

} // namespace tesrabench
