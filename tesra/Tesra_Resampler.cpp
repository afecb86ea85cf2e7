// The kernel resampler: the reconstruction kernels, the per-axis mapping
// tables built from them, and the two passes that apply the tables to a
// transfer.
#include "tesra/Tesra_Resampler.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tesra/Tesra_Transforms_Routines.h"
#include "tesra/Tesra_Transforms_Shared.h"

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

// 0 from -1 and 1 outwards (and for NaN), 1 + x below 0 (which is 1 - |x|,
// rounded alike), 1 - x from 0 on. Without a branch, since the table
// builders call it for every tap and its taps fall either side of 1: |x|
// is capped at 1 on its bits, whose order is the order of the values.
float LinearFilter(float X) {
  const std::uint32_t A = std::bit_cast<std::uint32_t>(std::fabs(X));
  return 1.0f - std::bit_cast<float>(std::min(A, std::bit_cast<std::uint32_t>(1.0f)));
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

namespace {

std::int64_t CeilInt(long double V) {
  const std::int64_t R = RoundInt(V);
  return static_cast<long double>(R) < V ? R + 1 : R;
}

// Lo <= Hi.
std::int32_t ClampToRange(std::int64_t V, std::int32_t Lo, std::int32_t Hi) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, Lo, Hi));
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

// Storage whose growth leaves the new elements unset (default-initialised)
// instead of zeroing them: the builders size a table's entries ahead and
// write every one they keep, so zeroing them first was a third of the
// cost of a small table.
template <class T>
struct TUnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnsetAllocator<U>;
  };
  TUnsetAllocator() = default;
  template <class U>
  TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* P) noexcept {
    ::new (static_cast<void*>(P)) U;
  }
  template <class U, class... Args>
  void construct(U* P, Args&&... A) {
    ::new (static_cast<void*>(P)) U(std::forward<Args>(A)...);
  }
};

// All clusters of a table in one block: cluster k is Entries[First[k]] up to
// Entries[First[k + 1]]. The resampler works on this form, which costs two
// allocations per axis instead of one per destination pixel.
struct TFlatMapping {
  std::vector<TClusterEntry, TUnsetAllocator<TClusterEntry>> Entries;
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
//
// Where a cluster's arithmetic is exact in double (below), the window can
// be tight: a tap further than Tight from the centre has |x| beyond the
// reach r, as x is (C - J) x Scale rounded once to single, and Step x Scale
// differs from 1 by at most 2^-23 (the margins are far above both and
// above the rounding of C - Tight).
struct TTapWindow {
  double Reach; // in source pixels; negative: no tap carries weight
  double Tight; // in source pixels, where Reach is not negative
};

TTapWindow ReductionWindow(const TTableSetup& S, TStretchFilter Filter) {
  if (!S.Reduce) return {-2.0, -2.0};
  const double Threshold = 0.5 / (256.0 * static_cast<double>(S.Scale));
  const double Reach = detail::KernelReach(Filter, Threshold);
  if (Reach < 0.0) return {-1.0, -1.0};
  const double Step = S.Step;
  return {Reach * Step + 1.0, Reach * Step * (1.0 + 1e-6) + 1e-6};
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
  // The tight window lies within the support, so that it alone bounds the
  // taps: with Tight <= Radius, C - Tight >= C - Radius and C + Tight <=
  // C + Radius however both round, and so do their ceiling and floor.
  bool TightOnly() const { return Window.Reach >= 0.0 && Window.Tight <= Radius; }
};

// Floor and ceiling of |V| < 2^31 by truncation and a step.
inline std::int32_t FloorSmall(double V) {
  const auto I = static_cast<std::int32_t>(V);
  return I - (static_cast<double>(I) > V);
}
inline std::int32_t CeilSmall(double V) {
  const auto I = static_cast<std::int32_t>(V);
  return I + (static_cast<double>(I) < V);
}

// The end of an exact cluster whose taps were written from First on and
// kept up to Out, Sum their weights less 256: its nearest pixel where no
// tap carries weight, else the rounding's remainder given to the middle
// entry; returns the new count of entries used.
inline std::size_t FinishExactCluster(std::size_t Used, TClusterEntry* First, const TClusterEntry* Out,
                                      std::int32_t Sum, double C, std::int32_t ClampLo, std::int32_t ClampHi) {
  const std::size_t Kept = static_cast<std::size_t>(Out - First);
  if (Kept == 0) {
    *First = {std::clamp(static_cast<std::int32_t>(std::floor(C)), ClampLo, ClampHi), 256};
    return Used + 1;
  }
  // Sum is 0 as often as not, which no branch would foresee.
  First[(Kept - 1) / 2].Weight -= Sum;
  return Used + Kept;
}

// The weight of an exact cluster's tap at distance D (exact) from its
// centre: the product rounded to single, the kernel, its product by
// Factor in double rounded to a whole number.
template <float (*Kernel)(float)>
inline std::int32_t ExactTapWeight(double D, double Scale, double Factor) {
  return RoundSmall(static_cast<double>(Kernel(static_cast<float>(D * Scale))) * Factor);
}

// One cluster in double, for a centre where ClusterExactInDouble holds,
// its entries written from Entries[Used] on and their positions clamped to
// ClampLo..ClampHi; returns the new count of entries used.
template <float (*Kernel)(float)>
[[gnu::always_inline]] inline std::size_t AppendExactCluster(TFlatMapping& Map, std::size_t Used, float Center,
                                                             const TExactTaps& T, std::int32_t ClampLo,
                                                             std::int32_t ClampHi) {
  const double C = Center;
  // The support from the floor of its lower bound to the ceiling of its
  // upper one, within it the taps of the tight window; every bound below
  // 2^29 in magnitude (ClusterExactInDouble).
  std::int32_t JLo, JHi;
  if (T.TightOnly()) {
    JLo = CeilSmall(C - T.Window.Tight);
    JHi = FloorSmall(C + T.Window.Tight);
  } else {
    JLo = FloorSmall(C - T.Radius);
    JHi = CeilSmall(C + T.Radius);
    if (T.Window.Reach >= 0.0) {
      JLo = std::max(JLo, CeilSmall(C - T.Window.Tight));
      JHi = std::min(JHi, FloorSmall(C + T.Window.Tight));
    } else if (T.Window.Reach >= -1.0) {
      JHi = JLo - 1;
    }
  }
  const std::size_t Span = static_cast<std::size_t>(std::max(1, JHi - JLo + 1));
  *T.Visited += static_cast<std::int64_t>(Span);
  if (Used + Span > Map.Entries.size()) Map.Entries.resize(std::max(2 * Map.Entries.size(), Used + Span));
  // Every tap written, and kept by counting it only when its weight is
  // not 0: no branch on the weights, which follow no pattern.
  TClusterEntry* const First = Map.Entries.data() + Used;
  TClusterEntry* Out = First;
  std::int32_t Sum = -256;
  // C - J is exact for every tap (ClusterExactInDouble), so stepping it
  // down by 1 gives the same values as computing each; the positions
  // need clamping only where the support reaches past the range.
  double Distance = C - JLo;
  auto Taps = [&](auto Clamp) {
    for (std::int32_t J = JLo; J <= JHi; ++J) {
      const std::int32_t W = ExactTapWeight<Kernel>(Distance, T.Scale, T.WeightFactor);
      *Out = {Clamp(J), W};
      Out += W != 0;
      Sum += W;
      Distance -= 1.0;
    }
  };
  if (JLo >= ClampLo && JHi <= ClampHi)
    Taps([](std::int32_t J) { return J; });
  else
    Taps([ClampLo, ClampHi](std::int32_t J) { return std::clamp(J, ClampLo, ClampHi); });
  return FinishExactCluster(Used, First, Out, Sum, C, ClampLo, ClampHi);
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

// The clusters of a linear reduction from cluster k on, four at a time
// by the routine table's vector form, while the four are exact in double;
// k is left at the first cluster not done. Each cluster computes as many
// taps as its window can hold (those past its own taps get weight 0), so
// that no loop's exit follows the centres' fractions, which no predictor
// foresees.
void AppendLinearFours(TFlatMapping& Map, std::size_t& Used, std::int64_t& k, const TTableSetup& S,
                       const TExactTaps& Taps, std::int64_t N0, std::int32_t SrcLo, std::int32_t SrcLast) {
  const auto Four = transforms::TransformRoutines.LinearTapsFour;
  // C - Tight and C + Tight lie about 2 x Tight apart: 2 x Tight + 1 whole
  // numbers at most between them; a cluster that has more, for their
  // rounding, is computed alone.
  const double Width = 2.0 * Taps.Window.Tight;
  if (Four == nullptr || !(Width < transforms::LinearFourTaps - 1)) return;
  const transforms::TLinearTaps T{
      S.Step,   static_cast<double>(SrcLo), Taps.Window.Tight, Taps.Scale, Taps.WeightFactor,
      S.Radius, static_cast<int>(Width) + 1};
  // The tap count as a constant where it is one of the usual ones, so that
  // the loop over a cluster's taps unrolls. The loop keeps its counts and
  // bounds in locals: the entries' 32-bit stores would otherwise make it
  // reload every one of them.
  auto Run = [&](auto TapsOf) {
    const int TapCount = TapsOf(T.Taps);
    const std::int32_t Lo = SrcLo, Hi = SrcLast;
    const auto Room = 4 * static_cast<std::size_t>(TapCount);
    std::size_t U = Used;
    std::int64_t K = k, Visited = 0;
    // Room for four clusters' taps from U on.
    auto MakeRoom = [&Map, &U, Room] {
      if (U + Room > Map.Entries.size()) Map.Entries.resize(std::max(2 * Map.Entries.size(), U + Room));
    };
    // Up to LinearFourGroups groups of four clusters a call, which the
    // vector form computes side by side.
    transforms::TLinearFour Groups[transforms::LinearFourGroups];
    int Ready = 0, Next = 0;
    for (; K + 4 <= S.ClipW; K += 4) {
      if (Next == Ready) {
        Ready = static_cast<int>(std::min<std::int64_t>(transforms::LinearFourGroups, (S.ClipW - K) / 4));
        Four(static_cast<double>(N0 + K), T, Groups, Ready);
        Next = 0;
      }
      const transforms::TLinearFour& Out = Groups[Next++];
      if (!(Out.Exact[0] && Out.Exact[1] && Out.Exact[2] && Out.Exact[3])) break;
      MakeRoom();
      for (int i = 0; i < 4; ++i) {
        const std::int32_t JLo = Out.JLo[i], Last = Out.JHi[i] - JLo;
        if (Last >= TapCount || JLo < Lo || Out.JHi[i] > Hi) {
          U = AppendExactCluster<LinearFilter>(Map, U, Out.Centre[i], Taps, Lo, Hi);
          MakeRoom();
        } else {
          Visited += std::max(1, Last + 1);
          TClusterEntry* const First = Map.Entries.data() + U;
          TClusterEntry* Kept = First;
          std::int32_t Sum = -256;
          // A tap past JHi lies further than Tight from the centre, where
          // every weight rounds to 0 (ReductionWindow): no test on Last,
          // which the compiler would turn into branches on the fractions.
          for (int t = 0; t < TapCount; ++t) {
            const std::int32_t W = Out.W[t][i];
            *Kept = {JLo + t, W};
            Kept += W != 0;
            Sum += W;
          }
          U = FinishExactCluster(U, First, Kept, Sum, Out.Centre[i], Lo, Hi);
        }
        Map.First.push_back(static_cast<std::int32_t>(U));
      }
    }
    Used = U;
    k = K;
    *Taps.Visited += Visited;
  };
  switch (T.Taps) {
  case 3: Run([](int) { return 3; }); break;
  case 4: Run([](int) { return 4; }); break;
  case 5: Run([](int) { return 5; }); break;
  default: Run([](int N) { return N; }); break;
  }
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
  std::int64_t k = 0;
  if constexpr (Kernel == &LinearFilter)
    if (Exact && !NoWeights && Taps.TightOnly())
      AppendLinearFours(Map, Used, k, S, Taps, static_cast<std::int64_t>(ClipLo) - DstLo, SrcLo, SrcLast);
  for (; k < S.ClipW; ++k) {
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

namespace {
// Row pixel P weighed by W, added to the four channel sums.
inline void AddWeighed(std::int32_t* R, TColor32 P, std::int32_t W) {
  for (int Lane = 0; Lane < SumLanes; ++Lane) R[Lane] += W * static_cast<std::int32_t>((P >> (8 * Lane)) & 255u);
}
// Column x's sums into its slots of the records.
inline void StoreRecordColumn(std::int16_t* Records, int x, int Shift, const std::int32_t* R) {
  const int v = x + Shift;
  std::int16_t* C = Records + transforms::RecordLanes * (v / 2) + (v & 1);
  for (int Lane = 0; Lane < SumLanes; ++Lane) C[2 * Lane] = static_cast<std::int16_t>(R[Lane] ^ 0x8000);
}
} // namespace

void transforms::ResampleVerticalU16Tail(const TRowTap* Taps, int TapCount, int From, int Columns, int Shift,
                                         std::int16_t* Records) {
  for (int x = From; x < Columns; ++x) {
    std::int32_t R[SumLanes] = {0, 0, 0, 0};
    for (int t = 0; t < TapCount; ++t) AddWeighed(R, Taps[t].Row[x], Taps[t].Weight);
    StoreRecordColumn(Records, x, Shift, R);
  }
}

void transforms::ResampleVerticalBytePairsTail(const TRowBytePair* Pairs, int PairCount, int From, int Columns,
                                               int Shift, std::int16_t* Records) {
  for (int x = From; x < Columns; ++x) {
    std::int32_t R[SumLanes] = {0, 0, 0, 0};
    for (int p = 0; p < PairCount; ++p) {
      AddWeighed(R, Pairs[p].Row0[x], static_cast<std::int8_t>(Pairs[p].Weights & 0xFF));
      AddWeighed(R, Pairs[p].Row1[x], static_cast<std::int8_t>((Pairs[p].Weights >> 8) & 0xFF));
    }
    StoreRecordColumn(Records, x, Shift, R);
  }
}

namespace {

// What the choice of passes needs to know of a table, from one walk over it.
struct TTableFacts {
  std::int32_t PosLo = INT32_MAX, PosHi = INT32_MIN;
  std::int32_t Longest = 0; // entries of the longest cluster
  std::int32_t LargestWeight = INT32_MIN;
  // The 16-bit passes' condition: no negative weight, and at most 257 in
  // all per cluster (then 255 x 257 = 65535 bounds every vertical sum).
  bool FitsUnsigned = true;
  // The most records (pairs of neighbouring positions) a cluster spans
  // where the records pair each even position with the next one ([0]) or
  // each odd one ([1]).
  int RecordsFrom[2] = {0, 0};
};

// The records a cluster from position Lo to Hi spans where the records
// start at the even positions; Hi is at least Lo, so the halving is of a
// count, not of a signed value.
inline int RecordsSpanned(std::int32_t Lo, std::int32_t Hi) {
  return static_cast<int>(static_cast<std::uint32_t>(Hi - (Lo & ~1)) / 2 + 1);
}

// The builder lays out every cluster's entries by position (its taps are
// visited from left to right and clamping keeps that order), so a
// cluster's first and last entries hold its smallest and largest
// position. Every cluster's weights add up to 256 (the builder gives the
// rounding's remainder to one of them), so a table whose weights are none
// negative has at most 257 in any cluster; the grand total checks that
// count as well.
TTableFacts ScanTable(const TFlatMapping& Map) {
  TTableFacts F;
  std::int32_t Smallest = INT32_MAX;
  std::int64_t Total = 0;
  for (const TClusterEntry& E : Map.Entries) {
    F.LargestWeight = std::max(F.LargestWeight, E.Weight);
    Smallest = std::min(Smallest, E.Weight);
    Total += E.Weight;
  }
  const TClusterEntry* const Entries = Map.Entries.data();
  const std::int32_t* const First = Map.First.data();
  for (std::int32_t k = 0; k < Map.Count(); ++k) {
    const std::int32_t Lo = Entries[First[k]].Pos, Hi = Entries[First[k + 1] - 1].Pos;
    F.Longest = std::max(F.Longest, First[k + 1] - First[k]);
    F.PosLo = std::min(F.PosLo, Lo);
    F.PosHi = std::max(F.PosHi, Hi);
    F.RecordsFrom[0] = std::max(F.RecordsFrom[0], RecordsSpanned(Lo, Hi));
    F.RecordsFrom[1] = std::max(F.RecordsFrom[1], RecordsSpanned(Lo - 1, Hi - 1));
  }
  F.FitsUnsigned = Smallest >= 0 && Total == 256 * static_cast<std::int64_t>(Map.Count());
  return F;
}

// The scratch memory of one call, in one piece: on the stack where the
// transfer is small (the benchmark's sizes), else one heap block. Nothing
// is allocated once the rows run.
template <std::size_t LocalBytes>
class TScratchOf {
public:
  explicit TScratchOf(std::size_t Bytes)
      : Heap(Bytes > sizeof(Local) ? std::make_unique<std::byte[]>(Bytes) : nullptr), Base(Heap ? Heap.get() : Local) {}
  // Count elements, at an offset from the block's start that is a
  // multiple of Room (the block suits any type; the vector loops need no
  // more, their loads and stores are unaligned); Bytes of the constructor
  // must hold every request, each rounded up by Size.
  template <class T>
  T* Take(std::size_t Count) {
    T* P = reinterpret_cast<T*>(Base + Used);
    Used += (Count * sizeof(T) + Room - 1) / Room * Room;
    return P;
  }
  template <class T>
  static std::size_t Size(std::size_t Count) {
    return (Count * sizeof(T) + Room - 1) / Room * Room;
  }
  static constexpr std::size_t Room = 32;

private:
  alignas(Room) std::byte Local[LocalBytes];
  std::unique_ptr<std::byte[]> Heap;
  std::byte* Base;
  std::size_t Used = 0;
};
using TScratch = TScratchOf<12288>;

struct TPackedMapping {
  std::int32_t* Record = nullptr;
  std::int32_t* Weights = nullptr;
  std::int32_t* Bias = nullptr;
  int Pairs = 0;
  // Where column XLo lies in the records: 0, or 1 where the clusters need
  // fewer records paired from the odd columns on.
  int Shift = 0;
  bool Consecutive = true, Whole = true;
  // Pixel i's records start at record i (the layout of a reduction by two).
  bool OnePerPixel = true;
  transforms::TPackedColumns View() const { return {Record, Weights, Bias, Pairs, Consecutive, Whole}; }
};

// The layout of the horizontal pass: how many records a pixel takes and
// the shift (the records start Shift columns before XLo).
void PlanColumns(const TTableFacts& Facts, std::int32_t XLo, TPackedMapping& P) {
  // A reduction near 2:1 whose clusters start on odd columns needs a
  // third fewer records a pixel when the records pair each odd column with
  // the next one; its pixels then also start one record apart, which the
  // AVX2 pass takes two at a time.
  int PairsOf[2];
  for (int Shift = 0; Shift < 2; ++Shift) PairsOf[Shift] = Facts.RecordsFrom[(XLo - Shift) & 1];
  P.Shift = PairsOf[1] < PairsOf[0] ? 1 : 0;
  P.Pairs = PairsOf[P.Shift];
}

// The table in the layout of the horizontal pass, into the arrays of P
// (Record: one per pixel; Weights: 8 x Pairs per pixel pair; Bias: 8 per
// pixel pair) with Words (Pairs) to work in, in the layout PlanColumns
// chose. Needs the 16-bit condition.
// FixedPairs: P.Pairs where the caller knows it (the loop then unrolls), or 0.
template <int FixedPairs>
void PackColumnsOf(const TFlatMapping& Map, std::int32_t XLo, std::uint32_t* Words, TPackedMapping& P) {
  const std::int32_t Count = Map.Count();
  const int Pairs = FixedPairs > 0 ? FixedPairs : P.Pairs;
  // Locals for everything the loop reads or sets, so that its stores of
  // 32-bit weights need not be taken to change the table or P.
  const TClusterEntry* const Entries = Map.Entries.data();
  const std::int32_t* const First = Map.First.data();
  std::int32_t* const Record = P.Record;
  std::int32_t* const Weights = P.Weights;
  std::int32_t* const Bias = P.Bias;
  bool Whole = true, Consecutive = true, OnePerPixel = true;
  for (std::int32_t k = 0; k < Count; ++k) {
    const std::int32_t Begin = First[k], End = First[k + 1];
    // The cluster's first record holds its smallest position (see ScanTable).
    const std::int32_t Start = (Entries[Begin].Pos - XLo + P.Shift) & ~1;
    // Entry e sits at half Pos - Base of the cluster's words.
    const std::int32_t Base = XLo - P.Shift + Start;
    Record[k] = transforms::RecordLanes * (Start / 2);
    OnePerPixel = OnePerPixel && Start == 2 * k;
    // The cluster's weight words, the even column's weight in the low half:
    // entries at one position add up, gaps get 0. With no negative weight
    // and at most 257 in all (the 16-bit condition), no half carries into
    // the other. Up to four words in registers: summing in memory would
    // make every entry wait for the one before it at the same word.
    constexpr int Held = 4;
    std::uint32_t Word[Held] = {0, 0, 0, 0};
    std::int32_t Total = 0;
    if (Pairs <= 2) {
      // The four halves of two words are the 16-bit fields of one integer.
      std::uint64_t Halves = 0;
      auto Half = [Entries](std::int32_t e) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(Entries[e].Weight));
      };
      if (End - Begin == 4 && Entries[Begin + 3].Pos - Entries[Begin].Pos == 3) {
        // Four neighbouring positions (the usual cluster of a reduction by
        // two): their weights in order from the first one's half on.
        Halves = (Half(Begin) | Half(Begin + 1) << 16 | Half(Begin + 2) << 32 | Half(Begin + 3) << 48)
                 << (16 * (Entries[Begin].Pos - Base));
        Total =
            Entries[Begin].Weight + Entries[Begin + 1].Weight + Entries[Begin + 2].Weight + Entries[Begin + 3].Weight;
      } else {
        for (std::int32_t e = Begin; e < End; ++e) {
          Halves += Half(e) << (16 * (Entries[e].Pos - Base));
          Total += Entries[e].Weight;
        }
      }
      Word[0] = static_cast<std::uint32_t>(Halves);
      Word[1] = static_cast<std::uint32_t>(Halves >> 32);
    } else {
      if (Pairs > Held) std::fill(Words, Words + Pairs, 0u);
      for (std::int32_t e = Begin; e < End; ++e) {
        const std::int32_t d = Entries[e].Pos - Base;
        const std::uint32_t V = static_cast<std::uint32_t>(Entries[e].Weight) << (16 * (d & 1));
        if (Pairs <= Held)
          for (int h = 0; h < Held; ++h) Word[h] += d >> 1 == h ? V : 0u;
        else
          Words[d >> 1] += V;
        Total += Entries[e].Weight;
      }
    }
    // Each record's weight word four times.
    std::int32_t* W = Weights + ((k >> 1) * Pairs) * 8 + (k & 1) * 4;
    for (int q = 0; q < Pairs; ++q) {
      const auto Value = static_cast<std::int32_t>(Pairs <= Held ? Word[q & (Held - 1)] : Words[q]);
      for (int c = 0; c < 4; ++c) W[8 * q + c] = Value;
    }
    std::int32_t* B = Bias + (k >> 1) * 8 + (k & 1) * 4;
    for (int c = 0; c < 4; ++c) B[c] = 32768 * Total;
    Whole = Whole && Total == 256;
    if (k % 2 == 1) Consecutive = Consecutive && Record[k] - Record[k - 1] == transforms::RecordLanes;
  }
  P.Whole = Whole;
  P.Consecutive = Consecutive;
  P.OnePerPixel = OnePerPixel;
  // The unused half of an odd count's last pixel pair.
  if (Count % 2 != 0) {
    std::int32_t* W = Weights + ((Count >> 1) * Pairs) * 8 + 4;
    for (int q = 0; q < Pairs; ++q) std::fill(W + 8 * q, W + 8 * q + 4, 0);
    std::fill(Bias + (Count >> 1) * 8 + 4, Bias + (Count >> 1) * 8 + 8, 0);
  }
}

void PackColumns(const TFlatMapping& Map, std::int32_t XLo, std::uint32_t* Words, TPackedMapping& P) {
  if (P.Pairs == 2)
    PackColumnsOf<2>(Map, XLo, Words, P);
  else
    PackColumnsOf<0>(Map, XLo, Words, P);
}

// A cluster on three rows (taps clamped onto the edge row, the clusters at
// a reduction's borders) as two byte pairs that each add up to 128: the
// heaviest row split across both, its parts 128 - b and 128 - c beside the
// two others' b and c (each 1 to 127). The sums are the cluster's own, as
// every product is exact; false where the cluster is not of that shape.
// Entries at one position lie side by side (the builder keeps position
// order).
template <class TRowOf>
bool ThreeRowsAsTwoPairs(const TClusterEntry* E, int TapCount, TRowOf RowOf, transforms::TRowBytePair* Pairs) {
  const TClusterEntry* Row[3];
  std::int32_t Weight[3];
  int Rows = 0;
  std::int32_t Total = 0;
  for (int t = 0; t < TapCount; ++t) {
    if (Rows == 0 || E[t].Pos != Row[Rows - 1]->Pos) {
      if (Rows == 3) return false;
      Row[Rows] = &E[t];
      Weight[Rows++] = 0;
    }
    Weight[Rows - 1] += E[t].Weight;
    Total += E[t].Weight;
  }
  if (Rows != 3 || Total != 256) return false;
  const int a = Weight[0] >= Weight[1] && Weight[0] >= Weight[2] ? 0 : Weight[1] >= Weight[2] ? 1 : 2;
  const int b = a == 0 ? 1 : 0, c = a == 2 ? 1 : 2;
  if (Weight[b] < 1 || Weight[b] > 127 || Weight[c] < 1 || Weight[c] > 127) return false;
  Pairs[0] = {RowOf(*Row[a]), RowOf(*Row[b]), (128 - Weight[b]) | (Weight[b] << 8)};
  Pairs[1] = {RowOf(*Row[a]), RowOf(*Row[c]), (128 - Weight[c]) | (Weight[c] << 8)};
  return true;
}

// The taps in byte pairs (see TRowBytePair), each weight at most 127: the
// largest is paired with the smallest while the two add up to at most 128,
// else it goes alone, which gives the fewest pairs. Returns their count.
int PairTapsAsBytes(transforms::TRowTap* Taps, int TapCount, transforms::TRowBytePair* Pairs) {
  // By weight, ascending; the clusters are a few taps long.
  for (int i = 1; i < TapCount; ++i)
    for (int k = i; k > 0 && Taps[k - 1].Weight > Taps[k].Weight; --k) std::swap(Taps[k - 1], Taps[k]);
  int Count = 0;
  for (int Lo = 0, Hi = TapCount - 1; Lo <= Hi; --Hi) {
    const transforms::TRowTap& Big = Taps[Hi];
    if (Lo < Hi && Big.Weight + Taps[Lo].Weight <= 128) {
      Pairs[Count++] = {Big.Row, Taps[Lo].Row, Big.Weight | (Taps[Lo].Weight << 8)};
      ++Lo;
    } else {
      Pairs[Count++] = {Big.Row, Big.Row, Big.Weight};
    }
  }
  return Count;
}

void ResampleRowsU16(const TResampleJob& Job, const TTableFacts& FactsX, const TTableFacts& FactsY) {
  const TFlatMapping& MapY = *Job.MapY;
  const TCombine& C = *Job.C;
  const TTransformRoutines& R = *C.R;
  const int ClipW = Job.MapX->Count();
  const std::size_t Slots = static_cast<std::size_t>((ClipW + 1) / 2) * 2;
  const std::size_t Longest = static_cast<std::size_t>(FactsY.Longest);
  // Rows on bytes where every weight fits a signed byte.
  const bool BytePairs = R.ResampleVerticalBytePairs != nullptr && FactsY.LargestWeight <= 127;

  // The spans decide the sizes of the rest.
  TPackedMapping MapX;
  PlanColumns(FactsX, Job.XLo, MapX);
  const std::size_t Pairs = static_cast<std::size_t>(MapX.Pairs);
  // Room for the padded records a cluster near the right end reads (with weight 0).
  const int RecordCount = (Job.Columns + MapX.Shift + 1) / 2 + MapX.Pairs;
  const std::size_t Lanes = static_cast<std::size_t>(transforms::RecordLanes) * RecordCount;
  const std::size_t LineCount = C.Op == dmOpaque ? 0 : static_cast<std::size_t>(ClipW);
  TScratch Scratch(TScratch::Size<std::int32_t>(static_cast<std::size_t>(ClipW)) +
                   TScratch::Size<std::int32_t>(Slots * Pairs * 4) + TScratch::Size<std::int32_t>(Slots * 4) +
                   TScratch::Size<std::uint32_t>(Pairs) + TScratch::Size<std::int16_t>(Lanes) +
                   TScratch::Size<TColor32>(LineCount) + TScratch::Size<transforms::TRowTap>(Longest) +
                   TScratch::Size<transforms::TRowBytePair>(BytePairs ? Longest : 0));
  MapX.Record = Scratch.Take<std::int32_t>(static_cast<std::size_t>(ClipW));
  MapX.Weights = Scratch.Take<std::int32_t>(Slots * Pairs * 4);
  MapX.Bias = Scratch.Take<std::int32_t>(Slots * 4);
  PackColumns(*Job.MapX, Job.XLo, Scratch.Take<std::uint32_t>(Pairs), MapX);
  const transforms::TPackedColumns View = MapX.View();
  // Both passes of a row at once where the layout is a linear reduction by two's.
  bool Fused = BytePairs && R.ResampleRowBytePairs != nullptr && MapX.Shift == 1 && MapX.Pairs == 2 &&
               MapX.Consecutive && MapX.Whole && Job.Columns == 2 * ClipW && ClipW % 8 == 0 && MapX.OnePerPixel &&
               FactsY.Longest <= transforms::FusedPairs;
  if (Fused) R.ArrangeRowBytePairs(MapX.Weights, ClipW);
  std::int16_t* Records = Scratch.Take<std::int16_t>(Lanes);
  // Every row's pass writes the slots of its columns; the unused slot
  // before them (with the shift) and the padding after them only ever meet
  // weight 0, but are set once so that no sum reads an unset value.
  const std::size_t Written = static_cast<std::size_t>(transforms::RecordLanes) * ((Job.Columns + MapX.Shift) / 2);
  std::fill(Records, Records + transforms::RecordLanes, std::int16_t{0});
  std::fill(Records + Written, Records + Lanes, std::int16_t{0});
  TColor32* Line = Scratch.Take<TColor32>(LineCount);
  transforms::TRowTap* Taps = Scratch.Take<transforms::TRowTap>(Longest);
  transforms::TRowBytePair* RowPairs = Scratch.Take<transforms::TRowBytePair>(BytePairs ? Longest : 0);

  // The bitmaps' rows by pointer and stride, read once: the passes' stores
  // could otherwise be taken to change the bitmaps' fields.
  const TColor32* const SrcColumn = Job.Src->RowPtr(0) + Job.XLo;
  const std::ptrdiff_t SrcStride = Job.Src->Width;
  TColor32* const DstColumn = Job.Dst->RowPtr(Job.DstClip->Top) + Job.DstClip->Left;
  const std::ptrdiff_t DstStride = Job.Dst->Width;
  const TClusterEntry* const Entries = MapY.Entries.data();
  const std::int32_t* const First = MapY.First.data();
  auto RowOf = [SrcColumn, SrcStride](const TClusterEntry& E) { return SrcColumn + E.Pos * SrcStride; };
  for (std::int32_t j = 0; j < MapY.Count(); ++j) {
    const TClusterEntry* E = Entries + First[j];
    const int TapCount = First[j + 1] - First[j];
    TColor32* D = DstColumn + j * DstStride;
    TColor32* Out = C.Op == dmOpaque ? D : Line;
    if (BytePairs) {
      int PairCount = 2;
      if (TapCount == 4 && E[0].Weight + E[2].Weight <= 128 && E[1].Weight + E[3].Weight <= 128) {
        // Four taps whose outer and inner ones pair up (a linear reduction
        // near 2:1 and the like) need no sorting.
        RowPairs[0] = {RowOf(E[0]), RowOf(E[2]), E[0].Weight | (E[2].Weight << 8)};
        RowPairs[1] = {RowOf(E[1]), RowOf(E[3]), E[1].Weight | (E[3].Weight << 8)};
      } else if (!ThreeRowsAsTwoPairs(E, TapCount, RowOf, RowPairs)) {
        for (int t = 0; t < TapCount; ++t) Taps[t] = {RowOf(E[t]), E[t].Weight};
        PairCount = PairTapsAsBytes(Taps, TapCount, RowPairs);
      }
      if (Fused) {
        R.ResampleRowBytePairs(RowPairs, PairCount, View, Out, ClipW);
      } else {
        R.ResampleVerticalBytePairs(RowPairs, PairCount, Job.Columns, MapX.Shift, Records);
        R.ResampleHorizontalU16(View, Records, Out, ClipW);
      }
    } else {
      for (int t = 0; t < TapCount; ++t) Taps[t] = {RowOf(E[t]), E[t].Weight};
      R.ResampleVerticalU16(Taps, TapCount, Job.Columns, MapX.Shift, Records);
      R.ResampleHorizontalU16(View, Records, Out, ClipW);
    }
    if (Out != D) CombinePixels(C, Line, D, ClipW);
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

} // namespace

void transforms::LinearTapsFourScalar(double N, const TLinearTaps& T, TLinearFour& Out) {
  for (int i = 0; i < 4; ++i) {
    Out.Centre[i] = static_cast<float>((N + i) * T.Step + T.Origin);
    Out.Exact[i] = ClusterExactInDouble(Out.Centre[i], T.Radius);
    if (!Out.Exact[i]) continue;
    const double C = Out.Centre[i];
    Out.JLo[i] = CeilSmall(C - T.Tight);
    Out.JHi[i] = FloorSmall(C + T.Tight);
    double D = C - Out.JLo[i];
    for (int t = 0; t < T.Taps; ++t) {
      Out.W[t][i] = ExactTapWeight<LinearFilter>(D, T.Scale, T.Factor);
      D -= 1.0;
    }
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

  // The range of positions from every cluster's, not simply from the first
  // and last clusters: a kernel with zeros at whole distances can leave a
  // position out of the first cluster that a later one uses.
  const TTableFacts FactsX = ScanTable(MapX);
  const TTableFacts FactsY = Alike ? FactsX : ScanTable(MapY);
  const std::int32_t XLo = FactsX.PosLo;
  const TResampleJob Job{Dst, &DstClip, Src, &MapX, &MapY, XLo, FactsX.PosHi - XLo + 1, Clamp, &C};
  if (C.R->ResampleVerticalU16 != nullptr && !Clamp && FactsX.FitsUnsigned && FactsY.FitsUnsigned) {
    ResampleRowsU16(Job, FactsX, FactsY);
    return;
  }
  if (C.R->ResampleVertical != nullptr && FitsVectorPasses(MapX) && FitsVectorPasses(MapY)) {
    ResampleRowsVector(Job);
    return;
  }
  ResampleRowsScalar(Job);
}

} // namespace tesra
