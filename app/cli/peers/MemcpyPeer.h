// The limit of a flip: memcpy of the same bytes from one buffer to another.
#pragma once

#include <cstdint>
#include <vector>

#include "app/cli/peers/Peer.h"

namespace tesrabench {

class TMemcpyPeer : public TPeer {
public:
  const char* Name() const override { return "memcpy"; }
  std::string Version() const override { return "C library"; }
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;
  bool IsLimit() const override { return true; }

private:
  std::vector<std::uint32_t> FSource;
  std::vector<std::uint32_t> FDest;
  int FSide = 0;
};

} // namespace tesrabench
