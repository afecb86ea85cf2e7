#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tesra/Tesra_LowLevel.h"

namespace tesra {
namespace {

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// A buffer with guard words on both sides of every count and offset the
// word routines are tried at; the counts reach past the string
// instruction's and the library copy's small-size paths.
constexpr int MaxCount = 80;
constexpr int MaxOffset = 8;
constexpr int Guard = 16;
constexpr TColor32 GuardWord = 0xDEADBEEFu;

std::vector<TColor32> Numbered(std::size_t Size, TColor32 First) {
  std::vector<TColor32> words(Size);
  for (std::size_t i = 0; i < Size; ++i) words[i] = First + static_cast<TColor32>(i);
  return words;
}

TEST(FillColors, StoresExactlyCountWordsAtEveryCountAndOffset) {
  for (int offset = 0; offset < MaxOffset; ++offset) {
    for (int count = 0; count <= MaxCount; ++count) {
      std::vector<TColor32> buffer(Guard + MaxOffset + MaxCount + Guard, GuardWord);
      FillColors(buffer.data() + Guard + offset, count, 0x80FF0102u);
      for (int i = 0; i < static_cast<int>(buffer.size()); ++i) {
        const bool inside = i >= Guard + offset && i < Guard + offset + count;
        ASSERT_EQ(buffer[i], inside ? 0x80FF0102u : GuardWord)
            << "offset " << offset << " count " << count << " word " << i;
      }
    }
  }
}

TEST(FillColors, WritesNothingForCountZeroOrLess) {
  for (int count : {0, -1, IntMin}) {
    TColor32 word = GuardWord;
    FillColors(&word, count, 0);
    EXPECT_EQ(word, GuardWord) << count;
  }
}

TEST(MoveColors, CopiesExactlyCountWordsAtEveryCountAndOffset) {
  const std::vector<TColor32> source = Numbered(MaxOffset + MaxCount, 1000);
  for (int offset = 0; offset < MaxOffset; ++offset) {
    for (int count = 0; count <= MaxCount; ++count) {
      std::vector<TColor32> buffer(Guard + MaxOffset + MaxCount + Guard, GuardWord);
      // Source and destination misaligned against each other as well.
      MoveColors(source.data() + (MaxOffset - 1 - offset), buffer.data() + Guard + offset, count);
      for (int i = 0; i < static_cast<int>(buffer.size()); ++i) {
        const int k = i - Guard - offset;
        const TColor32 expected = k >= 0 && k < count ? source[MaxOffset - 1 - offset + k] : GuardWord;
        ASSERT_EQ(buffer[i], expected) << "offset " << offset << " count " << count << " word " << i;
      }
    }
  }
}

TEST(MoveColors, ShiftsDownWithinOneBufferAsAnAscendingCopyWould) {
  for (int shift = 1; shift <= 9; ++shift) {
    for (int count : {1, 7, 64, 300}) {
      std::vector<TColor32> buffer = Numbered(static_cast<std::size_t>(count + shift), 0);
      MoveColors(buffer.data() + shift, buffer.data(), count);
      for (int i = 0; i < count; ++i) ASSERT_EQ(buffer[i], static_cast<TColor32>(i + shift)) << shift << ' ' << count;
      for (int i = count; i < count + shift; ++i)
        ASSERT_EQ(buffer[i], static_cast<TColor32>(i)) << shift << ' ' << count;
    }
  }
}

TEST(MoveColors, WritesNothingForCountZeroOrLessOrTheSameAddress) {
  std::vector<TColor32> source = Numbered(4, 1), dest(4, GuardWord);
  for (int count : {0, -1, IntMin}) MoveColors(source.data(), dest.data(), count);
  EXPECT_EQ(dest, std::vector<TColor32>(4, GuardWord));
  MoveColors(source.data(), source.data(), 4);
  EXPECT_EQ(source, Numbered(4, 1));
}

TEST(ClampInt, TestsTheMinimumFirst) {
  struct Case {
    int Value, Min, Max, Expected;
  };
  const Case cases[] = {
      {5, 0, 10, 5},         {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0},
      {10, 0, 10, 10},       {7, 10, 5, 10}, {12, 10, 5, 5},  {IntMin, IntMin, IntMax, IntMin},
      {IntMax, 0, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampInt(c.Value, c.Min, c.Max), c.Expected) << c.Value << ' ' << c.Min << ' ' << c.Max;
}

TEST(SignedShr, RoundsTowardsMinusInfinity) {
  struct Case {
    int Value, By8, By9;
  };
  const Case cases[] = {
      {-1, -1, -1},
      {255, 0, 0},
      {256, 1, 0},
      {511, 1, 0},
      {512, 2, 1},
      {-256, -1, -1},
      {-257, -2, -1},
      {-512, -2, -1},
      {-513, -3, -2},
      {IntMax, 8388607, 4194303},
      {IntMin, -8388608, -4194304},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignedShr8(c.Value), c.By8) << c.Value;
    EXPECT_EQ(SignedShr9(c.Value), c.By9) << c.Value;
  }
}

TEST(MulDivRound, Table) {
  struct Case {
    int A, B, C, Expected;
  };
  const Case cases[] = {
      {3, 5, 2, 8},
      {-3, 5, 2, -8},
      {3, -5, 2, -8},
      {3, 5, -2, -8},
      {-3, -5, -2, -8},
      {-3, -5, 2, 8},
      {1, 1, 2, 1}, // halves round away from zero
      {-1, 1, 2, -1},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {5, 1, 4, 1},
      {3, 1, 4, 1},
      {0, 12345, 7, 0},
      {7, 1, 0, -1}, // division by zero
      {0, 0, 0, -1},
      {-7, 1, 0, -1}, // -1 whatever the signs
      {65536, 65536, 1, -1},
      {IntMin, 1, IntMin, 1},
      {IntMin, -1, 1, -1},
      {IntMax, 1, 1, IntMax},
      {IntMax, -1, 1, -IntMax},
      {IntMax, IntMax, IntMax, IntMax},
      {IntMin, IntMin, IntMin, -1}, // -2^31 does not fit in 31 bits
      {100000, 100000, 10000, 1000000},
      // The product test of the algorithm passes these quotients, which still
      // do not fit in 31 bits.
      {65535, 65535, 1, -1},
      {65535, 65537, 2, -1},  // 2147483647.5 rounds up past the limit
      {-65536, 32768, 1, -1}, // magnitude 2^31
      {131072, 65535, 3, -1}, // 2863267840, with |C| above 2
      {65535, 65535, 2, 2147418113},
      {65535, 65537, 3, 1431655765},
      {46341, 46341, 1, -1}, // 2147488281
      {46340, 46340, 1, 2147395600},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDivRound(c.A, c.B, c.C), c.Expected) << c.A << " x " << c.B << " / " << c.C;
}

// A x B / C rounded half away from zero, -1 for C = 0 or a quotient of 2^31
// or more: the rounding done as floor((2 |AB| + |C|) / (2 |C|)), another road
// to the same number than remainder and half.
int ReferenceMulDivRound(int A, int B, int C) {
  if (C == 0) return -1;
  auto magnitude = [](int V) { return V < 0 ? -static_cast<std::int64_t>(V) : static_cast<std::int64_t>(V); };
  const std::uint64_t p = static_cast<std::uint64_t>(magnitude(A)) * static_cast<std::uint64_t>(magnitude(B));
  const std::uint64_t c = static_cast<std::uint64_t>(magnitude(C));
  const std::uint64_t q = (2 * p + c) / (2 * c);
  if (q > static_cast<std::uint64_t>(IntMax)) return -1;
  const bool negative = ((A < 0) != (B < 0)) != (C < 0);
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

TEST(MulDivRound, MatchesTheReferenceOnRandomOperandsOfEverySize) {
  std::mt19937 random(20240611u);
  // Operands of every bit length, so that products and quotients fall on
  // both sides of the 31-bit limit.
  auto operand = [&random] {
    const int bits = static_cast<int>(random() % 32);
    const std::uint32_t magnitude = static_cast<std::uint32_t>(random()) >> (31 - bits) >> 1;
    const std::uint32_t value = (random() & 1) ? 0u - magnitude : magnitude;
    return static_cast<int>(value);
  };
  for (int i = 0; i < 200000; ++i) {
    const int a = operand(), b = operand(), c = operand();
    ASSERT_EQ(MulDivRound(a, b, c), ReferenceMulDivRound(a, b, c)) << a << " x " << b << " / " << c;
  }
  // Small divisors with products right at the limits they meet: 2^32 for
  // the product test, |C| x 2^31 for the quotient.
  for (int c : {1, 2, 3, 4, -1, -2, -3, -4}) {
    const std::int64_t limits[] = {std::int64_t{1} << 32, static_cast<std::int64_t>(c < 0 ? -c : c) << 31};
    for (std::int64_t limit : limits) {
      for (int b = 2; b <= 8; ++b) {
        for (std::int64_t a = limit / b - 3; a <= limit / b + 3; ++a) {
          if (a > IntMax) continue;
          const int ai = static_cast<int>(a);
          ASSERT_EQ(MulDivRound(ai, b, c), ReferenceMulDivRound(ai, b, c)) << ai << " x " << b << " / " << c;
          ASSERT_EQ(MulDivRound(-ai, b, c), ReferenceMulDivRound(-ai, b, c)) << -ai << " x " << b << " / " << c;
        }
      }
    }
  }
}

TEST(RoundSingle, RoundsHalvesToEven) {
  struct Case {
    float X;
    std::int32_t Expected;
  };
  const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {0.49999997f, 0}, {-2.75f, -3}};
  for (const Case& c : cases) EXPECT_EQ(RoundSingle(c.X), c.Expected) << c.X;
  EXPECT_EQ(RoundSingleSaturated(3e9f), IntMax);
  EXPECT_EQ(RoundSingleSaturated(-3e9f), IntMin);
  EXPECT_EQ(RoundSingleSaturated(std::numeric_limits<float>::quiet_NaN()), IntMin);
}

} // namespace
} // namespace tesra
