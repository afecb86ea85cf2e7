// The controls' run-time binding of the visual-styles library: loaded by
// name, its entry points looked up into a table of slots, so the program
// runs where the library does not exist (here: always, unless a stand-in is
// supplied through platform::SetLibraryLocation). Independent of the
// library's own smaller binding in tesra/Tesra_Theme.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace controls {

using HTHEME = void*;
// The window a theme is opened for (the control's widget, as an opaque handle).
using HWND = void*;
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
// What a call through an empty slot answers.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// The names looked up, in order.
inline constexpr int ThemeEntryPointCount = 46;
extern const char* const ThemeEntryPointNames[ThemeEntryPointCount];
// Slot numbers of the entry points this program calls.
enum TThemeEntryPoint : int {
  tpOpenThemeData = 0,
  tpCloseThemeData = 1,
  tpDrawThemeBackground = 2,
  tpIsThemeActive = 35,
  tpIsAppThemed = 36,
};

// The library is loaded (now or already).
bool LoadThemeLibrary();
void UnloadThemeLibrary();
// Visual styles are in effect for this application: asked of the library
// on every call (IsAppThemed, and only then IsThemeActive), never cached.
bool AppThemesActive();

// The loaded library's handle, null while unloaded.
void* ThemeLibraryHandle();
// The address in slot Index (0..45), null when empty or out of range.
void* ThemeEntryPoint(int Index);

// Calls through the slots with the library's parameter lists. An empty slot
// answers like the library would for "no theme": a null handle, E_NOTIMPL.
HTHEME OpenThemeData(HWND Window, const char16_t* ClassList);
HRESULT CloseThemeData(HTHEME Theme);
HRESULT DrawThemeBackground(HTHEME Theme, platform::HDC DC, int PartId, int StateId, const tesra::TRect* Rect,
                            const tesra::TRect* ClipRect);

} // namespace controls
