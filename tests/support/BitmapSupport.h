// Pixel comparisons the library's tests share.
#pragma once

#include <cstddef>
#include <vector>

#include "tesra/Tesra.h"

namespace tesratest {

// Every pixel of B in memory order (none for an empty bitmap).
inline std::vector<tesra::TColor32> Pixels(const tesra::TBitmap32& B) {
  return B.Bits ? std::vector<tesra::TColor32>(B.Bits, B.Bits + static_cast<std::size_t>(B.Width) *
                                                                    static_cast<std::size_t>(B.Height))
                : std::vector<tesra::TColor32>{};
}

} // namespace tesratest
