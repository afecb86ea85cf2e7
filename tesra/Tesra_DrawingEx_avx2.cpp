// The mirror operations eight pixels per instruction: the row reversal by
// one lane-crossing permutation per vector, and the vertical mirror's row
// swap. A vector of eight reversed pixels costs one permutation, where the
// SSE2 form needs two shuffles and twice the loads and stores; the reversal
// runs near the speed of a block copy with it.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"
#include "tesra/Tesra_DrawingEx_mix.h"
#include "tesra/Tesra_DrawingEx_simd.h"

namespace tesra {
namespace avx2 {

namespace {

struct TVector8 {
  static constexpr int Pixels = 8;
  static __m256i Load(const std::uint32_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
  static void Store(std::uint32_t* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }
  // Lane 7 to lane 0 and so on, across the two 128-bit halves.
  static __m256i Reverse(__m256i V) {
    return _mm256_permutevar8x32_epi32(V, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
};

// ---------------------------------------------------------------------------
// Splats
// ---------------------------------------------------------------------------
//
// The SSE2 walk's splat (see there) with the four weights computed
// together: the four gamma values go into one register straight from the
// table, byte shuffles spread them, and W = (WX x WY) >> 16 is the high
// half of the 16-bit product, since WX = gamma x A is at most 255 x 255.
// That takes a step from 80 instructions to 50, but the step is bound
// less by them than by the chain between splats that share pixels: the
// previous store, the forwarded load, the multiplication and the pack to
// the next store. Each row is packed and stored on its own, so that a row
// waits only for its own chain, not for the other row's too. The pixels
// are read one at a time so that each load lies inside one store of the
// step before.
// (All four pixels in one 256-bit vector, one mix instead of two, ran a
// third slower: the widening and the extraction cross the vector's halves,
// which lengthens that chain.)

template <typename TMix>
inline void WalkSplats(const TSplatWalk& Walk) {
  const __m128i zero = _mm_setzero_si128();
  const TMix mix{_mm_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(Walk.Value)))};
  const __m128i A = _mm_set1_epi16(static_cast<short>(Walk.Value >> 24));
  // The gammas sit in bytes 0 to 3: WX0, WX1 (left and right column), WY0,
  // WY1 (top and bottom row). Lanes 0 to 3 are the left pixel of a row, 4
  // to 7 the right one.
  const __m128i spreadX = _mm_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1);
  const __m128i spreadTop = _mm_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 2, -1, 2, -1, 2, -1, 2, -1);
  const __m128i spreadBottom = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1, 3, -1);
  const std::uint8_t* gamma = Walk.Gamma;
  std::uint32_t* const bits = Walk.Bits;
  const std::int64_t width = Walk.Width, stepX = Walk.StepX, stepY = Walk.StepY;
  // ~X and ~Y alongside: their fraction bytes are 255 - fx and 255 - fy.
  std::int64_t X = Walk.X, Y = Walk.Y, notX = ~X, notY = ~Y;
  for (std::int64_t k = Walk.Count; k > 0; --k) {
    auto fraction = [](std::int64_t V) { return static_cast<std::uint8_t>(V >> 8); };
    __m128i g = _mm_insert_epi8(zero, gamma[fraction(notX)], 0);
    g = _mm_insert_epi8(g, gamma[fraction(X)], 1);
    g = _mm_insert_epi8(g, gamma[fraction(notY)], 2);
    g = _mm_insert_epi8(g, gamma[fraction(Y)], 3);
    const __m128i wx = _mm_mullo_epi16(_mm_shuffle_epi8(g, spreadX), A);
    const __m128i top = _mm_mulhi_epu16(wx, _mm_shuffle_epi8(g, spreadTop));
    const __m128i bottom = _mm_mulhi_epu16(wx, _mm_shuffle_epi8(g, spreadBottom));
    // Every splat lies inside the bitmap, so its pixel coordinates are
    // those of the 24.8 values in 32 bits.
    std::uint32_t* P = bits + ((X >> 16) + (Y >> 16) * width);
    std::uint32_t* below = P + width;
    auto row = [](const std::uint32_t* Q) {
      return _mm_cvtepu8_epi16(_mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(Q[0])), static_cast<int>(Q[1]), 1));
    };
    const __m128i upper = row(P), lower = row(below);
    const __m128i mixedUpper = mix.Mix(upper, top), mixedLower = mix.Mix(lower, bottom);
    // Not one pack of both rows: see above.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(P), _mm_packus_epi16(mixedUpper, mixedUpper));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(below), _mm_packus_epi16(mixedLower, mixedLower));
    X += stepX;
    Y += stepY;
    notX -= stepX;
    notY -= stepY;
  }
}

} // namespace

void SplatWalkPlain(const TSplatWalk& Walk) { WalkSplats<TPlainMix>(Walk); }
void SplatWalkMmx(const TSplatWalk& Walk) { WalkSplats<TMmxChainMix>(Walk); }

void ReverseColors(std::uint32_t* Row, int Count) { ReverseWith<TVector8>(Row, Count, sse2::ReverseColors); }

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  ReverseCopyWith<TVector8>(Src, Dst, Count, sse2::ReverseCopyColors);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) { SwapWith<TVector8>(A, B, Count, plain::SwapColors); }

} // namespace avx2

// The anti-aliased walk stays SSE2's: its two pixels fill one 128-bit
// vector already.
void UpgradeDrawingRoutinesAvx2(TDrawingRoutines& R) {
  R.Reverse = avx2::ReverseColors;
  R.ReverseCopy = avx2::ReverseCopyColors;
  R.Swap = avx2::SwapColors;
  R.SplatPlain = avx2::SplatWalkPlain;
  R.SplatMmx = avx2::SplatWalkMmx;
}

} // namespace tesra
