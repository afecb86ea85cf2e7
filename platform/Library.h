// Loading a named library and resolving its entry points by name, on the
// dynamic loader. Names of Windows libraries (ending in ".dll") are never
// looked for on the file system: nothing of that kind can load here, so the
// callers take their path for a missing library.
#pragma once

#include <string>

namespace platform {

using HMODULE = void*;

// The library's handle, or null when it cannot be loaded. Each successful
// load is matched by one FreeLibrary.
HMODULE LoadLibrary(const char* Name);
// The address exported under Name, or null.
void* GetProcAddress(HMODULE Module, const char* Name);
// Releases one load; false for a null handle.
bool FreeLibrary(HMODULE Module);

// Makes LoadLibrary(Name) load the file at Path instead (an empty Path
// removes the redirection): how a deployment or a test supplies a stand-in
// for a library the system does not have.
void SetLibraryLocation(const std::string& Name, const std::string& Path);

} // namespace platform
