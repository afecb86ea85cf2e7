#include "tesra/Tesra_Theme.h"

namespace tesra {

namespace {

struct TThemeState {
  const TThemeLibraryLoader* Loader = nullptr;
  // The loader that loaded Library, which must also release it.
  const TThemeLibraryLoader* BoundBy = nullptr;
  void* Library = nullptr;
  TThemeApi Api{};
  bool Enabled = false;
  HTHEME Scrollbar = nullptr;
  HTHEME Globals = nullptr;
  TThemeNexus* Nexus = nullptr;
};

TThemeState& Theme() {
  static TThemeState state;
  return state;
}

template <typename TEntry>
void Resolve(TEntry& Entry, const char* Name) {
  TThemeState& state = Theme();
  Entry = reinterpret_cast<TEntry>(state.BoundBy->Resolve(state.Library, Name));
}

// The hidden window has no window system behind it here; its handle only
// has to be a stable, non-null value the theme data is opened for.
char UtilWindowTag;

} // namespace

void SetThemeLibraryLoader(const TThemeLibraryLoader* Loader) { Theme().Loader = Loader; }

bool BindThemeApi() {
  TThemeState& state = Theme();
  if (state.Library != nullptr) return true;
  if (state.Loader == nullptr) return false;
  state.Library = state.Loader->Load(ThemeLibraryName);
  if (state.Library == nullptr) return false;
  state.BoundBy = state.Loader;
  TThemeApi& api = state.Api;
  Resolve(api.OpenThemeData, "OpenThemeData");
  Resolve(api.CloseThemeData, "CloseThemeData");
  Resolve(api.DrawThemeBackground, "DrawThemeBackground");
  Resolve(api.DrawThemeEdge, "DrawThemeEdge");
  Resolve(api.GetThemeColor, "GetThemeColor");
  Resolve(api.GetThemeMetric, "GetThemeMetric");
  Resolve(api.GetThemeMargins, "GetThemeMargins");
  Resolve(api.SetWindowTheme, "SetWindowTheme");
  Resolve(api.IsThemeActive, "IsThemeActive");
  Resolve(api.IsAppThemed, "IsAppThemed");
  Resolve(api.EnableTheming, "EnableTheming");
  if (api.OpenThemeData == nullptr || api.CloseThemeData == nullptr || api.IsThemeActive == nullptr ||
      api.IsAppThemed == nullptr || api.EnableTheming == nullptr)
    UnbindThemeApi();
  return state.Library != nullptr;
}

void UnbindThemeApi() {
  TThemeState& state = Theme();
  if (state.Library == nullptr) return;
  state.BoundBy->Release(state.Library);
  state.Library = nullptr;
  state.BoundBy = nullptr;
  state.Api = TThemeApi{};
}

bool ThemesActive() {
  const TThemeState& state = Theme();
  return state.Library != nullptr && state.Api.IsAppThemed() != 0 && state.Api.IsThemeActive() != 0;
}

void* ThemeLibrary() { return Theme().Library; }
const TThemeApi& ThemeApi() { return Theme().Api; }

TThemeNexus::TThemeNexus() : FUtilWindow(&UtilWindowTag) { OpenThemes(); }

TThemeNexus::~TThemeNexus() {
  CloseThemes();
  FUtilWindow = nullptr;
}

void TThemeNexus::OpenThemes() {
  TThemeState& state = Theme();
  state.Enabled = false;
  if (!BindThemeApi()) return;
  state.Enabled = ThemesActive();
  if (!state.Enabled) return;
  state.Scrollbar = state.Api.OpenThemeData(FUtilWindow, u"SCROLLBAR");
  state.Globals = state.Api.OpenThemeData(FUtilWindow, u"GLOBALS");
}

void TThemeNexus::CloseThemes() {
  TThemeState& state = Theme();
  // Every handle opened is closed while its library is still bound, also
  // when themes went off meanwhile: a handle is the library's resource
  // whether or not themes are still shown, and would leak otherwise.
  if (state.Library != nullptr) {
    if (state.Scrollbar != nullptr) state.Api.CloseThemeData(state.Scrollbar);
    if (state.Globals != nullptr) state.Api.CloseThemeData(state.Globals);
  }
  state.Scrollbar = nullptr;
  state.Globals = nullptr;
  UnbindThemeApi();
}

std::intptr_t TThemeNexus::ThemeWindowProc(unsigned Message, std::uintptr_t, std::intptr_t) {
  if (Message == WM_THEMECHANGED) {
    CloseThemes();
    OpenThemes();
  }
  // The default window procedure answers 0 to every message that reaches it here.
  return 0;
}

TThemeNexus* ThemeNexus() { return Theme().Nexus; }
bool ThemesEnabled() { return Theme().Enabled; }
HTHEME ScrollbarThemeData() { return Theme().Scrollbar; }
HTHEME GlobalsThemeData() { return Theme().Globals; }

void ThemeChanged() {
  if (TThemeNexus* nexus = Theme().Nexus) nexus->ThemeWindowProc(WM_THEMECHANGED, 0, 0);
}

namespace detail {
void StartThemeState() { Theme().Nexus = new TThemeNexus; }
void FinishThemeState() {
  delete Theme().Nexus;
  Theme().Nexus = nullptr;
}
} // namespace detail

} // namespace tesra
