#include "tesra/Tesra_System.h"

#include <cstring>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TESRA_X86_CPUID 1
#endif

namespace tesra {

#if defined(TESRA_X86_CPUID)

bool CpuidPresent() {
#if defined(__x86_64__)
  // Every x86-64 processor has the identification instruction; the flag
  // test is kept because it is what proves it, and it costs nothing.
  // The pushes would land in the red zone below the stack pointer, where the
  // compiler may keep locals of a leaf function: step over it first.
  unsigned long before, after;
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000ul) != 0;
#else
  return __get_cpuid_max(0, nullptr) != 0;
#endif
}

namespace {
struct Leaf1 {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};
Leaf1 ReadLeaf1() {
  Leaf1 r;
  if (CpuidPresent()) __get_cpuid(1, &r.eax, &r.ebx, &r.ecx, &r.edx);
  return r;
}
} // namespace

std::uint32_t ProcessorSignature() { return ReadLeaf1().eax; }
std::uint32_t ProcessorFeatureFlags() { return ReadLeaf1().edx; }

bool CpuHasSse2() { return (ReadLeaf1().edx & (1u << 26)) != 0; }

bool CpuHasAvx2() {
  const Leaf1 l1 = ReadLeaf1();
  const bool osxsave = (l1.ecx & (1u << 27)) != 0;
  const bool avx = (l1.ecx & (1u << 28)) != 0;
  if (!osxsave || !avx) return false;
  // The processor may have AVX2 while the operating system does not save
  // the wide registers; trust it only when XCR0 has both the SSE and AVX bits.
  unsigned lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6u) != 6u) return false;
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0;
}

const char* ProcessorName() {
  static char name[49] = {};
  if (name[0] == 0) {
    unsigned regs[12] = {};
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000004u) {
      for (unsigned i = 0; i < 3; ++i)
        __get_cpuid(0x80000002u + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
      std::memcpy(name, regs, 48);
      // The brand string is padded with leading blanks on some processors.
      char* p = name;
      while (*p == ' ') ++p;
      std::memmove(name, p, std::strlen(p) + 1);
    }
    if (name[0] == 0) std::strcpy(name, "unknown processor");
  }
  return name;
}

#else

bool CpuidPresent() { return false; }
std::uint32_t ProcessorSignature() { return 0; }
std::uint32_t ProcessorFeatureFlags() { return 0; }
bool CpuHasSse2() { return false; }
bool CpuHasAvx2() { return false; }
const char* ProcessorName() { return "unknown processor"; }

#endif

bool DetectMmxFrom(bool Cpuid, std::uint32_t Signature, std::uint32_t FeatureFlags) {
  if (!Cpuid) return false;
  const std::uint32_t family = (Signature >> 8) & 0xFu;
  if (family < 5) return false;
  return (FeatureFlags & (1u << 23)) != 0;
}

bool DetectMmx() {
  const bool cpuid = CpuidPresent();
  if (!cpuid) return false;
  return DetectMmxFrom(cpuid, ProcessorSignature(), ProcessorFeatureFlags());
}

namespace detail {

namespace {
int unitsUsers = 0;
} // namespace

// Start-up in the order of the units: this unit (nothing of its own here),
// the blending unit (MMX detection, blend set, MMX table), the bitmap unit,
// then the instruction-set tables of every unit, which need the MMX table.
UnitsInitializer::UnitsInitializer() {
  if (unitsUsers++ == 0) {
    StartBlendUnit();
    StartTesraUnit();
    SelectSimdLevel(DetectedSimdLevel());
  }
}

UnitsInitializer::~UnitsInitializer() {
  if (--unitsUsers == 0) {
    FinishTesraUnit();
    FinishBlendUnit();
  }
}

} // namespace detail

} // namespace tesra
