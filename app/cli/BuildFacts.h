// How this program was built, for the reports: the build system hands the
// facts to BuildFacts.cpp alone, so that a change of flags rebuilds one file.
#pragma once

#include <string>

namespace tesrabench {

// "GNU 12.2.0".
std::string BuildCompiler();
// The compiler flags of the build type and the project's options.
std::string BuildFlags();
// "Release", "RelWithDebInfo", ...
std::string BuildType();

} // namespace tesrabench
