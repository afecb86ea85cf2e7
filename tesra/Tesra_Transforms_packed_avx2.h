// The horizontal 16-bit pass of the kernel resampler on eight pixels whose
// pairs start on consecutive records (reductions near 2:1 and the like):
// each 256-bit load then holds one record of each pixel of a pair, in place
// of two loads and an insertion, and the eight are packed to bytes together.
// Included only by the AVX2 file, which compiles it with its flags;
// internal linkage keeps the copy there.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "tesra/Tesra_Transforms_Routines.h"

namespace tesra {
namespace transforms {
namespace {

// Whether each of the four pixel pairs from Record on starts its second
// pixel one record after its first.
inline bool ConsecutivePairs(const std::int32_t* Record) {
  return Record[1] - Record[0] == RecordLanes && Record[3] - Record[2] == RecordLanes &&
         Record[5] - Record[4] == RecordLanes && Record[7] - Record[6] == RecordLanes;
}

// The sums of pixels i and i + 1 (one in each half), the first's records
// from V on: the load at its record q holds record q of pixel i + 1 in its
// upper half. W and Bias are the pair's weights and bias.
template <int FixedPairs>
inline __m256i ConsecutiveSumTwo(int Pairs, const std::int16_t* V, const std::int32_t* W, const std::int32_t* Bias) {
  if (FixedPairs > 0) Pairs = FixedPairs;
  __m256i Acc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bias));
#pragma GCC unroll 4
  for (int q = 0; q < Pairs; ++q)
    Acc = _mm256_add_epi32(Acc,
                           _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(V + RecordLanes * q)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(W + 8 * q))));
  return Acc;
}

// Eight pixels whose pairs are consecutive, the table's pointers at the
// first. Every sum lies in 0 .. 2^24 - 1 (no negative weight, at most 257
// per cluster and axis), so the channel, bits 16 to 23, is the logical
// shift by 16 cut to its low byte, which the unsigned packs then keep.
template <int FixedPairs>
inline void ConsecutiveEight(int Pairs, const std::int16_t* Records, const std::int32_t* Record, const std::int32_t* W,
                             const std::int32_t* Bias, TColor32* Out) {
  if (FixedPairs > 0) Pairs = FixedPairs;
  const int WeightStep = 8 * Pairs;
  const __m256i Low = _mm256_set1_epi16(0xFF);
  // The packs leave pixels 0, 2, 4, 6 in the lower half and 1, 3, 5, 7 in
  // the upper one.
  const __m256i Order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i S0 = ConsecutiveSumTwo<FixedPairs>(Pairs, Records + Record[0], W, Bias);
  const __m256i S1 = ConsecutiveSumTwo<FixedPairs>(Pairs, Records + Record[2], W + WeightStep, Bias + 8);
  const __m256i S2 = ConsecutiveSumTwo<FixedPairs>(Pairs, Records + Record[4], W + 2 * WeightStep, Bias + 16);
  const __m256i S3 = ConsecutiveSumTwo<FixedPairs>(Pairs, Records + Record[6], W + 3 * WeightStep, Bias + 24);
  const __m256i A = _mm256_and_si256(_mm256_packus_epi32(_mm256_srli_epi32(S0, 16), _mm256_srli_epi32(S1, 16)), Low);
  const __m256i B = _mm256_and_si256(_mm256_packus_epi32(_mm256_srli_epi32(S2, 16), _mm256_srli_epi32(S3, 16)), Low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm256_permutevar8x32_epi32(_mm256_packus_epi16(A, B), Order));
}

// Eight pixels of a table whose pairs are all consecutive and whose
// clusters all sum to 256, the table's pointers at the first. The records
// hold v - 32768, so each sum is its value less 128 x 65536 and needs no
// bias: with the value below 2^24, the arithmetic shift by 16 leaves the
// channel less 128, which the signed packs keep and the byte flip restores.
template <int FixedPairs>
inline void WholeEight(int Pairs, const std::int16_t* Records, const std::int32_t* Record, const std::int32_t* W,
                       TColor32* Out) {
  if (FixedPairs > 0) Pairs = FixedPairs;
  const int WeightStep = 8 * Pairs;
  const __m256i Order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  auto Sum = [&](int k) {
    const std::int16_t* V = Records + Record[2 * k];
    const std::int32_t* Wk = W + k * WeightStep;
    __m256i Acc = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(V)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Wk)));
#pragma GCC unroll 4
    for (int q = 1; q < Pairs; ++q)
      Acc = _mm256_add_epi32(
          Acc, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(V + RecordLanes * q)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Wk + 8 * q))));
    return _mm256_srai_epi32(Acc, 16);
  };
  const __m256i A = _mm256_packs_epi32(Sum(0), Sum(1));
  const __m256i B = _mm256_packs_epi32(Sum(2), Sum(3));
  const __m256i Bytes = _mm256_xor_si256(_mm256_packs_epi16(A, B), _mm256_set1_epi8(static_cast<char>(0x80)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm256_permutevar8x32_epi32(Bytes, Order));
}

} // namespace
} // namespace transforms
} // namespace tesra
