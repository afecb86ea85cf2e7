// The colour word and the fixed-point number every unit of the library
// computes with, in a header of their own so that the low-level and blend
// units need nothing else.
#pragma once

#include <cstdint>
#include <vector>

namespace tesra {

// Alpha in bits 24..31, red 16..23, green 8..15, blue 0..7; in memory the
// bytes run blue, green, red, alpha.
using TColor32 = std::uint32_t;
using TArrayOfColor32 = std::vector<TColor32>;
// 16 integer and 16 fraction bits.
using TFixed16 = std::int32_t;

} // namespace tesra
