#include "tesra/Tesra_LowLevel.h"

namespace tesra {

int MulDivRound(int A, int B, int C) {
  const bool negative =
      ((static_cast<std::uint32_t>(A) ^ static_cast<std::uint32_t>(B) ^ static_cast<std::uint32_t>(C)) & 0x80000000u) !=
      0;
  auto magnitude = [](int V) { return V < 0 ? 0u - static_cast<std::uint32_t>(V) : static_cast<std::uint32_t>(V); };
  const std::uint64_t a = magnitude(A), b = magnitude(B), c = magnitude(C);
  const std::uint64_t p = a * b;
  // Catches C = 0 and most quotients past 31 bits without dividing.
  if (2 * (p >> 32) >= c) return -1;
  std::uint64_t q = p / c;
  const std::uint64_t r = p % c;
  if (r >= c - r) ++q;
  // The test above misses some quotients that still do not fit in 31 bits
  // (65535 x 65535 / 1 among them), and rounding up can carry one past the
  // limit: those overflow too.
  if (q > 0x7FFFFFFFu) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

} // namespace tesra
