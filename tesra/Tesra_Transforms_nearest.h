// The row loop of the nearest-neighbour fill by blocks, shared by the AVX2
// and the AVX-512 file of the transfer unit. Each file instantiates it with
// its own block forms under its own flags; internal linkage keeps the
// copies apart.
//
// A block form W has One and Two (block b's eight pixels from one or two
// windows of source pixels, TNearestBlocks) and Store (eight pixels to a row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tesra/Tesra_Transforms_Routines.h"

namespace tesra {
namespace transforms {
namespace {

template <typename W>
void FillMixedBlocksWith(const TColor32* SrcRow, const TNearestBlocks& Blocks, const std::int32_t* Map, TColor32* D) {
  for (int b = 0; b < Blocks.Blocks; ++b) {
    TColor32* Out = D + NearestBlock * b;
    switch (Blocks.Kind[b]) {
    case 1: W::Store(Out, W::One(SrcRow, Blocks, b)); break;
    case 2: W::Store(Out, W::Two(SrcRow, Blocks, b)); break;
    default:
      for (int k = 0; k < NearestBlock; ++k) Out[k] = SrcRow[Map[NearestBlock * b + k]];
      break;
    }
  }
}

template <typename W>
void FillNearestBlocksWith(const TNearestRows& Rows, const TNearestBlocks& Blocks, const std::int32_t* Map, int Count) {
  // Copies of the tables, so that the stores cannot make the compiler reload them.
  const TNearestBlocks B = Blocks;
  const TNearestRows R = Rows;
  const int Tail = NearestBlock * B.Blocks;
  for (int r = 0; r < R.Count; ++r) {
    TColor32* D = R.Dst + static_cast<std::ptrdiff_t>(r) * R.DstPitch;
    if (r > 0 && R.Index[r] == R.Index[r - 1]) {
      std::memcpy(D, D - R.DstPitch, static_cast<std::size_t>(Count) * sizeof(TColor32));
      continue;
    }
    const TColor32* SrcRow = R.Src + static_cast<std::ptrdiff_t>(R.Index[r]) * R.SrcPitch;
    // Where every block has one form (the usual case: a scale), a loop
    // without the choice.
    if (B.Uniform == 1) {
      for (int b = 0; b < B.Blocks; ++b) W::Store(D + NearestBlock * b, W::One(SrcRow, B, b));
    } else if (B.Uniform == 2) {
      for (int b = 0; b < B.Blocks; ++b) W::Store(D + NearestBlock * b, W::Two(SrcRow, B, b));
    } else {
      FillMixedBlocksWith<W>(SrcRow, B, Map, D);
    }
    for (int i = Tail; i < Count; ++i) D[i] = SrcRow[Map[i]];
  }
}

} // namespace
} // namespace transforms
} // namespace tesra
