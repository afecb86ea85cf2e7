// Forced into the library's AVX-512 files by the build with
// TESRA_EMULATE_AVX512: every AVX-512 intrinsic those files call is
// redirected to SIMDe's portable form of it, built for AVX2, so that the
// routines' logic (lanes, masks, ternary tables, permutes) runs and is held
// to the scalar rules on a processor without AVX-512. It says nothing of
// their speed. SIMDe 0.7.4 lacks three of the intrinsics; they are written
// out below from their definitions, the masked ones touching no element
// outside the mask, as the instructions do.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include <simde/x86/avx512.h>

namespace tesra_avx512_emulation {

inline simde__m512i MaskzLoaduEpi32(simde__mmask16 K, const void* P) {
  simde__m512i_private R;
  for (int i = 0; i < 16; ++i) {
    std::int32_t E = 0;
    if ((K >> i) & 1) std::memcpy(&E, static_cast<const char*>(P) + 4 * i, 4);
    R.i32[i] = E;
  }
  return simde__m512i_from_private(R);
}

inline void MaskStoreuEpi32(void* P, simde__mmask16 K, simde__m512i A) {
  const simde__m512i_private V = simde__m512i_to_private(A);
  for (int i = 0; i < 16; ++i) {
    const std::int32_t E = V.i32[i];
    if ((K >> i) & 1) std::memcpy(static_cast<char*>(P) + 4 * i, &E, 4);
  }
}

inline simde__mmask16 TestnEpi32Mask(simde__m512i A, simde__m512i B) {
  const simde__m512i_private X = simde__m512i_to_private(A), Y = simde__m512i_to_private(B);
  simde__mmask16 K = 0;
  for (int i = 0; i < 16; ++i)
    if ((X.i32[i] & Y.i32[i]) == 0) K = static_cast<simde__mmask16>(K | (1u << i));
  return K;
}

} // namespace tesra_avx512_emulation

// The compiler's own 512-bit types stay declared; from here on the names
// mean SIMDe's (some of the compiler's intrinsics are macros: undefined first).
#define __m512i simde__m512i
#define __mmask16 simde__mmask16

#undef _mm512_add_epi16
#define _mm512_add_epi16 simde_mm512_add_epi16
#undef _mm512_and_si512
#define _mm512_and_si512 simde_mm512_and_si512
#undef _mm512_broadcast_i32x4
#define _mm512_broadcast_i32x4 simde_mm512_broadcast_i32x4
#undef _mm512_cmpge_epu32_mask
#define _mm512_cmpge_epu32_mask simde_mm512_cmpge_epu32_mask
#undef _mm512_loadu_si512
#define _mm512_loadu_si512 simde_mm512_loadu_si512
#undef _mm512_mask_mov_epi32
#define _mm512_mask_mov_epi32 simde_mm512_mask_mov_epi32
#undef _mm512_mulhrs_epi16
#define _mm512_mulhrs_epi16 simde_mm512_mulhrs_epi16
#undef _mm512_mullo_epi16
#define _mm512_mullo_epi16 simde_mm512_mullo_epi16
#undef _mm512_permutexvar_epi32
#define _mm512_permutexvar_epi32 simde_mm512_permutexvar_epi32
#undef _mm512_set1_epi16
#define _mm512_set1_epi16 simde_mm512_set1_epi16
#undef _mm512_set1_epi32
#define _mm512_set1_epi32 simde_mm512_set1_epi32
#undef _mm512_setr_epi32
#define _mm512_setr_epi32 simde_mm512_setr_epi32
#undef _mm512_shuffle_epi8
#define _mm512_shuffle_epi8 simde_mm512_shuffle_epi8
#undef _mm512_slli_epi16
#define _mm512_slli_epi16 simde_mm512_slli_epi16
#undef _mm512_slli_epi32
#define _mm512_slli_epi32 simde_mm512_slli_epi32
#undef _mm512_srli_epi16
#define _mm512_srli_epi16 simde_mm512_srli_epi16
#undef _mm512_storeu_si512
#define _mm512_storeu_si512 simde_mm512_storeu_si512
#undef _mm512_sub_epi16
#define _mm512_sub_epi16 simde_mm512_sub_epi16
#undef _mm512_ternarylogic_epi32
#define _mm512_ternarylogic_epi32 simde_mm512_ternarylogic_epi32
#undef _mm512_test_epi32_mask
#define _mm512_test_epi32_mask simde_mm512_test_epi32_mask
#undef _mm512_maskz_loadu_epi32
#define _mm512_maskz_loadu_epi32 tesra_avx512_emulation::MaskzLoaduEpi32
#undef _mm512_mask_storeu_epi32
#define _mm512_mask_storeu_epi32 tesra_avx512_emulation::MaskStoreuEpi32
#undef _mm512_testn_epi32_mask
#define _mm512_testn_epi32_mask tesra_avx512_emulation::TestnEpi32Mask
#undef _mm256_permutexvar_epi32
#define _mm256_permutexvar_epi32 simde_mm256_permutexvar_epi32
#undef _mm256_permutex2var_epi32
#define _mm256_permutex2var_epi32 simde_mm256_permutex2var_epi32
