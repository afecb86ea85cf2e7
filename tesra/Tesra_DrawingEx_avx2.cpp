// The mirror operations eight pixels per instruction: the row reversal by
// one lane-crossing permutation per vector, and the vertical mirror's row
// swap. A vector of eight reversed pixels costs one permutation, where the
// SSE2 form needs two shuffles and twice the loads and stores; the reversal
// runs near the speed of a block copy with it.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"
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

} // namespace

void ReverseColors(std::uint32_t* Row, int Count) { ReverseWith<TVector8>(Row, Count, sse2::ReverseColors); }

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  ReverseCopyWith<TVector8>(Src, Dst, Count, sse2::ReverseCopyColors);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) { SwapWith<TVector8>(A, B, Count, plain::SwapColors); }

} // namespace avx2

// The splat and line walks stay SSE2's: each step touches two to four
// pixels, which a wider vector would not take in fewer instructions.
void UpgradeDrawingRoutinesAvx2(TDrawingRoutines& R) {
  R.Reverse = avx2::ReverseColors;
  R.ReverseCopy = avx2::ReverseCopyColors;
  R.Swap = avx2::SwapColors;
}

} // namespace tesra
