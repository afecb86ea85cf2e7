// Processor identification: whether the processor has MMX and the wider
// instruction sets, and its name.
#pragma once

#include <cstdint>

#include "tesra/Tesra_Target.h"

namespace tesra {

// True when the processor identification instruction can be executed.
bool CpuidPresent();
// First result word of identification leaf 1 (stepping, model, family).
std::uint32_t ProcessorSignature();
// Fourth result word of identification leaf 1 (feature flags).
std::uint32_t ProcessorFeatureFlags();
// True when the processor supports MMX.
bool DetectMmx();
// The decision of DetectMmx from its three inputs, so that it can be tested
// for processors this machine is not.
bool DetectMmxFrom(bool Cpuid, std::uint32_t Signature, std::uint32_t FeatureFlags);

// The wider instruction sets behind the levels of Tesra_Dispatch.h, each
// trusted only when the processor has it and (for AVX2) the operating
// system saves its registers.
bool CpuHasSse2();
bool CpuHasAvx2();
// AVX-512 Foundation, Byte and Word, and Vector Length together, with the
// operating system saving the opmask and all 512-bit registers.
bool CpuHasAvx512();
// The decision of CpuHasAvx512 from its inputs, so that it can be tested
// for processors and systems this machine is not: whether the system uses
// XSAVE (leaf 1 ECX bit 27), the extended register state it saves (XCR0,
// read only where it does) and leaf 7 EBX.
bool Avx512UsableFrom(bool Osxsave, std::uint64_t Xcr0, std::uint32_t Leaf7Ebx);

// The processor's brand string ("unknown processor" where it has none).
const char* ProcessorName();

} // namespace tesra
