// The table of equivalent work: for each test of ours, what each peer
// does in its place, or "n/a" where it has nothing that compares, and how
// the work differs.
#pragma once

#include <string>
#include <vector>

#include "app/cli/peers/Peer.h"

namespace tesrabench {

// Qt raster, pixman, Cairo, memcpy, in the order of MakePeers.
inline constexpr int PeerColumns = 4;
inline constexpr const char* NoPeerWork = "n/a";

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
  const char* Differs;
};

const std::vector<TPeerEquivalence>& PeerEquivalences();
// The row of Test; null where there is none.
const TPeerEquivalence* FindEquivalence(const std::string& Test, bool Blend);
bool HasPeerWork(const TPeerEquivalence& Row, int Column);
// The task of Row with its shape, mode and colour; sizes and counts unset.
TPeerTask TaskOf(const TPeerEquivalence& Row);

// The names of the columns, for the header of the table.
extern const char* const PeerColumnNames[PeerColumns];

// The table as --list-peers prints it, and as the README carries it.
std::string PeerTableText();
std::string PeerTableMarkdown();

} // namespace tesrabench
