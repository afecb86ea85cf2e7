// The mirror operations' loops for a vector of any width, shared by the
// SSE2, AVX2 and AVX-512 files of the drawing unit. Each file instantiates
// them with its own vector type under its own flags; internal linkage keeps
// the copies apart.
//
// A vector type V has Pixels (per vector), Load, Store and Reverse (its
// pixels in the opposite order).
#pragma once

#include <cstdint>

namespace tesra {
namespace {

// Mirrors Count pixels in place; Middle mirrors the fewer than 2 x Pixels
// left in the middle.
template <typename V>
void ReverseWith(std::uint32_t* Row, int Count, void (*Middle)(std::uint32_t*, int)) {
  if (Count <= 1) return;
  constexpr int N = V::Pixels;
  std::uint32_t* lo = Row;
  std::uint32_t* hi = Row + Count; // one past the last pixel still to swap
  // Two vectors from each end per step while they do not overlap: the
  // loads of one step do not wait for the stores of the last.
  while (hi - lo >= 4 * N) {
    hi -= 2 * N;
    const auto a0 = V::Load(lo), a1 = V::Load(lo + N);
    const auto b0 = V::Load(hi), b1 = V::Load(hi + N);
    V::Store(lo, V::Reverse(b1));
    V::Store(lo + N, V::Reverse(b0));
    V::Store(hi, V::Reverse(a1));
    V::Store(hi + N, V::Reverse(a0));
    lo += 2 * N;
  }
  if (hi - lo >= 2 * N) {
    hi -= N;
    const auto a = V::Load(lo), b = V::Load(hi);
    V::Store(lo, V::Reverse(b));
    V::Store(hi, V::Reverse(a));
    lo += N;
  }
  Middle(lo, static_cast<int>(hi - lo));
}

// Dst[Count - 1 - i] = Src[i]; Rest copies the fewer than 2 x Pixels left.
template <typename V>
void ReverseCopyWith(const std::uint32_t* Src, std::uint32_t* Dst, int Count,
                     void (*Rest)(const std::uint32_t*, std::uint32_t*, int)) {
  constexpr int N = V::Pixels;
  int i = 0;
  std::uint32_t* d = Dst + Count;
  for (; Count - i >= 2 * N; i += 2 * N) {
    d -= 2 * N;
    const auto a0 = V::Load(Src + i), a1 = V::Load(Src + i + N);
    V::Store(d + N, V::Reverse(a0));
    V::Store(d, V::Reverse(a1));
  }
  Rest(Src + i, Dst, Count - i);
}

// Trades A[i] and B[i]; Rest trades the fewer than 2 x Pixels left.
template <typename V>
void SwapWith(std::uint32_t* A, std::uint32_t* B, int Count, void (*Rest)(std::uint32_t*, std::uint32_t*, int)) {
  constexpr int N = V::Pixels;
  int i = 0;
  // Two vectors from each side per step: the loads of one step do not wait
  // for the stores of the last.
  for (; Count - i >= 2 * N; i += 2 * N) {
    const auto a0 = V::Load(A + i), a1 = V::Load(A + i + N);
    const auto b0 = V::Load(B + i), b1 = V::Load(B + i + N);
    V::Store(A + i, b0);
    V::Store(A + i + N, b1);
    V::Store(B + i, a0);
    V::Store(B + i + N, a1);
  }
  Rest(A + i, B + i, Count - i);
}

} // namespace
} // namespace tesra
