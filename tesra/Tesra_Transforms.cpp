#include "tesra/Tesra_Transforms.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_LowLevel.h"
#include "tesra/Tesra_System.h"
#include "tesra/Tesra_Transforms_Routines.h"

namespace tesra {

// ===========================================================================
// Reconstruction kernels
// ===========================================================================

namespace {
// Held in extended precision; each kernel rounds only its result to single.
constexpr long double Pi = 3.14159265358979323846264338327950288L;
constexpr long double TwoThirds = 2.0L / 3.0L;
constexpr long double OneSixth = 1.0L / 6.0L;
constexpr long double SevenThirds = 7.0L / 3.0L;
constexpr long double SixteenThirds = 16.0L / 3.0L;
constexpr long double ThirtyTwoThirds = 32.0L / 3.0L;
} // namespace

float BoxFilter(float X) { return (X > -0.5f && X <= 0.5f) ? 1.0f : 0.0f; }

float LinearFilter(float X) {
  if (X < -1.0f) return 0.0f;
  if (X < 0.0f) return 1.0f + X;
  if (X < 1.0f) return 1.0f - X;
  return 0.0f;
}

float SplineFilter(float X) {
  const float A = std::fabs(X);
  if (A < 1.0f) {
    const float S = A * A;
    return static_cast<float>(0.5L * S * A - S + TwoThirds);
  }
  if (A < 2.0f) {
    const float T = 2.0f - A;
    return static_cast<float>(static_cast<long double>(T) * T * OneSixth * T);
  }
  return 0.0f;
}

float SincPi(float X) {
  if (X == 0.0f) return 1.0f;
  const float P = static_cast<float>(Pi * X);
  return static_cast<float>(std::sin(static_cast<long double>(P)) / P);
}

float LanczosFilter(float X) {
  const float A = std::fabs(X);
  if (A >= 3.0f) return 0.0f;
  return SincPi(A) * SincPi(static_cast<float>(A / 3.0L));
}

float MitchellFilter(float X) {
  const float A = std::fabs(X);
  const float S = A * A;
  const float C = S * A;
  if (A < 1.0f) return static_cast<float>((7.0L * C - 12.0L * S + SixteenThirds) / 6.0L);
  if (A < 2.0f) return static_cast<float>((-SevenThirds * C + 12.0L * S - 20.0L * A + ThirtyTwoThirds) / 6.0L);
  return 0.0f;
}

const TFilterProc FilterKernels[5] = {BoxFilter, LinearFilter, SplineFilter, LanczosFilter, MitchellFilter};
const float FilterRadii[5] = {1.0f, 1.0f, 2.0f, 3.0f, 2.0f};

// ===========================================================================
// Shared helpers
// ===========================================================================

namespace {

[[noreturn]] void AssertionFailure() { throw EAssertionFailed("Assertion failure"); }

// A / B computed in extended precision, then rounded to single.
float SingleRatio(std::int64_t A, std::int64_t B) {
  return static_cast<float>(static_cast<long double>(A) / static_cast<long double>(B));
}

// Round to nearest with ties to even, in the rounding mode every thread
// starts with: the value of nearbyint, without its saving and restoring of
// the floating-point environment, which cost more than the rest of a table
// entry. Saturated to the 32-bit range, so that absurd arguments of the
// public table builder cannot overflow a conversion.
std::int64_t RoundInt(long double V) {
  if (!(V > -2147483648.0L)) return INT32_MIN;
  if (V > 2147483647.0L) return INT32_MAX;
  return std::llrint(V);
}
// Round to nearest, ties to even, of |V| < 2^31 in the rounding mode every
// thread starts with: adding 1.5 x 2^52 leaves no fraction bits, so the
// addition itself rounds, and subtracting it again is exact (the optimiser
// may not fold the pair away without fast-math). Where double arithmetic is
// carried out in wider registers that would not round, nearbyint does.
std::int32_t RoundSmall(double V) {
#if FLT_EVAL_METHOD == 0
  constexpr double Shifter = 6755399441055744.0; // 1.5 x 2^52
  return static_cast<std::int32_t>((V + Shifter) - Shifter);
#else
  return static_cast<std::int32_t>(std::nearbyint(V));
#endif
}

std::int64_t FloorInt(long double V) {
  const std::int64_t R = RoundInt(V);
  return static_cast<long double>(R) > V ? R - 1 : R;
}
std::int64_t CeilInt(long double V) {
  const std::int64_t R = RoundInt(V);
  return static_cast<long double>(R) < V ? R + 1 : R;
}

// Lo <= Hi.
std::int32_t ClampToRange(std::int64_t V, std::int32_t Lo, std::int32_t Hi) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, Lo, Hi));
}

// (Lo + Hi - 1) div 2 with the division truncating towards zero.
std::int32_t MiddleOf(std::int32_t Lo, std::int32_t Hi) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(Lo) + Hi - 1) / 2);
}

// True when the two axes of a transfer have the same ranges, so that one
// table serves both (the square transfers of the benchmark, for one).
bool AxesAlike(const TRect& DstRect, const TRect& DstClip, const TRect& SrcRect) {
  return DstRect.Left == DstRect.Top && DstRect.Right == DstRect.Bottom && DstClip.Left == DstClip.Top &&
         DstClip.Right == DstClip.Bottom && SrcRect.Left == SrcRect.Top && SrcRect.Right == SrcRect.Bottom;
}

// Acc + W x V modulo 2^32: the sums are 32-bit registers in every path, and
// wrapping keeps the scalar and the vector arithmetic equal even where a
// pathological table would overflow them.
inline std::int32_t MulAdd(std::int32_t Acc, std::int32_t W, std::int32_t V) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Acc) +
                                   static_cast<std::uint32_t>(W) * static_cast<std::uint32_t>(V));
}

} // namespace

// ===========================================================================
// Mapping tables
// ===========================================================================

namespace {

// All clusters of a table in one block: cluster k is Entries[First[k]] up to
// Entries[First[k + 1]]. The resampler works on this form, which costs two
// allocations per axis instead of one per destination pixel.
struct TFlatMapping {
  std::vector<TClusterEntry> Entries;
  std::vector<std::int32_t> First;
  // The taps whose weights were computed: what building the table cost.
  std::int64_t Visited = 0;
  std::int32_t Count() const { return static_cast<std::int32_t>(First.size()) - 1; }
};

// What every table of a call shares: the ranges, the scale and the kernel's
// reach, computed once as the reference below computes them.
struct TTableSetup {
  std::int64_t SrcW, DstW, ClipW;
  float Scale, Step, Radius;
  bool Reduce;
  long double WeightScale;
};

TTableSetup SetUpTable(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                       std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter) {
  TTableSetup S{};
  S.SrcW = static_cast<std::int64_t>(SrcHi) - SrcLo;
  S.DstW = static_cast<std::int64_t>(DstHi) - DstLo;
  S.ClipW = static_cast<std::int64_t>(ClipHi) - ClipLo;
  if (S.SrcW <= 1 || S.ClipW <= 0) return S;
  S.Scale = SingleRatio(S.DstW - 1, S.SrcW - 1);
  if (S.Scale == 0.0f) return S;
  S.Reduce = S.Scale < 1.0f;
  S.Step = static_cast<float>(1.0L / S.Scale);
  S.Radius =
      S.Reduce ? static_cast<float>(FilterRadii[Filter] * static_cast<long double>(S.Step)) : FilterRadii[Filter];
  S.WeightScale = S.Reduce ? static_cast<long double>(S.Scale) : 1.0L;
  return S;
}

// The small tables, the empty and the one-pixel ones, as the reference
// builds them; false when the table needs the kernel.
bool BuildTrivialMapping(const TTableSetup& S, std::int32_t SrcLo, std::int32_t SrcHi, TFlatMapping& Map) {
  Map.First.assign(1, 0);
  if (S.SrcW <= 0 || S.ClipW <= 0) return true;
  if (S.SrcW == 1) {
    Map.Entries.assign(static_cast<std::size_t>(S.ClipW), TClusterEntry{SrcLo, 256});
    Map.First.resize(static_cast<std::size_t>(S.ClipW) + 1);
    for (std::int64_t k = 0; k <= S.ClipW; ++k) Map.First[k] = static_cast<std::int32_t>(k);
    return true;
  }
  if (S.Scale == 0.0f) {
    if (S.ClipW != 1) AssertionFailure();
    Map.Entries.push_back({static_cast<std::int32_t>((static_cast<std::int64_t>(SrcLo) + SrcHi) / 2), 256});
    Map.First.push_back(1);
    return true;
  }
  return false;
}

} // namespace

// The largest |x| at which a kernel's value can reach Threshold in
// magnitude, or a negative value when it never does; never more than the
// kernel's radius. Each bound is a plain inequality on the kernel's real
// function (below), taken with a margin far above the rounding of its
// single-precision form. A tap further out than this rounds to weight 0.
//   Box: 1 on |x| <= 0.5.
//   Linear: 1 - |x|.
//   Spline: at most 1/6 on [1, 2); below 2/3 - a^2 / 2 on [0, 1), as
//     a^3 / 2 <= a^2 / 2 there; (2 - a)^3 / 6 on [1, 2).
//   Lanczos: at most 1 / pi beyond 1, as |sinc(a)| <= 1 / (pi a); on [0, 1]
//     at most sinc(a) <= 1 - (pi a)^2 / 6 + (pi a)^4 / 120 <= 1 - (pi a)^2 / 12.
//   Mitchell: at most 1/18 on [1, 2) (its value at 1, the lobe beyond is
//     shallower); below (16/3 - 5 a^2) / 6 on [0, 1), as 7 a^3 <= 7 a^2 there.
double detail::KernelReach(TStretchFilter Filter, double Threshold) {
  const double T = Threshold - 1e-3;
  const double Radius = FilterRadii[Filter];
  if (T <= 0.0) return Radius;
  double Reach = Radius;
  switch (Filter) {
  case sfNearest: Reach = T > 1.0 ? -1.0 : 0.5; break;
  case sfLinear: Reach = 1.0 - T; break;
  case sfSpline:
    if (T > 2.0 / 3.0)
      Reach = -1.0;
    else if (T > 1.0 / 6.0)
      Reach = std::sqrt(2.0 * (2.0 / 3.0 - T));
    else
      Reach = 2.0 - std::cbrt(6.0 * T);
    break;
  case sfLanczos:
    if (T > 1.0)
      Reach = -1.0;
    else if (T > 1.0 / 3.1)
      Reach = std::sqrt(12.0 * (1.0 - T)) / 3.14159265358979;
    break;
  case sfMitchell:
    if (T > 8.0 / 9.0)
      Reach = -1.0;
    else if (T > 1.0 / 17.0)
      Reach = std::sqrt((16.0 / 3.0 - 6.0 * T) / 5.0);
    break;
  }
  if (Reach < 0.0) return -1.0;
  return std::min(Radius, Reach * (1.0 + 1e-3) + 1e-3);
}

namespace {

// The source pixels a reduction's cluster must visit: those within the
// kernel's reach of its centre (in source pixels, plus one for the rounding
// of the centre and the product), at most those within Radius. Beyond them
// every weight is 0, so the table is the same while its cost follows the
// taps that carry weight, however strong the reduction.
struct TTapWindow {
  double Reach; // in source pixels; negative: no tap carries weight
};

TTapWindow ReductionWindow(const TTableSetup& S, TStretchFilter Filter) {
  if (!S.Reduce) return {-2.0};
  const double Threshold = 0.5 / (256.0 * static_cast<double>(S.Scale));
  const double Reach = detail::KernelReach(Filter, Threshold);
  if (Reach < 0.0) return {-1.0};
  return {Reach * static_cast<double>(S.Step) + 1.0};
}

// Whether the centres of a table are exact in double: n x Step + SrcLo with
// n below 2^29 is a sum of multiples of Step's last bit, which double holds
// exactly while it stays below 2^53 of them (the extended form, with its
// 64 bits, then holds it exactly too, so both round it once to single).
bool CentresExactInDouble(const TTableSetup& S, std::int32_t ClipLo, std::int32_t ClipHi, std::int32_t DstLo,
                          std::int32_t SrcLo) {
  const std::int64_t NLo = static_cast<std::int64_t>(ClipLo) - DstLo;
  const std::int64_t NHi = static_cast<std::int64_t>(ClipHi) - 1 - DstLo;
  const std::int64_t NMax = std::max(NLo < 0 ? -NLo : NLo, NHi < 0 ? -NHi : NHi);
  if (NMax >= (std::int64_t{1} << 29)) return false;
  const int LastBit = std::ilogb(S.Step) - 23;
  const double Magnitude = static_cast<double>(NMax) * static_cast<double>(S.Step) + std::fabs(double(SrcLo));
  return Magnitude * 2.0 < std::ldexp(1.0, 53 + std::min(LastBit, 0));
}

// Whether a cluster's arithmetic is exact in double, so that it equals the
// extended form's: C - R and C + R, and every C - J (|C - J| <= R + 1) with
// at most 28 bits, so that its product by Scale is exact too. With |C| at
// least (R + 2) / 16, C - J is a multiple of C's last bit below 2^28 of
// them; a centre of 0 leaves integers below 2^28.
inline bool ClusterExactInDouble(float C, float R) {
  const float A = std::fabs(C);
  if (!(R < 268435456.0f)) return false;
  return A == 0.0f || (A < 67108864.0f && R + 2.0f < 16.0f * A);
}

// One cluster in the extended arithmetic of the reference, but visiting only
// the taps within Window of the centre: for the clusters whose values double
// cannot be shown to hold.
void AppendClusterExtended(TFlatMapping& Map, const TTableSetup& S, TFilterProc Kernel, float Center, TTapWindow Window,
                           std::int32_t SrcLo, std::int32_t SrcHi) {
  const std::size_t First = Map.Entries.size();
  std::int32_t Sum = -256;
  std::int64_t JLo = FloorInt(static_cast<long double>(Center) - S.Radius);
  std::int64_t JHi = CeilInt(static_cast<long double>(Center) + S.Radius);
  if (Window.Reach >= -1.0) {
    const std::int64_t WLo = FloorInt(static_cast<long double>(Center) - Window.Reach);
    const std::int64_t WHi = CeilInt(static_cast<long double>(Center) + Window.Reach);
    JLo = std::max(JLo, WLo);
    JHi = std::min(JHi, Window.Reach < 0.0 ? JLo - 1 : WHi);
  }
  Map.Visited += std::max<std::int64_t>(0, JHi - JLo + 1);
  for (std::int64_t J = JLo; J <= JHi; ++J) {
    const float X = static_cast<float>((static_cast<long double>(Center) - J) * S.WeightScale);
    const std::int32_t W = RoundSmall(static_cast<double>(Kernel(X)) * 256.0 * static_cast<double>(S.WeightScale));
    if (W != 0) {
      Sum += W;
      Map.Entries.push_back({ClampToRange(J, SrcLo, SrcHi - 1), W});
    }
  }
  if (Map.Entries.size() == First) {
    Map.Entries.push_back({ClampToRange(FloorInt(Center), SrcLo, SrcHi - 1), 256});
  } else if (Sum != 0) {
    const std::size_t Last = Map.Entries.size() - 1 - First;
    Map.Entries[First + Last / 2].Weight -= Sum;
  }
}

// What the exact clusters of a table share.
struct TExactTaps {
  double Radius, Scale, WeightFactor;
  TTapWindow Window;
  std::int64_t* Visited;
};

// One cluster in double, for a centre where ClusterExactInDouble holds,
// its entries written from Entries[Used] on and their positions clamped to
// ClampLo..ClampHi; returns the new count of entries used.
template <float (*Kernel)(float)>
std::size_t AppendExactCluster(TFlatMapping& Map, std::size_t Used, float Center, const TExactTaps& T,
                               std::int32_t ClampLo, std::int32_t ClampHi) {
  const double C = Center;
  double Lo = std::floor(C - T.Radius), Hi = std::ceil(C + T.Radius);
  if (T.Window.Reach >= -1.0) {
    Lo = std::max(Lo, std::floor(C - T.Window.Reach));
    Hi = T.Window.Reach < 0.0 ? Lo - 1.0 : std::min(Hi, std::ceil(C + T.Window.Reach));
  }
  const auto JLo = static_cast<std::int32_t>(Lo), JHi = static_cast<std::int32_t>(Hi);
  const std::size_t Span = static_cast<std::size_t>(std::max(1, JHi - JLo + 1));
  *T.Visited += static_cast<std::int64_t>(Span);
  if (Used + Span > Map.Entries.size()) Map.Entries.resize(std::max(2 * Map.Entries.size(), Used + Span));
  // Every tap written, and kept by counting it only when its weight is
  // not 0: no branch on the weights, which follow no pattern.
  TClusterEntry* const First = Map.Entries.data() + Used;
  TClusterEntry* Out = First;
  std::int32_t Sum = -256;
  for (std::int32_t J = JLo; J <= JHi; ++J) {
    const float X = static_cast<float>((C - J) * T.Scale);
    const std::int32_t W = RoundSmall(static_cast<double>(Kernel(X)) * T.WeightFactor);
    *Out = {std::clamp(J, ClampLo, ClampHi), W};
    Out += W != 0;
    Sum += W;
  }
  const std::size_t Kept = static_cast<std::size_t>(Out - First);
  if (Kept == 0) {
    *First = {std::clamp(static_cast<std::int32_t>(std::floor(C)), ClampLo, ClampHi), 256};
    return Used + 1;
  }
  if (Sum != 0) First[(Kept - 1) / 2].Weight -= Sum;
  return Used + Kept;
}

// A whole number of source pixels per destination pixel, every centre a
// whole number below 2^24 (so exact in single, and every cluster exact in
// double): each cluster's taps lie at the same distances from its centre,
// so it is the first one's moved by Step, its positions clamped anew.
template <float (*Kernel)(float)>
bool AppendWholeRatio(TFlatMapping& Map, const TTableSetup& S, const TExactTaps& T, std::int64_t N0, std::int32_t SrcLo,
                      std::int32_t SrcHi) {
  const double Step = S.Step;
  const double C0 = static_cast<double>(N0) * Step + SrcLo;
  const double CLast = C0 + static_cast<double>(S.ClipW - 1) * Step;
  constexpr double Single = 16777216.0;
  if (!(Step >= 1.0 && Step == std::floor(Step) && T.Radius < Single && std::fabs(C0) < Single &&
        std::fabs(CLast) < Single))
    return false;
  // The first cluster unclamped; cluster k's taps are its own moved by k x Step.
  TFlatMapping Pattern;
  const std::size_t Count = AppendExactCluster<Kernel>(Pattern, 0, static_cast<float>(C0), T, INT32_MIN, INT32_MAX);
  const auto Stride = static_cast<std::int32_t>(Step);
  const std::int32_t SrcLast = SrcHi - 1;
  Map.Entries.resize(static_cast<std::size_t>(S.ClipW) * Count);
  TClusterEntry* Out = Map.Entries.data();
  for (std::int64_t k = 0; k < S.ClipW; ++k) {
    const std::int32_t Shift = static_cast<std::int32_t>(k) * Stride;
    for (std::size_t e = 0; e < Count; ++e)
      *Out++ = {std::clamp(Pattern.Entries[e].Pos + Shift, SrcLo, SrcLast), Pattern.Entries[e].Weight};
    Map.First.push_back(static_cast<std::int32_t>((k + 1) * static_cast<std::int64_t>(Count)));
  }
  return true;
}

// The clusters of a table, each in double where it is exact (the centre,
// its bounds and every tap's argument, see above) and with the kernel
// inlined, else in the extended arithmetic.
template <float (*Kernel)(float)>
void AppendClusters(TFlatMapping& Map, const TTableSetup& S, TStretchFilter Filter, std::int32_t DstLo,
                    std::int32_t ClipLo, std::int32_t ClipHi, std::int32_t SrcLo, std::int32_t SrcHi) {
  const TTapWindow Window = ReductionWindow(S, Filter);
  const bool Exact = CentresExactInDouble(S, ClipLo, ClipHi, DstLo, SrcLo);
  const double Step = S.Step, Scale = static_cast<double>(S.WeightScale);
  const TExactTaps Taps{S.Radius, Scale, 256.0 * Scale, Window, &Map.Visited};
  const std::int32_t SrcLast = SrcHi - 1;
  // Below half a unit for every weight: each cluster is its nearest pixel,
  // and the support, which grows with the reduction, need not be visited.
  const bool NoWeights = 256.0L * S.WeightScale < 0.5L * (1.0L - 1e-6L);
  if (Exact && !NoWeights &&
      AppendWholeRatio<Kernel>(Map, S, Taps, static_cast<std::int64_t>(ClipLo) - DstLo, SrcLo, SrcHi))
    return;
  // The entries are written through an index into storage sized ahead (the
  // reserve of the caller first), cut to the entries used at the end.
  std::size_t Used = Map.Entries.size();
  Map.Entries.resize(std::max(Map.Entries.capacity(), Used));
  for (std::int64_t k = 0; k < S.ClipW; ++k) {
    const std::int64_t n = k + ClipLo - DstLo;
    const float Center = Exact ? static_cast<float>(static_cast<double>(n) * Step + SrcLo)
                               : static_cast<float>(static_cast<long double>(n) * S.Step + SrcLo);
    if (NoWeights) {
      if (Used == Map.Entries.size()) Map.Entries.resize(std::max<std::size_t>(2 * Used, 16));
      Map.Entries[Used++] = {ClampToRange(FloorInt(Center), SrcLo, SrcLast), 256};
    } else if (!Exact || !ClusterExactInDouble(Center, S.Radius)) {
      Map.Entries.resize(Used);
      AppendClusterExtended(Map, S, Kernel, Center, Window, SrcLo, SrcHi);
      Used = Map.Entries.size();
    } else {
      Used = AppendExactCluster<Kernel>(Map, Used, Center, Taps, SrcLo, SrcLast);
    }
    Map.First.push_back(static_cast<std::int32_t>(Used));
  }
  Map.Entries.resize(Used);
}

TFlatMapping BuildFlatMapping(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                              std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter) {
  const TTableSetup S = SetUpTable(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, Filter);
  TFlatMapping Map;
  if (BuildTrivialMapping(S, SrcLo, SrcHi, Map)) return Map;
  Map.First.reserve(static_cast<std::size_t>(S.ClipW) + 1);
  // Only a capacity hint: the taps within the window of a cluster, and two
  // for the rounding of its bounds; 64 a cluster where that is large, and
  // the vector grows as a table needs.
  const TTapWindow Window = ReductionWindow(S, Filter);
  const double Span = 2.0 * (Window.Reach >= -1.0 ? std::min<double>(Window.Reach, S.Radius) : S.Radius) + 3.0;
  const std::int64_t Taps = Span < 64.0 ? std::max<std::int64_t>(1, static_cast<std::int64_t>(Span)) : 64;
  Map.Entries.reserve(static_cast<std::size_t>(S.ClipW * Taps));
  switch (Filter) {
  case sfNearest: AppendClusters<BoxFilter>(Map, S, Filter, DstLo, ClipLo, ClipHi, SrcLo, SrcHi); break;
  case sfLinear: AppendClusters<LinearFilter>(Map, S, Filter, DstLo, ClipLo, ClipHi, SrcLo, SrcHi); break;
  case sfSpline: AppendClusters<SplineFilter>(Map, S, Filter, DstLo, ClipLo, ClipHi, SrcLo, SrcHi); break;
  case sfLanczos: AppendClusters<LanczosFilter>(Map, S, Filter, DstLo, ClipLo, ClipHi, SrcLo, SrcHi); break;
  case sfMitchell: AppendClusters<MitchellFilter>(Map, S, Filter, DstLo, ClipLo, ClipHi, SrcLo, SrcHi); break;
  }
  return Map;
}

// The table as it was first built: every tap of the support, each in
// extended precision through the kernel table. Kept as the twin that the
// tests compare the builder above with.
TFlatMapping BuildFlatMappingReference(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                                       std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter) {
  const std::int64_t SrcW = static_cast<std::int64_t>(SrcHi) - SrcLo;
  const std::int64_t DstW = static_cast<std::int64_t>(DstHi) - DstLo;
  const std::int64_t ClipW = static_cast<std::int64_t>(ClipHi) - ClipLo;
  TFlatMapping Map;
  Map.First.push_back(0);
  if (SrcW <= 0 || ClipW <= 0) return Map;

  auto CloseCluster = [&Map] { Map.First.push_back(static_cast<std::int32_t>(Map.Entries.size())); };

  if (SrcW == 1) {
    for (std::int64_t k = 0; k < ClipW; ++k) {
      Map.Entries.push_back({SrcLo, 256});
      CloseCluster();
    }
    return Map;
  }

  const float Scale = SingleRatio(DstW - 1, SrcW - 1);
  if (Scale == 0.0f) {
    // A one-pixel destination: it can only ever have one cluster.
    if (ClipW != 1) AssertionFailure();
    Map.Entries.push_back({static_cast<std::int32_t>((static_cast<std::int64_t>(SrcLo) + SrcHi) / 2), 256});
    CloseCluster();
    return Map;
  }

  const TFilterProc Kernel = FilterKernels[Filter];
  // On reduction the kernel is stretched over Step source pixels and its
  // weights shrink by Scale, so that a cluster still sums to about 256.
  const bool Reduce = Scale < 1.0f;
  const float Step = static_cast<float>(1.0L / Scale);
  const float Radius =
      Reduce ? static_cast<float>(FilterRadii[Filter] * static_cast<long double>(Step)) : FilterRadii[Filter];
  const long double WeightScale = Reduce ? static_cast<long double>(Scale) : 1.0L;

  Map.First.reserve(static_cast<std::size_t>(ClipW) + 1);
  // Only a capacity hint. A cluster covers the source pixels within Radius
  // of its centre: at most 2 x Radius + 1, and one more at either end for
  // the rounding of its bounds. Past a radius of 30 (strong reductions)
  // reserving that for every cluster up front costs more than it saves, so
  // 64 a cluster start the vector and it grows as a table needs.
  const std::int64_t Taps = Radius < 30.0f ? 2 * static_cast<std::int64_t>(Radius) + 3 : 64;
  Map.Entries.reserve(static_cast<std::size_t>(ClipW * Taps));

  // No kernel exceeds 1 in magnitude, so below this every weight rounds to
  // 0 and each cluster is its nearest pixel: the support, which grows with
  // the reduction, need not be visited at all. (Above it the support spans
  // at most 2 x 3 x 512 taps, since weights reach 0.5 only while
  // 256 x Scale does.) The margin keeps rounding of the kernels' values
  // from ever deciding.
  const bool NoWeights = 256.0L * WeightScale < 0.5L * (1.0L - 1e-6L);

  for (std::int64_t k = 0; k < ClipW; ++k) {
    const float Center = static_cast<float>(static_cast<long double>(k + ClipLo - DstLo) * Step + SrcLo);
    if (NoWeights) {
      Map.Entries.push_back({ClampToRange(FloorInt(Center), SrcLo, SrcHi - 1), 256});
      CloseCluster();
      continue;
    }
    const std::size_t First = Map.Entries.size();
    std::int32_t Sum = -256;
    const std::int64_t JLo = FloorInt(static_cast<long double>(Center) - Radius);
    const std::int64_t JHi = CeilInt(static_cast<long double>(Center) + Radius);
    Map.Visited += std::max<std::int64_t>(0, JHi - JLo + 1);
    for (std::int64_t J = JLo; J <= JHi; ++J) {
      const float X = static_cast<float>((static_cast<long double>(Center) - J) * WeightScale);
      // Kernel(X) x 256 x Scale multiplies two singles and a power of two:
      // exact in double as in extended precision, so the rounding is the same.
      const std::int32_t W = RoundSmall(static_cast<double>(Kernel(X)) * 256.0 * static_cast<double>(WeightScale));
      if (W != 0) {
        Sum += W;
        Map.Entries.push_back({ClampToRange(J, SrcLo, SrcHi - 1), W});
      }
    }
    if (Map.Entries.size() == First) {
      // Every weight rounded to 0 (a strong reduction): the nearest pixel
      // stands for the whole cluster. Clamped like the taps, so that the
      // single-precision centre of a huge range cannot land outside it.
      Map.Entries.push_back({ClampToRange(FloorInt(Center), SrcLo, SrcHi - 1), 256});
    } else if (Sum != 0) {
      // The rounding error goes to the middle entry (the left one of two),
      // where it disturbs the image least.
      const std::size_t Last = Map.Entries.size() - 1 - First;
      Map.Entries[First + Last / 2].Weight -= Sum;
    }
    CloseCluster();
  }
  return Map;
}

} // namespace

namespace {
TMappingTable Unflatten(const TFlatMapping& Flat) {
  TMappingTable Table(static_cast<std::size_t>(Flat.Count()));
  for (std::int32_t k = 0; k < Flat.Count(); ++k)
    Table[k].assign(Flat.Entries.begin() + Flat.First[k], Flat.Entries.begin() + Flat.First[k + 1]);
  return Table;
}
} // namespace

TMappingTable BuildMappingTable(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo, std::int32_t ClipHi,
                                std::int32_t SrcLo, std::int32_t SrcHi, TStretchFilter Filter) {
  if (!StretchFilterValid(Filter)) throw ETransformError(InvalidStretchFilterText);
  return Unflatten(BuildFlatMapping(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, Filter));
}

TMappingTable detail::BuildMappingTableReference(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo,
                                                 std::int32_t ClipHi, std::int32_t SrcLo, std::int32_t SrcHi,
                                                 TStretchFilter Filter) {
  if (!StretchFilterValid(Filter)) throw ETransformError(InvalidStretchFilterText);
  return Unflatten(BuildFlatMappingReference(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, Filter));
}

detail::TMappingCost detail::MappingTableCost(std::int32_t DstLo, std::int32_t DstHi, std::int32_t ClipLo,
                                              std::int32_t ClipHi, std::int32_t SrcLo, std::int32_t SrcHi,
                                              TStretchFilter Filter, bool Reference) {
  if (!StretchFilterValid(Filter)) throw ETransformError(InvalidStretchFilterText);
  const TFlatMapping Flat = Reference ? BuildFlatMappingReference(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, Filter)
                                      : BuildFlatMapping(DstLo, DstHi, ClipLo, ClipHi, SrcLo, SrcHi, Filter);
  return {Flat.Visited, static_cast<std::int64_t>(Flat.Entries.size())};
}

// ===========================================================================
// The routine table
// ===========================================================================

namespace transforms {

namespace {
void BlendRowMasterPlain(const TColor32* Row, TColor32* D, int Count, TColor32 M) {
  for (int i = 0; i < Count; ++i) BlendColorMasterTo(Row[i], D[i], M);
}
// The row fill, one pixel at a time; SSE2 has no permutation that would
// beat it, AVX2 has (FillNearestBlocks).
void FillNearestPlain(const TColor32* SrcRow, const std::int32_t* Map, TColor32* D, int Count) {
  for (int i = 0; i < Count; ++i) D[i] = SrcRow[Map[i]];
}
} // namespace

// Every vector form null. Constant-initialised, so that a transfer made
// before the dispatch has run (from another unit's start-up) still finds
// routines.
constexpr TTransformRoutines MakePlainRoutines() {
  TTransformRoutines R{};
  R.BlendRowMaster = BlendRowMasterPlain;
  R.FillNearest = FillNearestPlain;
  return R;
}
constexpr TTransformRoutines PlainRoutines = MakePlainRoutines();
constinit const TTransformRoutines PlainTransformRoutines = PlainRoutines;
constinit TTransformRoutines TransformRoutines = PlainRoutines;

TPixelBlendRule ActivePixelBlendRule() {
  if (BlendColorMasterTo == plain::BlendColorMasterTo) return pbPlain;
#if defined(TESRA_X86)
  if (BlendColorMasterTo == mmx::BlendColorMasterTo) return pbMmx;
#endif
  return pbOther;
}

} // namespace transforms

void SelectTransformRoutines(TSimdLevel Level) {
  transforms::TTransformRoutines R = transforms::PlainTransformRoutines;
#if defined(__x86_64__) || defined(__i386__)
  if (Level >= slSse2) transforms::UpgradeTransformRoutinesSse2(R);
  if (Level >= slAvx2) transforms::UpgradeTransformRoutinesAvx2(R);
  if (Level >= slAvx512) transforms::UpgradeTransformRoutinesAvx512(R);
#else
  (void)Level;
#endif
  transforms::TransformRoutines = R;
}

using transforms::TTransformRoutines;

// ===========================================================================
// The combine rule
// ===========================================================================

namespace {

struct TCombine {
  TDrawMode Op;
  // Src.MasterAlpha as stored: what the callback receives and what the row
  // rule compares with 255.
  TColor32 Master;
  // The per-pixel blend weighs by MasterAlpha + 1, and its weight must stay
  // within a byte, so a larger MasterAlpha acts as 255 there, as it does in
  // the row rule.
  TColor32 PixelMaster;
  const TPixelCombineEvent* CallBack;
  // The loops for this transfer's instruction set.
  const TTransformRoutines* R;
};

inline void CombinePixel(const TCombine& C, TColor32 Color, TColor32& D) {
  switch (C.Op) {
  case dmOpaque: D = Color; break;
  case dmBlend: BlendColorMasterTo(Color, D, C.PixelMaster); break;
  case dmCustom: (*C.CallBack)(Color, D, C.Master); break;
  }
}

// The rule by rows: whole spans, so that the accelerated span routines do the work.
void CombineRow(const TCombine& C, const TColor32* Row, TColor32* D, int Count) {
  switch (C.Op) {
  case dmOpaque: MoveColors(Row, D, Count); break;
  case dmBlend:
    if (C.Master >= 255)
      BlendSpan(Row, D, Count);
    else
      BlendSpanMaster(Row, D, Count, C.Master);
    break;
  case dmCustom:
    for (int i = 0; i < Count; ++i) (*C.CallBack)(Row[i], D[i], C.Master);
    break;
  }
}

// The rule by pixels, applied to a finished row of computed colours.
void CombinePixels(const TCombine& C, const TColor32* Row, TColor32* D, int Count) {
  if (C.Op == dmBlend) {
    C.R->BlendRowMaster(Row, D, Count, C.PixelMaster);
    return;
  }
  CombineRow(C, Row, D, Count);
}

} // namespace

// ===========================================================================
// Argument checks and the 1:1 block path
// ===========================================================================

namespace {

// SrcEmpty: Src is not null and empty, as the caller has found.
void CheckBitmaps(const TBitmap32* Dst, const TBitmap32* Src, bool SrcEmpty) {
  if (Dst == nullptr || Dst->IsEmpty()) throw ETransformError("Destination bitmap is nil or empty");
  if (Src == nullptr || SrcEmpty) throw ETransformError("Source bitmap is nil or empty");
}

// False for an empty rectangle, which transfers nothing.
bool CheckSrcRect(const TBitmap32* Src, const TRect& SrcRect) {
  if (RectIsEmpty(SrcRect)) return false;
  if (SrcRect.Left < 0 || SrcRect.Right > Src->Width || SrcRect.Top < 0 || SrcRect.Bottom > Src->Height)
    throw ETransformError("Source rectangle is invalid");
  return true;
}

void TransferBlock(TBitmap32* Dst, const TRect& DstClip, TBitmap32* Src, std::int32_t X0, std::int32_t Y0,
                   const TCombine& C) {
  const int Width = DstClip.Right - DstClip.Left;
  const int Height = DstClip.Bottom - DstClip.Top;
  // Inside one bitmap a row may overlap itself; it is then read whole into
  // a buffer first, so that every mode (and every span routine, whatever
  // its access order) sees the row as it was when its turn came.
  const bool SelfOverlap = Src == Dst && Y0 == DstClip.Top && X0 != DstClip.Left;
  // Whole rows of two bitmaps lie end to end: the block is one span, which
  // spares a call per row (every rule treats each pixel on its own, in the
  // same order).
  if (Src != Dst && Width == Src->Width && Width == Dst->Width &&
      static_cast<std::int64_t>(Width) * Height <= INT32_MAX) {
    CombineRow(C, Src->RowPtr(Y0), Dst->RowPtr(DstClip.Top), Width * Height);
    return;
  }
  std::vector<TColor32> Snapshot(SelfOverlap ? static_cast<std::size_t>(Width) : 0);
  for (int Row = 0; Row < Height; ++Row) {
    const TColor32* S = Src->RowPtr(Y0 + Row) + X0;
    TColor32* D = Dst->RowPtr(DstClip.Top + Row) + DstClip.Left;
    if (SelfOverlap) {
      std::copy(S, S + Width, Snapshot.data());
      S = Snapshot.data();
    }
    CombineRow(C, S, D, Width);
  }
}

} // namespace

// ===========================================================================
// Nearest-neighbour stretching
// ===========================================================================

namespace {

// Round(M x Scale + Lo), which must lie in Lo..Hi - 1. Extended precision
// holds M x Scale + Lo exactly for every argument a transfer can have, so
// the value is that of the exact sum: with Scale = S / 2^Shift (S the 24-bit
// significand) it is M x S + Lo x 2^Shift over 2^Shift, rounded half to even
// in integers, without a trip through the floating-point stack per pixel.
// Arguments whose products could leave 63 bits take the extended path.
struct TNearestScale {
  std::int64_t S = 0;
  int Shift = -1; // -1: use extended precision
  explicit TNearestScale(float Scale) {
    int E = 0;
    const float M = std::frexp(Scale, &E); // Scale = M x 2^E, M in [0.5, 1)
    const int Sh = 24 - E;
    if (Scale > 0.0f && Sh >= 0 && Sh <= 30) {
      S = static_cast<std::int64_t>(std::ldexp(M, 24));
      Shift = Sh;
    }
  }
};

std::int64_t RoundScaled(std::int64_t M, float Scale, const TNearestScale& N, std::int32_t Lo) {
  if (N.Shift < 0 || M < 0 || M > INT32_MAX) return RoundInt(static_cast<long double>(M) * Scale + Lo);
  const std::int64_t V = M * N.S + (static_cast<std::int64_t>(Lo) << N.Shift);
  if (N.Shift == 0) return V;
  const std::int64_t Q = V >> N.Shift; // floor
  const std::int64_t R = V - (Q << N.Shift);
  const std::int64_t Half = std::int64_t{1} << (N.Shift - 1);
  return R > Half || (R == Half && (Q & 1) != 0) ? Q + 1 : Q;
}

std::int32_t NearestIndex(std::int64_t M, float Scale, const TNearestScale& N, std::int32_t Lo, std::int32_t Hi) {
  const std::int64_t V = RoundScaled(M, Scale, N, Lo);
  if (V < Lo) AssertionFailure();
  if (V >= Hi) AssertionFailure();
  return static_cast<std::int32_t>(V);
}

// NearestIndex for M = M0 .. M0 + Count - 1, into Out. The values never
// decrease (Scale >= 0), so checking the two ends checks them all; on the
// exact path each next value comes from the last by one addition.
void NearestIndices(std::int64_t M0, int Count, float Scale, const TNearestScale& N, std::int32_t Lo, std::int32_t Hi,
                    std::int32_t* Out) {
  if (Count <= 0) return;
  const std::int64_t MLast = M0 + Count - 1;
  if (N.Shift <= 0 || M0 < 0 || MLast > INT32_MAX) {
    for (int i = 0; i < Count; ++i) Out[i] = NearestIndex(M0 + i, Scale, N, Lo, Hi);
    return;
  }
  const int Shift = N.Shift;
  const std::int64_t Half = std::int64_t{1} << (Shift - 1);
  const std::int64_t Mask = (std::int64_t{1} << Shift) - 1;
  std::int64_t V = M0 * N.S + (static_cast<std::int64_t>(Lo) << Shift);
  for (int i = 0; i < Count; ++i, V += N.S) {
    const std::int64_t Q = V >> Shift;
    const std::int64_t R = V & Mask;
    Out[i] = static_cast<std::int32_t>(Q + (R > Half || (R == Half && (Q & 1) != 0)));
  }
  if (Out[0] < Lo || Out[Count - 1] >= Hi) AssertionFailure();
}

[[gnu::noinline]] void StretchNearest(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src,
                                      const TRect& SrcRect, const TCombine& C) {
  const int ClipW = DstClip.Right - DstClip.Left;
  const int ClipH = DstClip.Bottom - DstClip.Top;
  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;

  std::vector<std::int32_t> Map(static_cast<std::size_t>(ClipW));
  if (DstW < 2) {
    Map[0] = MiddleOf(SrcRect.Left, SrcRect.Right);
  } else {
    const float ScaleX = SingleRatio(SrcW - 1, DstW - 1);
    const TNearestScale NX(ScaleX);
    const std::int64_t M0 = static_cast<std::int64_t>(DstClip.Left) - DstRect.Left;
    NearestIndices(M0, ClipW, ScaleX, NX, SrcRect.Left, SrcRect.Right, Map.data());
  }

  // Every row's source row before the first is written, so that no check
  // can fail after rows were written.
  std::vector<std::int32_t> Rows(static_cast<std::size_t>(ClipH));
  if (DstH < 2) {
    Rows[0] = MiddleOf(SrcRect.Top, SrcRect.Bottom);
  } else {
    const float ScaleY = SingleRatio(SrcH - 1, DstH - 1);
    const TNearestScale NY(ScaleY);
    const std::int64_t N0 = static_cast<std::int64_t>(DstClip.Top) - DstRect.Top;
    NearestIndices(N0, ClipH, ScaleY, NY, SrcRect.Top, SrcRect.Bottom, Rows.data());
  }

  // The column map never decreases (Scale >= 0), so a block's first and last
  // entries bound the source pixels it needs.
  const bool UseBlocks = C.R->FillNearestBlocks != nullptr && SrcW >= 2 * transforms::NearestBlock;
  const int Blocks = UseBlocks ? ClipW / transforms::NearestBlock : 0;
  std::vector<std::int32_t> Base(static_cast<std::size_t>(Blocks));
  std::vector<std::int32_t> Control(static_cast<std::size_t>(Blocks) * transforms::NearestBlock);
  std::vector<std::uint8_t> Kind(static_cast<std::size_t>(Blocks));
  for (int b = 0; b < Blocks; ++b) {
    const std::int32_t* M = Map.data() + transforms::NearestBlock * b;
    const std::int32_t Span = M[transforms::NearestBlock - 1] - M[0];
    const int Width = Span < transforms::NearestBlock ? 1 : Span < 2 * transforms::NearestBlock ? 2 : 0;
    Kind[b] = static_cast<std::uint8_t>(Width);
    if (Width == 0) continue;
    Base[b] = std::min(M[0], SrcRect.Right - Width * transforms::NearestBlock);
    for (int k = 0; k < transforms::NearestBlock; ++k) Control[transforms::NearestBlock * b + k] = M[k] - Base[b];
  }
  int Uniform = Blocks > 0 ? Kind[0] : -1;
  for (int b = 1; b < Blocks; ++b)
    if (Kind[b] != Uniform) Uniform = -1;
  const transforms::TNearestBlocks BlockView{Base.data(), Control.data(), Kind.data(), Blocks, Uniform};
  if (UseBlocks) {
    if (C.Op == dmOpaque) {
      // Every row in one call: the rows are written in order, each from its
      // source row or as a copy of the row before.
      C.R->FillNearestBlocks(
          {Src->Bits, Src->Width, Rows.data(), Dst->RowPtr(DstClip.Top) + DstClip.Left, Dst->Width, ClipH}, BlockView,
          Map.data(), ClipW);
      return;
    }
    // Combining: a band of rows at a time (about 8 KB) is filled in one
    // call, then combined row by row in order.
    const int BandRows = std::clamp(2048 / ClipW, 1, ClipH);
    // Left uninitialised: every band is filled before it is read, and
    // clearing 8 KB per call cost as many instructions as the fill.
    const auto Band = std::make_unique_for_overwrite<TColor32[]>(static_cast<std::size_t>(BandRows) *
                                                                 static_cast<std::size_t>(ClipW));
    for (int Top = 0; Top < ClipH; Top += BandRows) {
      const int Count = std::min(BandRows, ClipH - Top);
      C.R->FillNearestBlocks({Src->Bits, Src->Width, Rows.data() + Top, Band.get(), ClipW, Count}, BlockView,
                             Map.data(), ClipW);
      TColor32* const D = Dst->RowPtr(DstClip.Top + Top) + DstClip.Left;
      // Whole destination rows lie end to end, as the band's do: one span
      // (every rule treats each pixel on its own, in the same order).
      if (ClipW == Dst->Width) {
        CombineRow(C, Band.get(), D, Count * ClipW);
        continue;
      }
      for (int j = 0; j < Count; ++j)
        CombineRow(C, Band.get() + static_cast<std::ptrdiff_t>(j) * ClipW,
                   D + static_cast<std::ptrdiff_t>(j) * Dst->Width, ClipW);
    }
    return;
  }
  // The plain fill, one row at a time.
  std::vector<TColor32> Buffer(C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW));
  std::int32_t PrevY = 0;
  const TColor32* PrevRow = nullptr;
  for (int j = 0; j < ClipH; ++j) {
    const std::int32_t SY = Rows[static_cast<std::size_t>(j)];
    const TColor32* S = Src->RowPtr(SY);
    TColor32* D = Dst->RowPtr(DstClip.Top + j) + DstClip.Left;
    const bool SameRow = j > 0 && SY == PrevY;
    if (C.Op == dmOpaque) {
      if (SameRow)
        MoveColors(PrevRow, D, ClipW);
      else
        C.R->FillNearest(S, Map.data(), D, ClipW);
    } else {
      if (!SameRow) C.R->FillNearest(S, Map.data(), Buffer.data(), ClipW);
      CombineRow(C, Buffer.data(), D, ClipW);
    }
    PrevY = SY;
    PrevRow = D;
  }
}

} // namespace

// ===========================================================================
// Bilinear magnification
// ===========================================================================

namespace {

// One destination column (or row): source position Pos with weight W (of
// 256), Pos + 1 with 256 - W. Read0 and Read1 are the positions actually
// fetched: a neighbour outside the source rectangle always has weight 0
// and is replaced by the other one, so it is never read.
struct TLinearTap {
  std::int32_t Pos;
  std::int32_t W;
  std::int32_t Read0;
  std::int32_t Read1;
};

std::vector<TLinearTap> BuildLinearTaps(std::int64_t M0, int Count, std::int64_t DstW, std::int32_t SrcLo,
                                        std::int32_t SrcHi) {
  const float Scale = SingleRatio(static_cast<std::int64_t>(SrcHi) - SrcLo - 1, DstW - 1);
  std::vector<TLinearTap> Taps(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const float P = static_cast<float>(static_cast<long double>(M0 + i) * Scale + SrcLo);
    const float Frac = P - std::trunc(P);
    // Within the 32-bit range the floor is a truncation and a step down, and
    // Frac x 256 is exact in any precision: the same values as the extended
    // path, without its round trips.
    if (std::fabs(P) < 2147483648.0f) {
      const std::int64_t T = static_cast<std::int64_t>(P);
      Taps[i].Pos = static_cast<std::int32_t>(static_cast<float>(T) > P ? T - 1 : T);
      Taps[i].W = 256 - RoundSmall(static_cast<double>(Frac) * 256.0);
    } else {
      Taps[i].Pos = static_cast<std::int32_t>(FloorInt(P));
      Taps[i].W = 256 - static_cast<std::int32_t>(RoundInt(Frac * 256.0L));
    }
  }
  // The last column may sit exactly on the last source pixel; it takes the
  // same colour from the pair to its left, without reading past the rectangle.
  if (Taps.back().Pos == SrcHi - 1) {
    Taps.back().Pos -= 1;
    Taps.back().W = 0;
  }
  for (TLinearTap& T : Taps) {
    T.Read0 = T.Pos < SrcLo ? T.Pos + 1 : T.Pos;
    T.Read1 = T.Pos + 1 >= SrcHi ? T.Pos : T.Pos + 1;
    // Only a rectangle wider than single precision resolves could get here.
    if ((T.Read0 != T.Pos && T.W != 0) || (T.Read1 != T.Pos + 1 && T.W != 256) || T.Read0 < SrcLo || T.Read1 >= SrcHi)
      AssertionFailure();
  }
  return Taps;
}

// The two 8-bit weights of a neighbour pair, on two lanes of two channels:
// red and blue, then alpha and green shifted down. The shifts truncate.
inline TColor32 LerpRedBlue(TColor32 C0, TColor32 C1, TColor32 W) {
  return (((C0 & 0x00FF00FFu) * W + (C1 & 0x00FF00FFu) * (256 - W)) >> 8) & 0x00FF00FFu;
}
inline TColor32 LerpAlphaGreen(TColor32 C0, TColor32 C1, TColor32 W) {
  return ((((C0 >> 8) & 0x00FF00FFu) * W + ((C1 >> 8) & 0x00FF00FFu) * (256 - W)) >> 8) & 0x00FF00FFu;
}
// The horizontal step from the four vertically blended lanes.
inline TColor32 LerpLanes(TColor32 RBL, TColor32 AGL, TColor32 RBR, TColor32 AGR, TColor32 WX) {
  return ((WX * AGL + (256 - WX) * AGR) & 0xFF00FF00u) | (((WX * RBL + (256 - WX) * RBR) >> 8) & 0x00FF00FFu);
}

struct TLinearJob {
  TBitmap32* Dst;
  const TRect* DstClip;
  TBitmap32* Src;
  const TRect* SrcRect;
  const std::vector<TLinearTap>* Cols;
  const std::vector<TLinearTap>* Rows;
  const TCombine* C;
};

// The plain routine: a 2 x 2 block is blended vertically only when the
// source column changes, and every pixel is combined as soon as it is made.
// When source and destination are one bitmap, this reading order is the
// one that counts.
void StretchLinearScalar(const TLinearJob& Job) {
  const std::vector<TLinearTap>& Cols = *Job.Cols;
  const std::vector<TLinearTap>& Rows = *Job.Rows;
  const int ClipW = static_cast<int>(Cols.size());
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    const TLinearTap& RY = Rows[j];
    const TColor32* Row0 = Job.Src->RowPtr(RY.Read0);
    const TColor32* Row1 = Job.Src->RowPtr(RY.Read1);
    const TColor32 WY = static_cast<TColor32>(RY.W);
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + static_cast<int>(j)) + Job.DstClip->Left;
    std::int32_t PrevX = INT32_MIN;
    TColor32 RBL = 0, AGL = 0, RBR = 0, AGR = 0;
    for (int i = 0; i < ClipW; ++i) {
      const TLinearTap& TX = Cols[i];
      if (TX.Pos != PrevX) {
        const TColor32 C00 = Row0[TX.Read0], C10 = Row0[TX.Read1];
        const TColor32 C01 = Row1[TX.Read0], C11 = Row1[TX.Read1];
        RBL = LerpRedBlue(C00, C01, WY);
        AGL = LerpAlphaGreen(C00, C01, WY);
        RBR = LerpRedBlue(C10, C11, WY);
        AGR = LerpAlphaGreen(C10, C11, WY);
        PrevX = TX.Pos;
      }
      CombinePixel(*Job.C, LerpLanes(RBL, AGL, RBR, AGR, static_cast<TColor32>(TX.W)), D[i]);
    }
  }
}

} // namespace

// The vector routines split the work differently: each destination row first
// blends the two source rows over every source column it needs (V), then
// each pixel blends two neighbours of V. Per channel both are
// (W x a + (256 - W) x b) >> 8, which is what the lane arithmetic above
// computes, since no lane sum exceeds 16 bits. Columns of V outside the
// source rectangle stay 0: they only ever meet weight 0.

TColor32 transforms::LinearVerticalPixel(TColor32 C0, TColor32 C1, TColor32 W) {
  return (LerpAlphaGreen(C0, C1, W) << 8) | LerpRedBlue(C0, C1, W);
}
TColor32 transforms::LinearHorizontalPixel(TColor32 L, TColor32 R, TColor32 W) {
  return LerpLanes(L & 0x00FF00FFu, (L >> 8) & 0x00FF00FFu, R & 0x00FF00FFu, (R >> 8) & 0x00FF00FFu, W);
}

namespace {

void StretchLinearVector(const TLinearJob& Job) {
  const std::vector<TLinearTap>& Cols = *Job.Cols;
  const std::vector<TLinearTap>& Rows = *Job.Rows;
  const TCombine& C = *Job.C;
  const int ClipW = static_cast<int>(Cols.size());

  std::int32_t VLo = INT32_MAX, VHi = INT32_MIN;
  for (const TLinearTap& T : Cols) {
    VLo = std::min(VLo, T.Pos);
    VHi = std::max(VHi, T.Pos + 1);
  }
  const std::int32_t InLo = std::max(VLo, Job.SrcRect->Left);
  const std::int32_t InHi = std::min(VHi, Job.SrcRect->Right - 1);

  std::vector<TColor32> V(static_cast<std::size_t>(VHi - VLo + 1), 0);
  std::vector<std::int32_t> Offset(static_cast<std::size_t>(ClipW));
  std::vector<std::int32_t> W(static_cast<std::size_t>(ClipW));
  std::vector<std::int16_t> Weights(static_cast<std::size_t>(ClipW) * 8);
  for (int i = 0; i < ClipW; ++i) {
    Offset[i] = Cols[i].Pos - VLo;
    W[i] = Cols[i].W;
    for (int k = 0; k < 4; ++k) {
      Weights[8 * i + k] = static_cast<std::int16_t>(Cols[i].W);
      Weights[8 * i + 4 + k] = static_cast<std::int16_t>(256 - Cols[i].W);
    }
  }
  std::vector<TColor32> Line(C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW));
  const TTransformRoutines& R = *C.R;
  const transforms::TLinearColumns Columns{Offset.data(), W.data(), Weights.data()};

  // Blocks where every block's neighbours fit one window of V.
  constexpr int Block = 8;
  const int VSize = static_cast<int>(V.size());
  bool UseBlocks = R.LinearHorizontalBlocks != nullptr && VSize >= Block;
  const int Blocks = UseBlocks ? ClipW / Block : 0;
  std::vector<std::int32_t> BlockBase(static_cast<std::size_t>(Blocks));
  std::vector<std::int32_t> BlockControl(static_cast<std::size_t>(Blocks) * Block);
  std::vector<std::int16_t> BlockWeights(static_cast<std::size_t>(Blocks) * 64);
  for (int b = 0; b < Blocks && UseBlocks; ++b) {
    const std::int32_t* O = Offset.data() + Block * b;
    const std::int32_t Lo = *std::min_element(O, O + Block);
    const std::int32_t Hi = *std::max_element(O, O + Block) + 1;
    if (Hi - Lo >= Block) {
      UseBlocks = false;
      break;
    }
    BlockBase[b] = std::min(Lo, VSize - Block);
    std::int16_t* BW = BlockWeights.data() + 64 * b;
    for (int k = 0; k < Block; ++k) {
      BlockControl[Block * b + k] = O[k] - BlockBase[b];
      // Pixel k's lanes: the low unpack takes pixels 0, 1 | 4, 5, the high 2, 3 | 6, 7.
      const int Half = k / 4, InHalf = k % 4;
      const int Lane = 16 * (InHalf / 2) + 8 * Half + 4 * (InHalf % 2);
      for (int c = 0; c < 4; ++c) {
        BW[Lane + c] = static_cast<std::int16_t>(W[Block * b + k]);
        BW[32 + Lane + c] = static_cast<std::int16_t>(256 - W[Block * b + k]);
      }
    }
  }
  const transforms::TLinearBlocks BlockView{BlockBase.data(), BlockControl.data(), BlockWeights.data(), Blocks};
  auto Horizontal = [&](TColor32* Out) {
    if (UseBlocks)
      R.LinearHorizontalBlocks(V.data(), BlockView, Columns, Out, ClipW);
    else
      R.LinearHorizontal(V.data(), Columns, Out, ClipW);
  };

  TColor32* VIn = V.data() + (InLo - VLo);
  const TLinearTap* Prev = nullptr;
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    const TLinearTap& RY = Rows[j];
    // Rows with the same source pair and weight share their V.
    if (Prev == nullptr || Prev->Read0 != RY.Read0 || Prev->Read1 != RY.Read1 || Prev->W != RY.W)
      R.LinearVertical(Job.Src->RowPtr(RY.Read0) + InLo, Job.Src->RowPtr(RY.Read1) + InLo, VIn, InHi - InLo + 1,
                       static_cast<TColor32>(RY.W));
    Prev = &RY;
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + static_cast<int>(j)) + Job.DstClip->Left;
    if (C.Op == dmOpaque) {
      Horizontal(D);
    } else {
      Horizontal(Line.data());
      CombinePixels(C, Line.data(), D, ClipW);
    }
  }
}

[[gnu::noinline]] void StretchLinear(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src,
                                     const TRect& SrcRect, const TCombine& C) {
  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;
  if (!(DstW > SrcW && DstH > SrcH)) AssertionFailure();

  const std::vector<TLinearTap> Cols = BuildLinearTaps(static_cast<std::int64_t>(DstClip.Left) - DstRect.Left,
                                                       DstClip.Right - DstClip.Left, DstW, SrcRect.Left, SrcRect.Right);
  const bool Alike = AxesAlike(DstRect, DstClip, SrcRect);
  const std::vector<TLinearTap> RowTaps =
      Alike ? std::vector<TLinearTap>{}
            : BuildLinearTaps(static_cast<std::int64_t>(DstClip.Top) - DstRect.Top, DstClip.Bottom - DstClip.Top, DstH,
                              SrcRect.Top, SrcRect.Bottom);
  const std::vector<TLinearTap>& Rows = Alike ? Cols : RowTaps;
  const TLinearJob Job{Dst, &DstClip, Src, &SrcRect, &Cols, &Rows, &C};
  if (C.R->LinearVertical != nullptr) {
    StretchLinearVector(Job);
    return;
  }
  StretchLinearScalar(Job);
}

} // namespace

// ===========================================================================
// The kernel resampler
// ===========================================================================

namespace {

// Four 32-bit sums per source column, in the byte order of a pixel in
// memory (blue, green, red, alpha), so that a pixel unpacks straight onto
// its record.
constexpr int SumLanes = 4;

struct TResampleJob {
  TBitmap32* Dst;
  const TRect* DstClip;
  TBitmap32* Src;
  const TFlatMapping* MapX;
  const TFlatMapping* MapY;
  std::int32_t XLo;
  int Columns; // XHi - XLo + 1
  bool Clamp;
  const TCombine* C;
};

// The colour from four sums in units of 1/65536: each channel is its sum
// shifted down by 16, clamped to a byte for the kernels with negative lobes
// and otherwise cut to its low byte.
inline TColor32 ComposeColor(const std::int32_t* S, bool Clamp) {
  TColor32 Color = 0;
  for (int Lane = 0; Lane < SumLanes; ++Lane) {
    std::int32_t V = S[Lane];
    TColor32 Channel;
    if (Clamp)
      Channel = V > 0x00FF0000 ? 255u : V < 0 ? 0u : static_cast<TColor32>(V & 0x00FF0000) >> 16;
    else
      Channel = (static_cast<TColor32>(V) & 0x00FF0000u) >> 16;
    Color |= Channel << (8 * Lane);
  }
  return Color;
}

void VerticalPassScalar(const TResampleJob& Job, std::int32_t Cluster, std::int32_t* Sums) {
  std::fill(Sums, Sums + SumLanes * Job.Columns, 0);
  const TFlatMapping& MapY = *Job.MapY;
  for (std::int32_t e = MapY.First[Cluster]; e < MapY.First[Cluster + 1]; ++e) {
    const TClusterEntry& E = MapY.Entries[e];
    const TColor32* S = Job.Src->RowPtr(E.Pos) + Job.XLo;
    for (int x = 0; x < Job.Columns; ++x) {
      const TColor32 Pixel = S[x];
      std::int32_t* R = Sums + SumLanes * x;
      R[0] = MulAdd(R[0], E.Weight, static_cast<std::int32_t>(Pixel & 0x000000FFu));
      R[1] = MulAdd(R[1], E.Weight, static_cast<std::int32_t>((Pixel & 0x0000FF00u) >> 8));
      R[2] = MulAdd(R[2], E.Weight, static_cast<std::int32_t>((Pixel & 0x00FF0000u) >> 16));
      R[3] = MulAdd(R[3], E.Weight, static_cast<std::int32_t>(Pixel >> 24));
    }
  }
}

void HorizontalPassScalar(const TResampleJob& Job, const std::int32_t* Sums, TColor32* Line) {
  const TFlatMapping& MapX = *Job.MapX;
  for (std::int32_t i = 0; i < MapX.Count(); ++i) {
    std::int32_t Acc[SumLanes] = {0, 0, 0, 0};
    for (std::int32_t e = MapX.First[i]; e < MapX.First[i + 1]; ++e) {
      const TClusterEntry& E = MapX.Entries[e];
      const std::int32_t* R = Sums + SumLanes * (E.Pos - Job.XLo);
      for (int Lane = 0; Lane < SumLanes; ++Lane) Acc[Lane] = MulAdd(Acc[Lane], E.Weight, R[Lane]);
    }
    Line[i] = ComposeColor(Acc, Job.Clamp);
  }
}

// The vector passes work on 16-bit lanes with multiply-adds.
//
// Vertical: the entries of a row cluster are taken two at a time, the bytes
// of the two source rows interleaved, so that one multiply-add per channel
// gives a x W0 + b x W1 (a padded odd entry repeats the row with weight 0).
// Each column's four sums v are then kept as v >> 8 and v and 255 (so
// v = 256 x high + low exactly): [high b, g, r, a, low b, g, r, a].
//
// Horizontal: a cluster is made dense (one weight per position from its
// smallest to its largest; entries at one position add up, gaps get 0) and
// cut into pairs of neighbouring columns. The split sums of columns x and
// x + 1 are stored interleaved, so that a pair costs two multiply-adds:
// W x v = 256 x (W x high) + W x low. All sums are taken modulo 2^32, as in
// the scalar passes, so regrouping them changes nothing.
//
// That needs the weights of a cluster to add up to at most 32767 in
// absolute value (then every weight, merged or not, fits 16 bits signed and
// every vertical sum fits 24 bits); any real table does, and
// FitsVectorPasses checks it.
using transforms::PairedLanes;
using transforms::SplitLanes;
using transforms::TRowPair;

bool FitsVectorPasses(const TFlatMapping& Map) {
  for (std::int32_t k = 0; k < Map.Count(); ++k) {
    std::int64_t Total = 0;
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e)
      Total += std::abs(static_cast<std::int64_t>(Map.Entries[e].Weight));
    if (Total > 32767) return false;
  }
  return true;
}

// Two weights in one 32-bit word, W0 in the low half: the operand of a
// multiply-add over interleaved pairs.
inline std::int32_t WeightPair(std::int32_t W0, std::int32_t W1) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(W1) << 16) | (static_cast<std::uint32_t>(W0) & 0xFFFFu));
}

void PairRows(const TResampleJob& Job, std::int32_t Cluster, std::vector<TRowPair>& Pairs) {
  const TFlatMapping& MapY = *Job.MapY;
  Pairs.clear();
  for (std::int32_t e = MapY.First[Cluster]; e < MapY.First[Cluster + 1]; e += 2) {
    const TClusterEntry& A = MapY.Entries[e];
    const bool Single = e + 1 == MapY.First[Cluster + 1];
    const TClusterEntry& B = Single ? A : MapY.Entries[e + 1];
    Pairs.push_back({Job.Src->RowPtr(A.Pos) + Job.XLo, Job.Src->RowPtr(B.Pos) + Job.XLo,
                     WeightPair(A.Weight, Single ? 0 : B.Weight)});
  }
}

} // namespace

void transforms::ResampleVerticalTail(const TRowPair* Pairs, int PairCount, int From, int Columns,
                                      std::int16_t* Split) {
  for (int x = From; x < Columns; ++x) {
    std::int32_t R[SumLanes] = {0, 0, 0, 0};
    for (int p = 0; p < PairCount; ++p) {
      const TRowPair& P = Pairs[p];
      const std::int32_t W0 = static_cast<std::int16_t>(P.Weights & 0xFFFF);
      const std::int32_t W1 = static_cast<std::int16_t>(static_cast<std::uint32_t>(P.Weights) >> 16);
      const TColor32 A = P.Row0[x], B = P.Row1[x];
      for (int Lane = 0; Lane < SumLanes; ++Lane) {
        R[Lane] = MulAdd(R[Lane], W0, static_cast<std::int32_t>((A >> (8 * Lane)) & 255u));
        R[Lane] = MulAdd(R[Lane], W1, static_cast<std::int32_t>((B >> (8 * Lane)) & 255u));
      }
    }
    std::int16_t* C = Split + SplitLanes * x;
    for (int Lane = 0; Lane < SumLanes; ++Lane) {
      C[Lane] = static_cast<std::int16_t>(R[Lane] >> 8);
      C[SumLanes + Lane] = static_cast<std::int16_t>(R[Lane] & 255);
    }
  }
}

void transforms::ResampleVerticalU16Tail(const TRowTap* Taps, int TapCount, int From, int Columns,
                                         std::int16_t* Records) {
  for (int x = From; x < Columns; ++x) {
    std::int32_t R[SumLanes] = {0, 0, 0, 0};
    for (int t = 0; t < TapCount; ++t) {
      const TColor32 P = Taps[t].Row[x];
      for (int Lane = 0; Lane < SumLanes; ++Lane)
        R[Lane] += Taps[t].Weight * static_cast<std::int32_t>((P >> (8 * Lane)) & 255u);
    }
    std::int16_t* C = Records + transforms::RecordLanes * (x / 2) + (x & 1);
    for (int Lane = 0; Lane < SumLanes; ++Lane) C[2 * Lane] = static_cast<std::int16_t>(R[Lane] ^ 0x8000);
  }
}

namespace {

// The 16-bit passes' condition: no negative weight, and at most 257 in all
// per cluster (then 255 x 257 = 65535 bounds every vertical sum).
bool FitsUnsignedPasses(const TFlatMapping& Map) {
  for (std::int32_t k = 0; k < Map.Count(); ++k) {
    std::int32_t Total = 0;
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e) {
      if (Map.Entries[e].Weight < 0) return false;
      Total += Map.Entries[e].Weight;
      if (Total > 257) return false;
    }
  }
  return true;
}

struct TPackedMapping {
  std::vector<std::int32_t> Record, Weights, Bias;
  int Pairs = 0;
  transforms::TPackedColumns View() const { return {Record.data(), Weights.data(), Bias.data(), Pairs}; }
};

TPackedMapping PackColumns(const TFlatMapping& Map, std::int32_t XLo) {
  const std::int32_t Count = Map.Count();
  TPackedMapping P;
  P.Record.resize(static_cast<std::size_t>(Count));
  std::vector<std::int32_t> Start(static_cast<std::size_t>(Count));
  for (std::int32_t k = 0; k < Count; ++k) {
    std::int32_t Lo = INT32_MAX, Hi = INT32_MIN;
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e) {
      Lo = std::min(Lo, Map.Entries[e].Pos - XLo);
      Hi = std::max(Hi, Map.Entries[e].Pos - XLo);
    }
    Start[k] = Lo & ~1;
    P.Record[k] = transforms::RecordLanes * (Start[k] / 2);
    P.Pairs = std::max(P.Pairs, (Hi - Start[k]) / 2 + 1);
  }
  const std::size_t Slots = static_cast<std::size_t>((Count + 1) / 2) * 2;
  P.Weights.assign(Slots * static_cast<std::size_t>(P.Pairs) * 4, 0);
  P.Bias.assign(Slots * 4, 0);
  // A cluster made dense first: entries at one position add up (modulo
  // 2^16, as their half of a word keeps them), gaps get 0.
  std::vector<std::int32_t> Dense(static_cast<std::size_t>(2 * P.Pairs));
  for (std::int32_t k = 0; k < Count; ++k) {
    std::int32_t* W = P.Weights.data() + ((k >> 1) * P.Pairs) * 8 + (k & 1) * 4;
    std::fill(Dense.begin(), Dense.end(), 0);
    std::int32_t Total = 0;
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e) {
      Dense[static_cast<std::size_t>(Map.Entries[e].Pos - XLo - Start[k])] += Map.Entries[e].Weight;
      Total += Map.Entries[e].Weight;
    }
    // Each record's weight word four times, the even column's in the low half.
    for (int q = 0; q < P.Pairs; ++q) {
      const std::int32_t Word = WeightPair(Dense[2 * q], Dense[2 * q + 1]);
      for (int c = 0; c < 4; ++c) W[8 * q + c] = Word;
    }
    std::int32_t* B = P.Bias.data() + (k >> 1) * 8 + (k & 1) * 4;
    for (int c = 0; c < 4; ++c) B[c] = 32768 * Total;
  }
  return P;
}

void ResampleRowsU16(const TResampleJob& Job) {
  const TFlatMapping& MapY = *Job.MapY;
  const TCombine& C = *Job.C;
  const TTransformRoutines& R = *C.R;
  const int ClipW = Job.MapX->Count();
  const TPackedMapping MapX = PackColumns(*Job.MapX, Job.XLo);
  const transforms::TPackedColumns View = MapX.View();
  // Room for the padded records a cluster near the right end reads (with weight 0).
  std::vector<std::int16_t> Records(
      static_cast<std::size_t>(transforms::RecordLanes) * ((Job.Columns + 1) / 2 + MapX.Pairs), 0);
  std::vector<TColor32> Line(C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW));
  std::int32_t Longest = 0;
  for (std::int32_t k = 0; k < MapY.Count(); ++k) Longest = std::max(Longest, MapY.First[k + 1] - MapY.First[k]);
  std::vector<transforms::TRowTap> Taps(static_cast<std::size_t>(Longest));

  for (std::int32_t j = 0; j < MapY.Count(); ++j) {
    int TapCount = 0;
    for (std::int32_t e = MapY.First[j]; e < MapY.First[j + 1]; ++e)
      Taps[TapCount++] = {Job.Src->RowPtr(MapY.Entries[e].Pos) + Job.XLo, MapY.Entries[e].Weight};
    R.ResampleVerticalU16(Taps.data(), TapCount, Job.Columns, Records.data());
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + j) + Job.DstClip->Left;
    TColor32* Out = C.Op == dmOpaque ? D : Line.data();
    R.ResampleHorizontalU16(View, Records.data(), Out, ClipW);
    if (Out != D) CombinePixels(C, Line.data(), D, ClipW);
  }
}

// Per destination pixel: the offset of its first pair in Paired, and its
// pairs' weights, each pair as four copies of its WeightPair.
struct TPairedMapping {
  std::vector<std::int32_t> Offset;
  std::vector<std::int32_t> First; // pairs of pixel i: First[i] .. First[i + 1] - 1
  std::vector<std::int32_t> Weights;
  transforms::TPairedView View() const { return {Offset.data(), First.data(), Weights.data()}; }
};

TPairedMapping PairColumns(const TFlatMapping& Map, std::int32_t XLo) {
  TPairedMapping P;
  P.Offset.reserve(static_cast<std::size_t>(Map.Count()));
  P.First.reserve(static_cast<std::size_t>(Map.Count()) + 1);
  P.First.push_back(0);
  std::vector<std::int32_t> Dense;
  for (std::int32_t k = 0; k < Map.Count(); ++k) {
    std::int32_t Lo = INT32_MAX, Hi = INT32_MIN;
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e) {
      Lo = std::min(Lo, Map.Entries[e].Pos);
      Hi = std::max(Hi, Map.Entries[e].Pos);
    }
    // Padded to an even length; the extra position is the zero column or
    // a real one with weight 0.
    Dense.assign(static_cast<std::size_t>(Hi - Lo + 2), 0);
    for (std::int32_t e = Map.First[k]; e < Map.First[k + 1]; ++e)
      Dense[Map.Entries[e].Pos - Lo] += Map.Entries[e].Weight;
    P.Offset.push_back(PairedLanes * (Lo - XLo));
    for (std::size_t q = 0; q + 1 < Dense.size(); q += 2)
      P.Weights.insert(P.Weights.end(), 4, WeightPair(Dense[q], Dense[q + 1]));
    P.First.push_back(static_cast<std::int32_t>(P.Weights.size() / 4));
  }
  return P;
}

void ResampleRowsVector(const TResampleJob& Job) {
  const TFlatMapping& MapY = *Job.MapY;
  const TCombine& C = *Job.C;
  const TTransformRoutines& R = *C.R;
  const int ClipW = Job.MapX->Count();
  const TPairedMapping MapX = PairColumns(*Job.MapX, Job.XLo);
  const transforms::TPairedView View = MapX.View();
  const auto Horizontal = R.ResampleHorizontal[Job.Clamp ? 1 : 0];
  std::vector<std::int16_t> Split(static_cast<std::size_t>(SplitLanes) * (Job.Columns + 1), 0);
  std::vector<std::int16_t> Paired(static_cast<std::size_t>(PairedLanes) * Job.Columns);
  std::vector<TColor32> Line(static_cast<std::size_t>(ClipW));
  std::vector<TRowPair> Pairs;
  std::int32_t Longest = 0;
  for (std::int32_t k = 0; k < MapY.Count(); ++k) Longest = std::max(Longest, MapY.First[k + 1] - MapY.First[k]);
  Pairs.reserve(static_cast<std::size_t>(Longest / 2 + 1));

  for (std::int32_t j = 0; j < MapY.Count(); ++j) {
    PairRows(Job, j, Pairs);
    R.ResampleVertical(Pairs.data(), static_cast<int>(Pairs.size()), Job.Columns, Split.data());
    R.ResamplePairUp(Split.data(), Job.Columns, Paired.data());
    TColor32* D = Job.Dst->RowPtr(Job.DstClip->Top + j) + Job.DstClip->Left;
    TColor32* Out = C.Op == dmOpaque ? D : Line.data();
    Horizontal(View, Paired.data(), Out, ClipW);
    if (Out != D) CombinePixels(C, Line.data(), D, ClipW);
  }
}

void ResampleRowsScalar(const TResampleJob& Job) {
  const int ClipW = Job.MapX->Count();
  std::vector<std::int32_t> Sums(static_cast<std::size_t>(SumLanes) * Job.Columns);
  std::vector<TColor32> Line(static_cast<std::size_t>(ClipW));
  for (std::int32_t j = 0; j < Job.MapY->Count(); ++j) {
    VerticalPassScalar(Job, j, Sums.data());
    HorizontalPassScalar(Job, Sums.data(), Line.data());
    // The whole row was read before this point, so writing it now equals
    // writing each pixel as it is made.
    CombinePixels(*Job.C, Line.data(), Job.Dst->RowPtr(Job.DstClip->Top + j) + Job.DstClip->Left, ClipW);
  }
}

[[gnu::noinline]] void ResampleKernel(TBitmap32* Dst, const TRect& DstRect, const TRect& DstClip, TBitmap32* Src,
                                      const TRect& SrcRect, TStretchFilter Filter, const TCombine& C) {
  const TFlatMapping MapX =
      BuildFlatMapping(DstRect.Left, DstRect.Right, DstClip.Left, DstClip.Right, SrcRect.Left, SrcRect.Right, Filter);
  const bool Alike = AxesAlike(DstRect, DstClip, SrcRect);
  const TFlatMapping RowMap = Alike ? TFlatMapping{}
                                    : BuildFlatMapping(DstRect.Top, DstRect.Bottom, DstClip.Top, DstClip.Bottom,
                                                       SrcRect.Top, SrcRect.Bottom, Filter);
  const TFlatMapping& MapY = Alike ? MapX : RowMap;
  const bool Clamp = Filter == sfLanczos || Filter == sfMitchell;
  if (MapX.Count() == 0 || MapY.Count() == 0) return;

  // Not simply the first and last entries: a kernel with zeros at whole
  // distances can leave a position out of the first cluster that a later one uses.
  std::int32_t XLo = INT32_MAX, XHi = INT32_MIN;
  for (const TClusterEntry& E : MapX.Entries) {
    XLo = std::min(XLo, E.Pos);
    XHi = std::max(XHi, E.Pos);
  }
  const TResampleJob Job{Dst, &DstClip, Src, &MapX, &MapY, XLo, XHi - XLo + 1, Clamp, &C};
  if (C.R->ResampleVerticalU16 != nullptr && !Clamp && FitsUnsignedPasses(MapX) &&
      (Alike || FitsUnsignedPasses(MapY))) {
    ResampleRowsU16(Job);
    return;
  }
  if (C.R->ResampleVertical != nullptr && FitsVectorPasses(MapX) && FitsVectorPasses(MapY)) {
    ResampleRowsVector(Job);
    return;
  }
  ResampleRowsScalar(Job);
}

} // namespace

// ===========================================================================
// StretchTransfer
// ===========================================================================

void StretchTransfer(TBitmap32* Dst, TRect DstRect, TRect DstClip, TBitmap32* Src, TRect SrcRect,
                     TStretchFilter StretchFilter, TDrawMode CombineOp, const TPixelCombineEvent& CombineCallBack) {
  // Also when a check or a callback throws: the caller's floating-point
  // work must not find the blend routines' state behind.
  struct TFinish {
    ~TFinish() { BlendFinish(); }
  } Finish;
  // The tables are floating-point work too; a caller that blended and did
  // not finish would turn them into garbage.
  BlendFinish();

  // Each bitmap's emptiness is asked once: the question is a virtual call,
  // and a 1:1 copy of a small bitmap is little more than these checks.
  const bool SrcEmpty = Src != nullptr && Src->IsEmpty();
  if (SrcEmpty) return;
  CheckBitmaps(Dst, Src, SrcEmpty);
  if (!StretchFilterValid(StretchFilter)) throw ETransformError(InvalidStretchFilterText);
  if (!CheckSrcRect(Src, SrcRect)) return;

  // DstClip within Dst's bounds and DstRect in one step: the same rectangle
  // as two IntersectRects whenever it is not empty, and empty whenever
  // either of them would leave it so.
  DstClip = MakeRect(std::max(std::max(DstClip.Left, DstRect.Left), 0), std::max(std::max(DstClip.Top, DstRect.Top), 0),
                     std::min(std::min(DstClip.Right, DstRect.Right), Dst->Width),
                     std::min(std::min(DstClip.Bottom, DstRect.Bottom), Dst->Height));
  if (RectIsEmpty(DstClip)) return;

  if (CombineOp == dmCustom && !CombineCallBack) CombineOp = dmOpaque;
  const TColor32 Master = Src->MasterAlpha();
  if (CombineOp == dmBlend && Master == 0) return;
  // Within one bitmap only the plain routines' reading order is defined;
  // the vector ones read ahead of what they write.
  const TTransformRoutines& R = Src == Dst ? transforms::PlainTransformRoutines : transforms::TransformRoutines;
  const TCombine C{CombineOp, Master, std::min<TColor32>(Master, 255), &CombineCallBack, &R};

  const std::int64_t SrcW = static_cast<std::int64_t>(SrcRect.Right) - SrcRect.Left;
  const std::int64_t SrcH = static_cast<std::int64_t>(SrcRect.Bottom) - SrcRect.Top;
  const std::int64_t DstW = static_cast<std::int64_t>(DstRect.Right) - DstRect.Left;
  const std::int64_t DstH = static_cast<std::int64_t>(DstRect.Bottom) - DstRect.Top;

  if (DstW == SrcW && DstH == SrcH) {
    // DstClip lies inside DstRect, so the shifted position lies inside SrcRect.
    TransferBlock(Dst, DstClip, Src, SrcRect.Left + (DstClip.Left - DstRect.Left),
                  SrcRect.Top + (DstClip.Top - DstRect.Top), C);
    return;
  }
  switch (StretchFilter) {
  case sfNearest: StretchNearest(Dst, DstRect, DstClip, Src, SrcRect, C); break;
  case sfLinear:
    if (DstW > SrcW && DstH > SrcH)
      StretchLinear(Dst, DstRect, DstClip, Src, SrcRect, C);
    else
      ResampleKernel(Dst, DstRect, DstClip, Src, SrcRect, sfLinear, C);
    break;
  default: ResampleKernel(Dst, DstRect, DstClip, Src, SrcRect, StretchFilter, C); break;
  }
}

} // namespace tesra