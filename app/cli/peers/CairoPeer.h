// Cairo: rectangles, strokes and surface patterns on ARGB32 image surfaces
// (premultiplied).
#pragma once

#include <cstdint>
#include <vector>

#include "app/cli/peers/Peer.h"

// Repeats Cairo's own typedef, which C++ permits for the same type, so that users of this header
// need not include cairo.h.
typedef struct _cairo_surface cairo_surface_t;

namespace tesrabench {

class TCairoPeer : public TPeer {
public:
  TCairoPeer() = default;
  ~TCairoPeer() override;
  // A copy would destroy the same surfaces a second time.
  TCairoPeer(const TCairoPeer&) = delete;
  TCairoPeer& operator=(const TCairoPeer&) = delete;

  const char* Name() const override { return "Cairo"; }
  std::string Version() const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;

private:
  void Release();

  // Backing memory of the two surfaces; reallocating it leaves them with dangling pointers.
  std::vector<std::uint32_t> FTargetPixels;
  std::vector<std::uint32_t> FDestPixels;
  cairo_surface_t* FTarget = nullptr;
  cairo_surface_t* FDest = nullptr;
  int FTargetSide = 0;
  int FDestSide = 0;
  // Set by Prepare; tells Time and Pixel which surface receives the work.
  bool FIntoDest = false;
};

} // namespace tesrabench
