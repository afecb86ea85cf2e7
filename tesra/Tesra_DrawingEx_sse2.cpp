// The mirror operations' pixel reversal, four pixels per instruction.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"
#include "tesra/Tesra_DrawingEx_mix.h"
#include "tesra/Tesra_DrawingEx_simd.h"
#include "tesra/Tesra_LineWalk.h"

namespace tesra {
namespace sse2 {

namespace {

struct TVector4 {
  static constexpr int Pixels = 4;
  static __m128i Load(const std::uint32_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
  static void Store(std::uint32_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }
  // Lane 3 to lane 0 and so on.
  static __m128i Reverse(__m128i V) { return _mm_shuffle_epi32(V, _MM_SHUFFLE(0, 1, 2, 3)); }
};

// ---------------------------------------------------------------------------
// Splats
// ---------------------------------------------------------------------------
//
// A splat blends one colour into two pixels of one row and the two below
// them, each by its own weight W = (WX x WY) >> 16, which is at most
// 255 x 255 x 255 >> 16 = 253: never the 255 of CombineColorTo's copy, so
// only its W = 0 case (the pixel stays as it is) remains. The two rows are
// two 64-bit stores, each pixel in four 16-bit lanes, but four 32-bit loads:
// consecutive splats share a column or a pixel, and a 64-bit load across
// two stores of the step before cannot take its data from them, so it waits
// for them to reach the cache, tens of cycles a step. A pixel lies inside
// one store and is forwarded from it. (Keeping the shared pixels in
// registers instead needs a selection by the step's direction: with masks
// and fixed shuffles, or one byte shuffle from a table by direction, it
// added a third to the instructions of a step, and the loop, no longer
// waiting on memory, is then bound by their number: both forms ran slower.)

// The four weights of the splat at the 24.8 position (X, Y) and its first
// pixel, computed as SetPixelFixed computes them.
struct TSplatWeights {
  std::uint32_t* P;
  __m128i Top, Bottom; // each pixel's weight in its four lanes
};

inline TSplatWeights Weigh(const TSplatWalk& Walk, std::int64_t X, std::int64_t Y, std::uint32_t A) {
  const int x = static_cast<int>(X >> 8), y = static_cast<int>(Y >> 8);
  const unsigned fx = static_cast<unsigned>(x) & 255u, fy = static_cast<unsigned>(y) & 255u;
  const std::uint32_t WX0 = Walk.Gamma[255 - fx] * A, WX1 = Walk.Gamma[fx] * A;
  const std::uint32_t WY0 = Walk.Gamma[255 - fy], WY1 = Walk.Gamma[fy];
  const int top = static_cast<int>(((WX0 * WY0) >> 16) | ((WX1 * WY0) >> 16) << 16);
  const int bottom = static_cast<int>(((WX0 * WY1) >> 16) | ((WX1 * WY1) >> 16) << 16);
  // Both weight pairs in the low words, then each weight spread over the
  // four lanes of its pixel.
  const __m128i pairs = _mm_unpacklo_epi32(_mm_cvtsi32_si128(top), _mm_cvtsi32_si128(bottom));
  const __m128i doubled = _mm_unpacklo_epi16(pairs, pairs);
  return {Walk.Bits + ((x >> 8) + (y >> 8) * Walk.Width), _mm_unpacklo_epi32(doubled, doubled),
          _mm_unpackhi_epi32(doubled, doubled)};
}

// Q(f, b, W) = (256 b + (f - b) W + 128) >> 8 in 16-bit lanes, as the MMX
// set's CombineColorTo mixes all four channels (Q at W = 0 is b).
struct TMmxMix {
  __m128i F;
  __m128i Mix(__m128i B, __m128i W) const {
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(F, B), W), _mm_slli_epi16(B, 8));
    return _mm_srli_epi16(_mm_add_epi16(q, _mm_set1_epi16(128)), 8);
  }
};

template <typename TMix>
inline void WalkSplats(const TSplatWalk& Walk) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i value = _mm_cvtsi32_si128(static_cast<int>(Walk.Value));
  const TMix mix{_mm_unpacklo_epi8(_mm_unpacklo_epi32(value, value), zero)};
  const std::uint32_t A = Walk.Value >> 24;
  std::int64_t X = Walk.X, Y = Walk.Y;
  for (std::int64_t k = Walk.Count; k > 0; --k) {
    const TSplatWeights w = Weigh(Walk, X, Y, A);
    std::uint32_t* below = w.P + Walk.Width;
    auto pixel = [](const std::uint32_t* P) { return _mm_cvtsi32_si128(static_cast<int>(*P)); };
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(w.P), pixel(w.P + 1)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(below), pixel(below + 1)), zero);
    // Each row packed on its own: one pack of both would make each row's
    // next step wait for the other row too.
    const __m128i upper = mix.Mix(top, w.Top), lower = mix.Mix(bottom, w.Bottom);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w.P), _mm_packus_epi16(upper, upper));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(below), _mm_packus_epi16(lower, lower));
    X += Walk.StepX;
    Y += Walk.StepY;
  }
}

// ---------------------------------------------------------------------------
// Anti-aliased lines
// ---------------------------------------------------------------------------
//
// A step blends the colour into the pixel on the line and its neighbour,
// each by its master weight W = ((M + 1) x A) >> 8, both pixels in one pair
// of lanes. The mixes above leave a pixel of weight 0 as it is, which is
// what either set's BlendColorMasterTo does for W = 0 (and for A = 0, where
// every W is 0).
template <typename TMix>
struct TPairBlender {
  TMix Mix;
  std::uint32_t A;
  void MasterPair(std::uint32_t& B0, std::uint32_t M0, std::uint32_t& B1, std::uint32_t M1) const {
    const __m128i zero = _mm_setzero_si128();
    const int weights = static_cast<int>((((M0 + 1) * A) >> 8) | (((M1 + 1) * A) >> 8) << 16);
    const __m128i doubled = _mm_unpacklo_epi16(_mm_cvtsi32_si128(weights), _mm_cvtsi32_si128(weights));
    const __m128i pixels =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(B0)), _mm_cvtsi32_si128(static_cast<int>(B1)));
    const __m128i mixed =
        _mm_packus_epi16(Mix.Mix(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(doubled, doubled)), zero);
    B0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(mixed));
    B1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(mixed, 1)));
  }
  void Master(std::uint32_t& B, std::uint32_t M) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(((M + 1) * A) >> 8));
    const __m128i mixed =
        _mm_packus_epi16(Mix.Mix(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(B)), zero), weight), zero);
    B = static_cast<std::uint32_t>(_mm_cvtsi128_si32(mixed));
  }
};

template <typename TMix>
inline void WalkLine(const TAntialiasedWalk& Walk) {
  const __m128i value = _mm_cvtsi32_si128(static_cast<int>(Walk.Value));
  const TPairBlender<TMix> blender{{_mm_unpacklo_epi8(_mm_unpacklo_epi32(value, value), _mm_setzero_si128())},
                                   Walk.Value >> 24};
  WalkAntialiased(Walk.P, Walk.DMajor, Walk.Q32, Walk.StepMajor, Walk.StepMinor, blender, Walk.L, Walk.Gamma);
}

} // namespace

void SplatWalkPlain(const TSplatWalk& Walk) { WalkSplats<TPlainMix>(Walk); }
void SplatWalkMmx(const TSplatWalk& Walk) { WalkSplats<TMmxChainMix>(Walk); }
void AntialiasedWalkPlain(const TAntialiasedWalk& Walk) { WalkLine<TPlainMix>(Walk); }
void AntialiasedWalkMmx(const TAntialiasedWalk& Walk) { WalkLine<TMmxMix>(Walk); }

void ReverseColors(std::uint32_t* Row, int Count) { ReverseWith<TVector4>(Row, Count, plain::ReverseColors); }

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  ReverseCopyWith<TVector4>(Src, Dst, Count, plain::ReverseCopyColors);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) { SwapWith<TVector4>(A, B, Count, plain::SwapColors); }

// LineT's blended walk. The MMX set's mix of one colour at alpha A is, per
// channel, (b (256 - A) + f A + 128) >> 8, whose sum is at most
// 255 x 256 + 128 and so fits an unsigned 16-bit lane: one multiply, one
// add and one shift of the pixel's four lanes, the colour's terms taken
// once. The scalar mixer spends the integer units a step needs for the
// walk itself on the same arithmetic.
void BlendedWalkMmx(const TBresenhamWalk& Walk) {
  const __m128i zero = _mm_setzero_si128();
  const int A = static_cast<int>(Walk.Value >> 24);
  const __m128i f = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Walk.Value)), zero);
  const __m128i term = _mm_add_epi16(_mm_mullo_epi16(f, _mm_set1_epi16(static_cast<short>(A))), _mm_set1_epi16(128));
  const __m128i rest = _mm_set1_epi16(static_cast<short>(256 - A));
  WalkBresenham(Walk.P, Walk.DMajor, Walk.DMinor, Walk.StepMajor, Walk.StepMinor, [=](std::uint32_t& Pixel) {
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Pixel)), zero);
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, rest), term), 8);
    Pixel = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
  });
}

} // namespace sse2

void UpgradeDrawingRoutinesSse2(TDrawingRoutines& R) {
  R.Reverse = sse2::ReverseColors;
  R.ReverseCopy = sse2::ReverseCopyColors;
  R.Swap = sse2::SwapColors;
  R.SplatPlain = sse2::SplatWalkPlain;
  R.SplatMmx = sse2::SplatWalkMmx;
  R.AntialiasedPlain = sse2::AntialiasedWalkPlain;
  R.AntialiasedMmx = sse2::AntialiasedWalkMmx;
  R.BlendedWalkMmx = sse2::BlendedWalkMmx;
}

} // namespace tesra
