// The vertical mirror's row swap, eight pixels per instruction. The pixel
// reversal has no AVX2 form: the lane-crossing permute it needs makes it
// slower than the SSE2 one on processors that split wide vectors in two,
// and no faster elsewhere, a mirror in the second-level cache running at the
// speed of a block copy already.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"

namespace tesra {
namespace avx2 {

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) {
  int i = 0;
  // Two vectors from each side per step: the loads of one step do not wait
  // for the stores of the last.
  for (; Count - i >= 16; i += 16) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + i + 8));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(A + i), b0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(A + i + 8), b1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(B + i), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(B + i + 8), a1);
  }
  plain::SwapColors(A + i, B + i, Count - i);
}

} // namespace avx2
} // namespace tesra
