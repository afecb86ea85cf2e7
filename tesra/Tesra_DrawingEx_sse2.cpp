// The mirror operations' pixel reversal, four pixels per instruction.
#include <immintrin.h>

#include "tesra/Tesra_DrawingEx.h"

namespace tesra {
namespace sse2 {

namespace {
// Four pixels in reverse order: lane 3 to lane 0 and so on.
inline __m128i Reverse4(__m128i V) { return _mm_shuffle_epi32(V, _MM_SHUFFLE(0, 1, 2, 3)); }
} // namespace

void ReverseColors(std::uint32_t* Row, int Count) {
  if (Count <= 1) return;
  std::uint32_t* lo = Row;
  std::uint32_t* hi = Row + Count; // one past the last pixel still to swap
  // Two blocks from each end per step while they do not overlap: the loads
  // of one step do not wait for the stores of the last.
  while (hi - lo >= 16) {
    hi -= 8;
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), Reverse4(b1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + 4), Reverse4(b0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), Reverse4(a1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + 4), Reverse4(a0));
    lo += 8;
  }
  while (hi - lo >= 8) {
    hi -= 4;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), Reverse4(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), Reverse4(a));
    lo += 4;
  }
  plain::ReverseColors(lo, static_cast<int>(hi - lo));
}

void ReverseCopyColors(const std::uint32_t* Src, std::uint32_t* Dst, int Count) {
  int i = 0;
  std::uint32_t* d = Dst + Count;
  for (; Count - i >= 4; i += 4) {
    d -= 4;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), Reverse4(a));
  }
  plain::ReverseCopyColors(Src + i, Dst, Count - i);
}

void SwapColors(std::uint32_t* A, std::uint32_t* B, int Count) {
  int i = 0;
  // Two vectors from each side per step: the loads of one step do not wait
  // for the stores of the last.
  for (; Count - i >= 8; i += 8) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + i));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + i + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(A + i), b0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(A + i + 4), b1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(B + i), a0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(B + i + 4), a1);
  }
  plain::SwapColors(A + i, B + i, Count - i);
}

} // namespace sse2
} // namespace tesra
