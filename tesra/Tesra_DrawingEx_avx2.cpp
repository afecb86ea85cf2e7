// The mirror operations' pixel reversal, eight pixels per instruction.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"

namespace tesra {
namespace avx2 {

namespace {
// Eight pixels in reverse order, across the two 128-bit halves.
inline __m256i Reverse8(__m256i V) {
  return _mm256_permutevar8x32_epi32(V, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}
} // namespace

void ReverseColors(std::uint32_t* Row, int Count) {
  if (Count <= 1) return;
  std::uint32_t* lo = Row;
  std::uint32_t* hi = Row + Count; // one past the last pixel still to swap
  while (hi - lo >= 16) {
    hi -= 8;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), Reverse8(b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi), Reverse8(a));
    lo += 8;
  }
  // Fewer than 16 left: the four-pixel blocks and the single pixels.
  sse2::ReverseColors(lo, static_cast<int>(hi - lo));
}

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  int i = 0;
  std::uint32_t* d = Dst + Count;
  for (; Count - i >= 8; i += 8) {
    d -= 8;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), Reverse8(a));
  }
  sse2::ReverseCopyColors(Src + i, Dst, Count - i);
}

} // namespace avx2
} // namespace tesra
