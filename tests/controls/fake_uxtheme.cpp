// A stand-in for the visual-styles library, loaded by the theme bindings'
// tests: it exports the entry points by name, answers IsAppThemed and
// IsThemeActive with values the test sets, and counts the calls it gets.
// Built without EnableTheming when FAKE_UXTHEME_WITHOUT_ENABLE_THEMING is set.
#include <cstdint>

#include "tests/controls/FakeUxtheme.h"

namespace {
FakeUxthemeState State;
// Theme handles are addresses inside this array, one per class opened.
char Handles[64];
} // namespace

extern "C" {

void* FakeUxthemeGetState() { return &State; }

void FakeUxthemeReset() { State = FakeUxthemeState{}; }

void* OpenThemeData(void*, const char16_t*) {
  ++State.OpenThemeDataCalls;
  if (!State.OpenSucceeds) return nullptr;
  ++State.OpenHandles;
  return &Handles[State.OpenThemeDataCalls % 64];
}

std::int32_t CloseThemeData(void*) {
  ++State.CloseThemeDataCalls;
  --State.OpenHandles;
  return 0;
}

int IsAppThemed() {
  ++State.IsAppThemedCalls;
  return State.AppThemed;
}

int IsThemeActive() {
  ++State.IsThemeActiveCalls;
  return State.ThemeActive;
}

std::int32_t DrawThemeBackground(void*, void*, int, int, const void*, const void*) {
  ++State.DrawThemeBackgroundCalls;
  return 0;
}

// The entry points nothing here calls; they only have to be found.
#define FAKE_UXTHEME_UNUSED(Name)                                                                                      \
  std::int32_t Name() { return 0; }
FAKE_UXTHEME_UNUSED(DrawThemeText)
FAKE_UXTHEME_UNUSED(GetThemeBackgroundContentRect)
FAKE_UXTHEME_UNUSED(GetThemePartSize)
FAKE_UXTHEME_UNUSED(GetThemeTextExtent)
FAKE_UXTHEME_UNUSED(GetThemeTextMetrics)
FAKE_UXTHEME_UNUSED(GetThemeBackgroundRegion)
FAKE_UXTHEME_UNUSED(HitTestThemeBackground)
FAKE_UXTHEME_UNUSED(DrawThemeEdge)
FAKE_UXTHEME_UNUSED(DrawThemeIcon)
FAKE_UXTHEME_UNUSED(IsThemePartDefined)
FAKE_UXTHEME_UNUSED(IsThemeBackgroundPartiallyTransparent)
FAKE_UXTHEME_UNUSED(GetThemeColor)
FAKE_UXTHEME_UNUSED(GetThemeMetric)
FAKE_UXTHEME_UNUSED(GetThemeString)
FAKE_UXTHEME_UNUSED(GetThemeBool)
FAKE_UXTHEME_UNUSED(GetThemeInt)
FAKE_UXTHEME_UNUSED(GetThemeEnumValue)
FAKE_UXTHEME_UNUSED(GetThemePosition)
FAKE_UXTHEME_UNUSED(GetThemeFont)
FAKE_UXTHEME_UNUSED(GetThemeRect)
FAKE_UXTHEME_UNUSED(GetThemeMargins)
FAKE_UXTHEME_UNUSED(GetThemeIntList)
FAKE_UXTHEME_UNUSED(GetThemePropertyOrigin)
FAKE_UXTHEME_UNUSED(SetWindowTheme)
FAKE_UXTHEME_UNUSED(GetThemeFilename)
FAKE_UXTHEME_UNUSED(GetThemeSysColor)
FAKE_UXTHEME_UNUSED(GetThemeSysColorBrush)
FAKE_UXTHEME_UNUSED(GetThemeSysBool)
FAKE_UXTHEME_UNUSED(GetThemeSysSize)
FAKE_UXTHEME_UNUSED(GetThemeSysFont)
FAKE_UXTHEME_UNUSED(GetThemeSysString)
FAKE_UXTHEME_UNUSED(GetThemeSysInt)
FAKE_UXTHEME_UNUSED(GetWindowTheme)
FAKE_UXTHEME_UNUSED(EnableThemeDialogTexture)
FAKE_UXTHEME_UNUSED(IsThemeDialogTextureEnabled)
FAKE_UXTHEME_UNUSED(GetThemeAppProperties)
FAKE_UXTHEME_UNUSED(SetThemeAppProperties)
FAKE_UXTHEME_UNUSED(GetCurrentThemeName)
FAKE_UXTHEME_UNUSED(GetThemeDocumentationProperty)
FAKE_UXTHEME_UNUSED(DrawThemeParentBackground)
#ifndef FAKE_UXTHEME_WITHOUT_ENABLE_THEMING
FAKE_UXTHEME_UNUSED(EnableTheming)
#endif

} // extern "C"
