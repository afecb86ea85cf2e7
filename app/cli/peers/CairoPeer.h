// Cairo: rectangles, strokes and surface patterns on ARGB32 image surfaces
// (premultiplied).
#pragma once

#include "app/cli/peers/Peer.h"

// Repeats the typedef of cairo.h, so that whoever includes this header needs no Cairo header; C++
// accepts the same typedef twice.
typedef struct _cairo_surface cairo_surface_t;

namespace tesrabench {

class TCairoPeer : public TPeer {
public:
  TCairoPeer() = default;
  ~TCairoPeer() override;
  // Not copyable: a memberwise copy would leave two objects holding the same FTarget and FDest
  // pointers.
  TCairoPeer(const TCairoPeer&) = delete;
  TCairoPeer& operator=(const TCairoPeer&) = delete;

  const char* Name() const override { return "Cairo"; }
  std::string Version() const override;
  std::vector<std::string> Calls(const TPeerTask& Task) const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;

private:
  void Release();

  tesra::TBitmap32 FTargetBits;
  tesra::TBitmap32 FDestBits;
  // Starts null, so that a peer not yet prepared holds no surface.
  cairo_surface_t* FTarget = nullptr;
  cairo_surface_t* FDest = nullptr;
  bool FIntoDest = false;
};

} // namespace tesrabench
