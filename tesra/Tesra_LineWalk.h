// The walks of LineA after its start pixel and of Line and LineT, written
// once for the scalar blenders (Tesra.cpp) and the vector ones
// (Tesra_DrawingEx_sse2.cpp). They have internal linkage: each file
// compiles its own copy under its own flags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tesra {
namespace {

// Plots the start pixel and every pixel short of the end. E stays within
// 0 .. 2 x DMajor, which fits: a bitmap with two rows or more is narrower
// than 2^30 pixels, and a single-row one has no minor steps.
template <typename TPlot>
inline void WalkBresenham(std::uint32_t* P, int DMajor, int DMinor, std::ptrdiff_t StepMajor, std::ptrdiff_t StepMinor,
                          TPlot Plot) {
  int E = DMajor / 2;
  for (int n = DMajor; n > 0; --n) {
    Plot(*P);
    P += StepMajor;
    E += DMinor;
    // Selected, not branched on: the minor steps of most slopes follow no
    // pattern short enough for a predictor.
    const bool Minor = E > DMajor;
    P += Minor ? StepMinor : 0;
    E -= Minor ? DMajor : 0;
  }
}

// Q32 is DMinor x 2^32 / DMajor; the accumulator keeps its top bits (the
// exact diagonal, 2^32, wraps to 0, so both coordinates step every time).
// The minor coordinate steps when the sum wraps or does not grow; the
// weight is the accumulator's top byte. TBlender gives Master(B, M), one
// pixel, and MasterPair(B0, M0, B1, M1), two different pixels.
template <typename TAccumulator, typename TBlender>
inline void WalkAntialiased(std::uint32_t* P, int DMajor, std::uint64_t Q32, std::ptrdiff_t StepMajor,
                            std::ptrdiff_t StepMinor, const TBlender Blender, bool L, const std::uint8_t* Gamma) {
  constexpr int AccumulatorBits = 8 * sizeof(TAccumulator);
  const auto EA = static_cast<TAccumulator>(Q32 >> (32 - AccumulatorBits));
  TAccumulator E = 0;
  for (int n = L ? DMajor : DMajor - 1; n > 0; --n) {
    const auto next = static_cast<TAccumulator>(E + EA);
    if (next <= E) P += StepMinor;
    E = next;
    P += StepMajor;
    const unsigned W = static_cast<unsigned>(E >> (AccumulatorBits - 8));
    // A neighbour of weight 0 stays untouched by the blend anyway; it is
    // not even addressed, since at the last step of a slope the accumulator
    // holds exactly it lies one beyond the end point, maybe off the bitmap.
    if (W != 0)
      Blender.MasterPair(*P, Gamma[255 - W], P[StepMinor], Gamma[W]);
    else
      Blender.Master(*P, Gamma[255]);
  }
}

// Both accumulator widths: a 16-bit one holds any slope of lines up to
// 65536 pixels long. Longer and flatter ones would get an increment of 0,
// which the walk reads as the diagonal and would carry them off the line;
// they take a 32-bit accumulator.
template <typename TBlender>
inline void WalkAntialiased(std::uint32_t* P, int DMajor, std::uint64_t Q32, std::ptrdiff_t StepMajor,
                            std::ptrdiff_t StepMinor, const TBlender Blender, bool L, const std::uint8_t* Gamma) {
  if ((Q32 >> 16) != 0)
    WalkAntialiased<std::uint16_t>(P, DMajor, Q32, StepMajor, StepMinor, Blender, L, Gamma);
  else
    WalkAntialiased<std::uint32_t>(P, DMajor, Q32, StepMajor, StepMinor, Blender, L, Gamma);
}

} // namespace
} // namespace tesra
