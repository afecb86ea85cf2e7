// Bitmap storage with a guard band on both sides of the pixels, for the fuzz
// targets that draw. The library's own stand-in rounds every block up to
// its alignment, so a write a few pixels past the end can land in slack
// that the address sanitizer does not watch; here the pixels are framed by
// words of a known pattern that every check reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "tesra/Tesra.h"

// For the harnesses' own loops over pixels: the fuzzer steers by the
// library's branches, and tracing each comparison of a scan would cost
// most of the run.
#define TESRA_NO_COVERAGE __attribute__((no_sanitize("coverage")))

namespace fuzzing {

using tesra::TColor32;

// Wide enough for a row-sized stride past either end of the small bitmaps
// the targets draw on.
inline constexpr std::size_t GuardPixels = 256;
inline constexpr TColor32 GuardWord = 0xA5C3E10Fu;

struct TGuardedSection {
  TColor32* Block;
  std::size_t Pixels;
};

TESRA_NO_COVERAGE inline tesra::HBITMAP GuardedCreateDIBSection(const tesra::TBitmapInfo& Info, TColor32*& Bits) {
  Bits = nullptr;
  const std::size_t pixels =
      static_cast<std::size_t>(Info.biWidth) * static_cast<std::size_t>(-static_cast<std::int64_t>(Info.biHeight));
  const std::size_t words = pixels + 2 * GuardPixels;
  // GuardPixels x 4 bytes is a multiple of the library's row alignment, so
  // the pixels start aligned as the vector routines expect.
  static_assert(GuardPixels * sizeof(TColor32) % tesra::detail::PixelAlignment == 0);
  void* block = std::aligned_alloc(tesra::detail::PixelAlignment,
                                   (words * sizeof(TColor32) + tesra::detail::PixelAlignment - 1) /
                                       tesra::detail::PixelAlignment * tesra::detail::PixelAlignment);
  if (block == nullptr) return nullptr;
  auto* section = new (std::nothrow) TGuardedSection{static_cast<TColor32*>(block), pixels};
  if (section == nullptr) {
    std::free(block);
    return nullptr;
  }
  for (std::size_t i = 0; i < words; ++i) section->Block[i] = GuardWord;
  // A fresh section is zero-filled, as the platform's is.
  for (std::size_t i = 0; i < pixels; ++i) section->Block[GuardPixels + i] = 0;
  Bits = section->Block + GuardPixels;
  return section;
}

inline void GuardedDeleteObject(tesra::HBITMAP Object) {
  auto* section = static_cast<TGuardedSection*>(Object);
  std::free(section->Block);
  delete section;
}

// Puts the guarded section in place of the library's stand-in, once.
inline void UseGuardedStorage() {
  static const bool installed = [] {
    tesra::detail::StoragePlatform.CreateDIBSection = GuardedCreateDIBSection;
    tesra::detail::StoragePlatform.DeleteObject = GuardedDeleteObject;
    return true;
  }();
  (void)installed;
}

// Aborts, naming What, when a word of either guard band was overwritten.
TESRA_NO_COVERAGE inline void CheckGuards(const tesra::TBitmap32& Bitmap, const char* What) {
  if (Bitmap.DibHandle == nullptr) return;
  const auto* section = static_cast<const TGuardedSection*>(Bitmap.DibHandle);
  for (std::size_t i = 0; i < GuardPixels; ++i) {
    if (section->Block[i] != GuardWord || section->Block[GuardPixels + section->Pixels + i] != GuardWord) {
      std::fprintf(stderr, "%s wrote outside the bitmap's pixels\n", What);
      std::abort();
    }
  }
}

} // namespace fuzzing
