// Processor identification and the start-up of the library's units.
#pragma once

#include <cstdint>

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

// The processor's brand string ("unknown processor" where it has none).
const char* ProcessorName();

namespace detail {
// Runs the start-up of every unit of the library once, in a fixed order,
// before the first user of any unit: an object of this class sits in every
// translation unit that includes a library header (constructed before
// anything else of that unit), and the first one constructed does the work.
// The last one destroyed runs the finalisation in reverse order.
class UnitsInitializer {
public:
  UnitsInitializer();
  ~UnitsInitializer();
  UnitsInitializer(const UnitsInitializer&) = delete;
  UnitsInitializer& operator=(const UnitsInitializer&) = delete;
};
static UnitsInitializer unitsInitializer;
} // namespace detail

} // namespace tesra
