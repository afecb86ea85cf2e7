// Another raster library doing the work of one of our tests: Qt's raster
// engine, pixman, Cairo, or a plain memcpy as the limit of a flip. Each
// peer draws into surfaces of its own, in its own premultiplied format, on
// the same sizes, counts, colour and coordinates as the test beside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/BenchSuites.h"
#include "app/core/Chron.h"
#include "tesra/Tesra.h"

namespace tesrabench {

enum TPeerShape : int { psPixel, psLine, psStretch, psFlip };

// What one test of ours does, as far as a peer needs to know.
struct TPeerTask {
  TPeerShape Shape = psPixel;
  // Blended by the colour's (or the source's) alpha; otherwise stored.
  bool Over = false;
  // Anti-aliased coverage: a 1 x 1 square at the float coordinates of a
  // pixel test, or an anti-aliased line.
  bool Antialias = false;
  tesra::TStretchFilter Filter = tesra::sfNearest;
  bool Horizontal = true;
  // Straight alpha, as the library takes it; each peer premultiplies.
  tesra::TColor32 Color = TestColor;
  int Count = 0;
  // Side of the bitmap drawn into (the source of a stretch), and of the
  // destination of a stretch.
  int Size = 0;
  int DstSize = 0;
  // Line length of the fan.
  int Length = 0;
  // Pixel tests: the table's coordinates in turn, or the fixed ones.
  bool Randomize = false;
  const TPixelTables* Tables = nullptr;
  // Which of the peer's calls for this work (an index into its Calls).
  int Call = 0;
};

// The filter a peer's stretch samples with. At equal sides our transfers
// copy (or blend) each source pixel onto its own place whatever the filter,
// so each peer's same work is its unfiltered draw: a bilinear or cubic draw
// at scale 1 would be the slower of two calls for the same pixels, or
// other pixels for a kernel that smooths at scale 1.
inline tesra::TStretchFilter PeerFilterOf(const TPeerTask& Task) {
  return Task.Size == Task.DstSize ? tesra::sfNearest : Task.Filter;
}

class TPeer {
public:
  virtual ~TPeer() = default;
  // As the log, the table and the reports name it.
  virtual const char* Name() const = 0;
  virtual std::string Version() const = 0;
  // The calls that do Task's work, all of them giving the same pixels, so
  // that the fastest can stand for the peer; the first is the plainest.
  // Empty where the peer has nothing that does this work.
  virtual std::vector<std::string> Calls(const TPeerTask& Task) const = 0;
  // Untimed: makes the surfaces for Task, their pixels those of Source
  // (premultiplied), or transparent black where Source is null or smaller.
  // A stretch draws into a second surface, its pixels those of Dest.
  virtual void Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) = 0;
  // The test loop of Task with Task.Call on the prepared surfaces, timed on
  // Timer after the same calibration loop as our test's.
  virtual void Time(const TPeerTask& Task, TChronograph& Timer) = 0;
  // A pixel of the surface the work wrote to, premultiplied ARGB.
  virtual tesra::TColor32 Pixel(int X, int Y) const = 0;
  // A bound on the work rather than a library doing it (memcpy beside a
  // flip): shown, but never the best peer a ratio is taken against.
  virtual bool IsLimit() const { return false; }
};

// Qt raster, pixman, Cairo, memcpy: the columns of the equivalence table.
std::vector<std::unique_ptr<TPeer>> MakePeers();
// Whether the peer named Name is a limit rather than a library (memcpy).
bool PeerIsLimit(const std::string& Name);

// The straight-alpha colour C premultiplied, each channel rounded to nearest.
tesra::TColor32 Premultiply(tesra::TColor32 C);

// Source's pixels premultiplied into Surface, sized Side x Side; pixels
// beyond Source are transparent black. The peers draw into bitmaps of the
// library's own, so that their storage is allocated and aligned as ours.
void CopyPremultiplied(const tesra::TBitmap32* Source, int Side, tesra::TBitmap32& Surface);

} // namespace tesrabench
