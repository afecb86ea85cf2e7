// The kernel resampler's public part: the reconstruction kernels and the
// per-axis mapping tables (for each destination pixel, the source pixels
// that contribute and their weights), built once per size pair.
#pragma once

#include <cstdint>
#include <vector>

#include "tesra/Tesra.h"

namespace tesra {

// Raised for transfer arguments that cannot be used.
class ETransformError : public Exception {
public:
  using Exception::Exception;
};

// One source position along an axis and its weight (256 = 1.0; may be negative).
struct TClusterEntry {
  std::int32_t Pos;
  std::int32_t Weight;
  friend bool operator==(const TClusterEntry&, const TClusterEntry&) = default;
};
// The contributions to one destination pixel along one axis.
using TCluster = std::vector<TClusterEntry>;
// One cluster per destination column (or row) of the clipped range.
using TMappingTable = std::vector<TCluster>;

using TFilterProc = float (*)(float X);

float BoxFilter(float X);
float LinearFilter(float X);
float SplineFilter(float X);
float LanczosFilter(float X);
float MitchellFilter(float X);
float SincPi(float X);

// Indexed by TStretchFilter.
extern const TFilterProc FilterKernels[5];
extern const float FilterRadii[5];

// The clusters of destination pixels ClipLo..ClipHi - 1 when the whole
// source range SrcLo..SrcHi - 1 is mapped onto DstLo..DstHi - 1. Each
// cluster's weights sum to 256 and its positions lie in the source range.
// A one-pixel destination range asked for more than one cluster raises
// EAssertionFailed.
TMappingTable BuildMappingTable(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                                std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter);

namespace detail {
// The largest |x| at which the filter's kernel can reach Threshold in
// magnitude (negative when it never does), at most the filter's radius.
double KernelReach(TStretchFilter Filter, double Threshold);
// BuildMappingTable as first written, every tap of the support in extended
// precision: the twin the faster builder is held equal to.
TMappingTable BuildMappingTableReference(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo,
                                         std::int32_t ClipHi, std::int32_t SrcLo, std::int32_t SrcHi,
                                         TStretchFilter Filter);
// What building a table costs: the taps whose weights are computed, and the
// entries the table keeps.
struct TMappingCost {
  std::int64_t TapsComputed;
  std::int64_t Entries;
};
TMappingCost MappingTableCost(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                              std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter, bool Reference);
} // namespace detail

} // namespace tesra
