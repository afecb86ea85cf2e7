// What the tests read and set in the stand-in visual-styles library
// (fake_uxtheme.cpp), reached through dlsym of FakeUxthemeGetState.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

struct FakeUxthemeState {
  int AppThemed = 1;
  int ThemeActive = 1;
  bool OpenSucceeds = true;
  int IsAppThemedCalls = 0;
  int IsThemeActiveCalls = 0;
  int OpenThemeDataCalls = 0;
  int CloseThemeDataCalls = 0;
  int DrawThemeBackgroundCalls = 0;
  // Opened and not yet closed.
  int OpenHandles = 0;
};

// The test's own hold on the stand-in library: it keeps the library (and so
// its counters) loaded while the bindings load and release it.
class TFakeUxtheme {
public:
  explicit TFakeUxtheme(const std::string& Path) : FPath(Path) {
    FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) throw std::runtime_error("cannot load " + Path);
    using TGetState = void* (*)();
    using TReset = void (*)();
    FState = static_cast<FakeUxthemeState*>(reinterpret_cast<TGetState>(dlsym(FHandle, "FakeUxthemeGetState"))());
    reinterpret_cast<TReset>(dlsym(FHandle, "FakeUxthemeReset"))();
  }
  ~TFakeUxtheme() { dlclose(FHandle); }
  TFakeUxtheme(const TFakeUxtheme&) = delete;
  TFakeUxtheme& operator=(const TFakeUxtheme&) = delete;

  FakeUxthemeState& State() { return *FState; }
  const std::string& Path() const { return FPath; }
  void* Handle() const { return FHandle; }

private:
  std::string FPath;
  void* FHandle = nullptr;
  FakeUxthemeState* FState = nullptr;
};
