/*
 * Maps library names to dynamic loader handles, after a lookup in a process-wide table of
 * redirections. SetLibraryLocation edits the table and LoadLibrary reads it, both under one mutex;
 * the handle then serves GetProcAddress until FreeLibrary.
 */
#include "platform/Library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

std::mutex& LocationsLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, std::string>& Locations() {
  static std::map<std::string, std::string> locations;
  return locations;
}

// A Windows library name: the dynamic loader here cannot load such a file.
bool IsWindowsLibraryName(std::string_view Name) {
  constexpr std::string_view suffix = ".dll";
  if (Name.size() < suffix.size()) return false;
  const std::string_view tail = Name.substr(Name.size() - suffix.size());
  // Setting bit 0x20 lowers ASCII letters and leaves the dot unchanged, so KERNEL32.DLL matches
  // too.
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if ((tail[i] | 0x20) != suffix[i]) return false;
  return true;
}

} // namespace

void SetLibraryLocation(const std::string& Name, const std::string& Path) {
  const std::lock_guard guard(LocationsLock());
  if (Path.empty())
    Locations().erase(Name);
  else
    Locations()[Name] = Path;
}

HMODULE LoadLibrary(const char* Name) {
  if (Name == nullptr) return nullptr;
  std::string file;
  {
    const std::lock_guard guard(LocationsLock());
    const auto found = Locations().find(Name);
    if (found != Locations().end()) file = found->second;
  }
  // Stored paths are never empty, so this means no redirection; a redirected .dll name skips the
  // refusal.
  if (file.empty()) {
    if (IsWindowsLibraryName(Name)) return nullptr;
    file = Name;
  }
  // Called with the lock released: a library's initialisers may call LoadLibrary themselves, and
  // std::mutex is not recursive.
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(HMODULE Module, const char* Name) {
  if (Module == nullptr || Name == nullptr) return nullptr;
  return dlsym(Module, Name);
}

bool FreeLibrary(HMODULE Module) {
  if (Module == nullptr) return false;
  return dlclose(Module) == 0;
}

} // namespace platform
