// The table of equivalent work: for each test of ours, what each peer
// does in its place ("n/a" where it has nothing that compares), and how its
// pixels stand to ours, which the suite checks.
#pragma once

#include <string>
#include <vector>

#include "app/cli/peers/Peer.h"

namespace tesrabench {

// Qt raster, pixman, Cairo, memcpy, in the order of MakePeers.
inline constexpr int PeerColumns = 4;
inline constexpr const char* NoPeerWork = "n/a";

// Our rate over the best peer's that we aim for, and over memcpy's where
// memcpy bounds the work.
inline constexpr double PeerGoal = 2.0;
inline constexpr double MemcpyGoal = 0.95;

// How a peer's pixels stand to ours after the same work on the same
// opaque background. Ours are taken premultiplied where we store, and by
// their colour channels where we blend (we blend the alpha channel too,
// the peers leave an opaque pixel opaque).
enum TPixelMatch : int {
  // Every pixel the same.
  pmSame,
  // The platform canvas's tests: the same pixels change (the canvas takes
  // the colour without alpha, as a COLORREF).
  pmPlaces,
  // Lines: the same lines, some pixels one step aside (each walks its own
  // way and ends on its own rule); every changed pixel lies within one
  // step of one the other changed.
  pmLineWalk,
  // Antialiased: the same places within one pixel, coverage weighted in
  // its own way.
  pmCoverage,
  // Stretches: at equal sides a copy (blended: within two steps of
  // rounding); scaled, each its own sample positions.
  pmSampling,
  // Stretches with another kernel than ours.
  pmKernel,
  // The platform's AlphaBlend: its source is transparent throughout (the
  // canvas's pixels keep no alpha), so nothing changes, on either side:
  // the peers blend the same source.
  pmTransparentSource,
  // A bound, not the work: the bitmap's bytes copied, not flipped.
  pmCopy,
  pmNoWork
};

// The phrase of the table for Match.
const char* PixelMatchText(TPixelMatch Match);

struct TPeerEquivalence {
  // The test's name in the log.
  const char* Test;
  // Transfer tests come twice: -1 for either, else 0 blending off, 1 on.
  int Blend;
  TPeerShape Shape;
  bool Over;
  bool Antialias;
  tesra::TStretchFilter Filter;
  bool Horizontal;
  tesra::TColor32 Color;
  const char* Work[PeerColumns];
  TPixelMatch Match[PeerColumns];
  // What differs in our own work, for every peer alike.
  const char* Differs;
};

const std::vector<TPeerEquivalence>& PeerEquivalences();
// The row of Test; null where there is none.
const TPeerEquivalence* FindEquivalence(const std::string& Test, bool Blend);
bool HasPeerWork(const TPeerEquivalence& Row, int Column);
// Whether Row's test draws with the platform's canvas (its pixels, lines,
// stretch-draw and AlphaBlend) rather than the library: the peers then
// start from the platform's bitmaps, so that they blend what it blends.
bool PlatformTest(const TPeerEquivalence& Row);
// Whether the Transfer page's Blend box is checked when Row's test runs (the
// platform's button runs AlphaBlend only then).
bool BlendBoxOf(const TPeerEquivalence& Row);
// The task of Row with its shape, mode and colour; sizes and counts unset.
TPeerTask TaskOf(const TPeerEquivalence& Row);

// The names of the columns, for the header of the table.
extern const char* const PeerColumnNames[PeerColumns];

// The table as --list-peers prints it (with each peer's calls), and as the
// README carries it.
std::string PeerTableText();
std::string PeerTableMarkdown();

} // namespace tesrabench
