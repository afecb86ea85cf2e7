/*
 * Returns the compiler, flags and build type that the build defines as macros.
 */
#include "app/cli/BuildFacts.h"

namespace tesrabench {

std::string BuildCompiler() { return TESRABENCH_COMPILER; }
std::string BuildFlags() { return TESRABENCH_FLAGS; }
std::string BuildType() { return TESRABENCH_BUILD_TYPE; }

} // namespace tesrabench
