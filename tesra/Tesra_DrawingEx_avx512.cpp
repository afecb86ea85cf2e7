// The mirror operations sixteen pixels per instruction: the AVX2 forms
// (Tesra_DrawingEx_avx2.cpp) on 512-bit vectors, each reversed by one
// permutation across the whole vector; the pixels that do not fill two
// vectors take the AVX2 steps.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"
#include "tesra/Tesra_DrawingEx_simd.h"

namespace tesra {
namespace avx512 {

namespace {

struct TVector16 {
  static constexpr int Pixels = 16;
  static __m512i Load(const std::uint32_t* P) { return _mm512_loadu_si512(P); }
  static void Store(std::uint32_t* P, __m512i V) { _mm512_storeu_si512(P, V); }
  static __m512i Reverse(__m512i V) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), V);
  }
};

} // namespace

void ReverseColors(std::uint32_t* Row, int Count) { ReverseWith<TVector16>(Row, Count, avx2::ReverseColors); }

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  ReverseCopyWith<TVector16>(Src, Dst, Count, avx2::ReverseCopyColors);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) { SwapWith<TVector16>(A, B, Count, avx2::SwapColors); }

} // namespace avx512

// The splat and line walks stay SSE2's: each step touches two to four
// pixels, which a wider vector would not take in fewer instructions.
void UpgradeDrawingRoutinesAvx512(TDrawingRoutines& R) {
  R.Reverse = avx512::ReverseColors;
  R.ReverseCopy = avx512::ReverseCopyColors;
  R.Swap = avx512::SwapColors;
}

} // namespace tesra
