/*
 * Binds the visual-styles functions at run time instead of linking to them. LoadThemeLibrary looks
 * up a fixed list of names and stores the addresses in a table, and the call wrappers cast a table
 * entry to its function type and call through it. UnloadThemeLibrary drops the library and empties
 * the table. Before loading and after unloading the wrappers find null entries and return their
 * fallback, so callers need not ask first whether the library is there.
 */
#include "controls/WinXPThemes.h"

#include "platform/Library.h"

namespace controls {

// The position in this list is the slot number, so the enumerators of TThemeEntryPoint depend on
// the order: counting from 0, IsThemeActive is entry 35 and IsAppThemed entry 36. Inserting a name
// in the middle would make the wrappers call the wrong function.
const char* const ThemeEntryPointNames[ThemeEntryPointCount] = {
    "OpenThemeData",
    "CloseThemeData",
    "DrawThemeBackground",
    "DrawThemeText",
    "GetThemeBackgroundContentRect",
    "GetThemePartSize",
    "GetThemeTextExtent",
    "GetThemeTextMetrics",
    "GetThemeBackgroundRegion",
    "HitTestThemeBackground",
    "DrawThemeEdge",
    "DrawThemeIcon",
    "IsThemePartDefined",
    "IsThemeBackgroundPartiallyTransparent",
    "GetThemeColor",
    "GetThemeMetric",
    "GetThemeString",
    "GetThemeBool",
    "GetThemeInt",
    "GetThemeEnumValue",
    "GetThemePosition",
    "GetThemeFont",
    "GetThemeRect",
    "GetThemeMargins",
    "GetThemeIntList",
    "GetThemePropertyOrigin",
    "SetWindowTheme",
    "GetThemeFilename",
    "GetThemeSysColor",
    "GetThemeSysColorBrush",
    "GetThemeSysBool",
    "GetThemeSysSize",
    "GetThemeSysFont",
    "GetThemeSysString",
    "GetThemeSysInt",
    "IsThemeActive",
    "IsAppThemed",
    "GetWindowTheme",
    "EnableThemeDialogTexture",
    "IsThemeDialogTextureEnabled",
    "GetThemeAppProperties",
    "SetThemeAppProperties",
    "GetCurrentThemeName",
    "GetThemeDocumentationProperty",
    "DrawThemeParentBackground",
    "EnableTheming",
};

namespace {

constexpr const char* LibraryName = "uxtheme.dll";

platform::HMODULE Library = nullptr;
void* Slots[ThemeEntryPointCount] = {};

using TOpenThemeData = HTHEME (*)(HWND, const char16_t*);
using TCloseThemeData = HRESULT (*)(HTHEME);
// The library knows neither our device contexts nor our rectangles: to it
// they are opaque pointers, and so they are in the slot's type.
using TDrawThemeBackground = HRESULT (*)(HTHEME, void*, int, int, const void*, const void*);
using TIsThemeActive = int (*)();
using TIsAppThemed = int (*)();

// The cast is unchecked, so TEntry has to be the exact signature of the function named at Index.
template <typename TEntry> TEntry Slot(TThemeEntryPoint Index) { return reinterpret_cast<TEntry>(Slots[Index]); }

} // namespace

bool LoadThemeLibrary() {
  if (Library != nullptr) return true;
  Library = platform::LoadLibrary(LibraryName);
  if (Library == nullptr) return false;
  // Success means that the library was loaded, not that each name was found, which is why the
  // callers test their own slot for null.
  for (int i = 0; i < ThemeEntryPointCount; ++i) Slots[i] = platform::GetProcAddress(Library, ThemeEntryPointNames[i]);
  return true;
}

void UnloadThemeLibrary() {
  if (Library == nullptr) return;
  platform::FreeLibrary(Library);
  Library = nullptr;
  // The addresses point into the library just given up; a slot left filled would pass the
  // wrappers' null test and be called.
  for (void*& slot : Slots) slot = nullptr;
}

bool AppThemesActive() {
  const auto isAppThemed = Slot<TIsAppThemed>(tpIsAppThemed);
  const auto isThemeActive = Slot<TIsThemeActive>(tpIsThemeActive);
  if (Library == nullptr || isAppThemed == nullptr || isThemeActive == nullptr) return false;
  if (isAppThemed() == 0) return false;
  return isThemeActive() != 0;
}

void* ThemeLibraryHandle() { return Library; }

void* ThemeEntryPoint(int Index) { return Index >= 0 && Index < ThemeEntryPointCount ? Slots[Index] : nullptr; }

HTHEME OpenThemeData(HWND Window, const char16_t* ClassList) {
  const auto entry = Slot<TOpenThemeData>(tpOpenThemeData);
  return entry != nullptr ? entry(Window, ClassList) : nullptr;
}

HRESULT CloseThemeData(HTHEME Theme) {
  const auto entry = Slot<TCloseThemeData>(tpCloseThemeData);
  return entry != nullptr ? entry(Theme) : E_NOTIMPL;
}

HRESULT DrawThemeBackground(HTHEME Theme, platform::HDC DC, int PartId, int StateId, const tesra::TRect* Rect,
                            const tesra::TRect* ClipRect) {
  const auto entry = Slot<TDrawThemeBackground>(tpDrawThemeBackground);
  return entry != nullptr ? entry(Theme, DC, PartId, StateId, Rect, ClipRect) : E_NOTIMPL;
}

} // namespace controls
