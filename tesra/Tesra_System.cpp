#include "tesra/Tesra_System.h"

#include <cstring>

#if defined(TESRA_X86)
#include <cpuid.h>
#endif

namespace tesra {

#if defined(TESRA_X86)

bool CpuidPresent() {
#if defined(TESRA_X86_64)
  // Every x86-64 processor has the identification instruction; the flag
  // test is kept because it is what proves it, and it costs nothing.
  // The pushes would land in the red zone below the stack pointer, where the
  // compiler may keep locals of a leaf function: step over it first.
  unsigned long before, after;
  asm volatile("lea -128(%%rsp), %%rsp\n\t"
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

// Feature bits of the processor identification instruction: leaf 1 EDX
// bit 26 SSE2, ECX bit 27 OSXSAVE (the system uses XSAVE)
// and bit 28 AVX; leaf 7 EBX bit 5 AVX2; XCR0 bits 1 and 2 the SSE and AVX
// register state.
constexpr std::uint32_t Leaf1EdxSse2 = 1u << 26;
constexpr std::uint32_t Leaf1EcxOsxsave = 1u << 27;
constexpr std::uint32_t Leaf1EcxAvx = 1u << 28;
constexpr std::uint32_t Leaf7EbxAvx2 = 1u << 5;
constexpr std::uint32_t Xcr0SseAndAvxState = 0x6u;

namespace {
std::uint64_t ReadXcr0() {
  unsigned lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

std::uint32_t Leaf7Ebx() {
  if (__get_cpuid_max(0, nullptr) < 7) return 0;
  unsigned a, b, c, d;
  __cpuid_count(7, 0, a, b, c, d);
  return b;
}
} // namespace

bool CpuHasSse2() { return (ReadLeaf1().edx & Leaf1EdxSse2) != 0; }

bool CpuHasAvx2() {
  const Leaf1 l1 = ReadLeaf1();
  const bool osxsave = (l1.ecx & Leaf1EcxOsxsave) != 0;
  const bool avx = (l1.ecx & Leaf1EcxAvx) != 0;
  if (!osxsave || !avx) return false;
  // The processor may have AVX2 while the operating system does not save
  // the wide registers; trust it only when XCR0 has both the SSE and AVX bits.
  if ((ReadXcr0() & Xcr0SseAndAvxState) != Xcr0SseAndAvxState) return false;
  return (Leaf7Ebx() & Leaf7EbxAvx2) != 0;
}

bool CpuHasAvx512() {
#if defined(TESRA_EMULATED_AVX512)
  // A test build whose AVX-512 routines run on AVX2 instructions.
  return CpuHasAvx2();
#endif
  const bool osxsave = (ReadLeaf1().ecx & Leaf1EcxOsxsave) != 0;
  // XGETBV faults where the system has not enabled XSAVE: read it only then.
  return Avx512UsableFrom(osxsave, osxsave ? ReadXcr0() : 0, Leaf7Ebx());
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
bool CpuHasAvx512() { return false; }
const char* ProcessorName() { return "unknown processor"; }

#endif

bool Avx512UsableFrom(bool Osxsave, std::uint64_t Xcr0, std::uint32_t Leaf7Ebx) {
  if (!Osxsave) return false;
  // XCR0: bits 1 and 2 the SSE and AVX state, 5 the opmask registers, 6 the
  // upper halves of zmm0 to zmm15 (ZMM_Hi256), 7 zmm16 to zmm31 (Hi16_ZMM).
  // A system that saves fewer would lose the registers at a task switch.
  constexpr std::uint64_t Xcr0Avx512State = 0xE6u;
  if ((Xcr0 & Xcr0Avx512State) != Xcr0Avx512State) return false;
  // Leaf 7 EBX: bit 16 AVX512F, 30 AVX512BW, 31 AVX512VL.
  constexpr std::uint32_t Leaf7EbxAvx512 = (1u << 16) | (1u << 30) | (1u << 31);
  return (Leaf7Ebx & Leaf7EbxAvx512) == Leaf7EbxAvx512;
}

bool DetectMmxFrom(bool Cpuid, std::uint32_t Signature, std::uint32_t FeatureFlags) {
  if (!Cpuid) return false;
  const std::uint32_t family = (Signature >> 8) & 0xFu;
  if (family < 5) return false;
  // MMX: bit 23 of the feature flags (leaf 1 EDX).
  constexpr std::uint32_t MmxFeatureBit = 1u << 23;
  return (FeatureFlags & MmxFeatureBit) != 0;
}

bool DetectMmx() {
  const bool cpuid = CpuidPresent();
  if (!cpuid) return false;
  return DetectMmxFrom(cpuid, ProcessorSignature(), ProcessorFeatureFlags());
}

} // namespace tesra
