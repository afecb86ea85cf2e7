// The benchmark's random numbers: one 32-bit linear congruential generator
// for the whole program, starting from 0 and never seeded from the clock, so
// that two runs performing the same tests draw the same numbers.
#pragma once

#include <cstdint>

namespace tesrabench {

class TBenchRandom {
public:
  // An integer from 0 to N - 1: the upper half of N x state.
  std::int32_t RandomInt(std::int32_t N) {
    Step();
    return static_cast<std::int32_t>((static_cast<std::int64_t>(N) * static_cast<std::int64_t>(State)) >> 32);
  }
  // A real in [0, 1): state / 2^32.
  long double RandomReal() {
    Step();
    return static_cast<long double>(State) / 4294967296.0L;
  }

  std::uint32_t State = 0;

private:
  void Step() { State = State * 134775813u + 1u; }
};

// The program's one generator, shared by the pixel and the transfer tests.
TBenchRandom& BenchRandom();

} // namespace tesrabench
