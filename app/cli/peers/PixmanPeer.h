// pixman: fills, trapezoids, triangles and transformed composites on
// a8r8g8b8 images (premultiplied).
#pragma once

#include "app/cli/peers/Peer.h"

// Declares the pixman peer, which owns two bitmaps and the images laid over them; Prepare fills
// them, Time draws and Pixel reads back. The union is only declared, which is enough for the image
// pointers without including pixman.h.
typedef union pixman_image pixman_image_t;

namespace tesrabench {

class TPixmanPeer : public TPeer {
public:
  TPixmanPeer() = default;
  ~TPixmanPeer() override;
  // A copy would hold the same image pointers and release them a second time.
  TPixmanPeer(const TPixmanPeer&) = delete;
  TPixmanPeer& operator=(const TPixmanPeer&) = delete;

  const char* Name() const override { return "pixman"; }
  std::string Version() const override;
  std::vector<std::string> Calls(const TPeerTask& Task) const override;
  void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) override;
  void Time(const TPeerTask& Task, TChronograph& Timer) override;
  tesra::TColor32 Pixel(int X, int Y) const override;

private:
  void Release();
  void TimePixels(const TPeerTask& Task, TChronograph& Timer);
  void TimeStretch(const TPeerTask& Task, TChronograph& Timer);

  // The surface for pixels and lines, but the source for stretches and flips.
  tesra::TBitmap32 FTargetBits;
  tesra::TBitmap32 FDestBits;
  pixman_image_t* FTarget = nullptr;
  pixman_image_t* FDest = nullptr;
  // Stretches and flips write into the second image.
  bool FIntoDest = false;
};

} // namespace tesrabench
