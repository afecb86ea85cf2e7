// Theme state: the library's own record of whether the desktop's visual
// themes are in use, kept through a small binding of the visual-styles
// library. The library itself loads nothing: the platform hands it a loader
// (SetThemeLibraryLoader) and tells it of each theme change (ThemeChanged).
#pragma once

#include <cstdint>

#include "tesra/Tesra_Startup.h"

namespace tesra {

using HTHEME = void*;
using HWND = void*;
using HRESULT = std::int32_t;

// The loader the platform supplies; without one the binding stays unbound.
struct TThemeLibraryLoader {
  void* (*Load)(const char* Name);
  void* (*Resolve)(void* Library, const char* Name);
  void (*Release)(void* Library);
};

// The eleven entry points, all null while unbound. Their parameter lists
// are the visual-styles library's; rectangles and device contexts are
// passed as opaque pointers since the library never draws through them.
struct TThemeApi {
  HTHEME (*OpenThemeData)(HWND Window, const char16_t* ClassList);
  HRESULT (*CloseThemeData)(HTHEME Theme);
  // The formatter breaks these long function-pointer members differently on every pass.
  // clang-format off
  HRESULT (*DrawThemeBackground)
  (HTHEME Theme, void* DC, int PartId, int StateId, const void* Rect, const void* ClipRect);
  HRESULT (*DrawThemeEdge)
  (HTHEME Theme, void* DC, int PartId, int StateId, const void* DestRect, unsigned Edge, unsigned Flags,
   void* ContentRect);
  HRESULT (*GetThemeColor)(HTHEME Theme, int PartId, int StateId, int PropId, std::uint32_t* Color);
  HRESULT (*GetThemeMetric)(HTHEME Theme, void* DC, int PartId, int StateId, int PropId, int* Value);
  HRESULT (*GetThemeMargins)
  (HTHEME Theme, void* DC, int PartId, int StateId, int PropId, const void* Rect, void* Margins);
  // clang-format on
  HRESULT (*SetWindowTheme)(HWND Window, const char16_t* SubAppName, const char16_t* SubIdList);
  int (*IsThemeActive)();
  int (*IsAppThemed)();
  HRESULT (*EnableTheming)(int Enable);
};

// The message number of the theme-changed notification.
inline constexpr unsigned WM_THEMECHANGED = 794;

// Installs Loader (null: none) for the next bind; the state is not reopened.
void SetThemeLibraryLoader(const TThemeLibraryLoader* Loader);
// The file name the binding loads ("uxtheme.dll").
inline constexpr const char* ThemeLibraryName = "uxtheme.dll";

// Loads the theme library and resolves its entry points; true when bound.
// A library already loaded is not loaded again. One of OpenThemeData,
// CloseThemeData, IsThemeActive, IsAppThemed or EnableTheming missing
// unbinds it again.
bool BindThemeApi();
// Releases the library and clears every entry point.
void UnbindThemeApi();
// Bound, IsAppThemed non-zero, and then IsThemeActive non-zero.
bool ThemesActive();
// The handle of the bound library (null while unbound) and its entry points.
void* ThemeLibrary();
const TThemeApi& ThemeApi();

// The single holder of the theme handles, created at the library's start-up.
class TThemeNexus {
public:
  TThemeNexus();
  ~TThemeNexus();
  TThemeNexus(const TThemeNexus&) = delete;
  TThemeNexus& operator=(const TThemeNexus&) = delete;

  void OpenThemes();
  void CloseThemes();
  // The hidden window's message handler: the theme-changed notification
  // closes and reopens; every message gets the default answer (0).
  std::intptr_t ThemeWindowProc(unsigned Message, std::uintptr_t WParam, std::intptr_t LParam);
  // The stand-in for the hidden window: the handle the theme data is opened for.
  HWND UtilWindow() const { return FUtilWindow; }

private:
  HWND FUtilWindow;
};

// The nexus while the library runs, else null.
TThemeNexus* ThemeNexus();
// Visual themes in use, as the last OpenThemes decided.
bool ThemesEnabled();
HTHEME ScrollbarThemeData();
HTHEME GlobalsThemeData();
// The platform's theme-changed notice: the nexus's theme-changed message.
void ThemeChanged();

namespace detail {
void StartThemeState();
void FinishThemeState();
} // namespace detail

} // namespace tesra
