// The controls' binding of the visual-styles library: the missing library
// that users get here, and the loaded path on a stand-in library.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "controls/WinXPThemes.h"
#include "platform/Library.h"
#include "tests/controls/FakeUxtheme.h"

namespace controls {
namespace {

// Tries the binding with no library to be found and then with the fake one. The handle and the
// table of slots are reached through free functions, so they are shared by the whole process: the
// fixture registers the fake's path before it loads, and unloads and takes the path back after
// each test. Counters in the fake's state show which calls got through the slots and which were
// answered before them.
void ExpectAllSlotsEmpty() {
  for (int i = 0; i < ThemeEntryPointCount; ++i) EXPECT_EQ(ThemeEntryPoint(i), nullptr) << ThemeEntryPointNames[i];
}

TEST(WinXPThemes, TheTableNamesFortySixDistinctEntryPoints) {
  std::set<std::string> names(ThemeEntryPointNames, ThemeEntryPointNames + ThemeEntryPointCount);
  // A set keeps one of each name, so a name entered twice would not add to the size.
  EXPECT_EQ(names.size(), 46u);
  EXPECT_STREQ(ThemeEntryPointNames[tpOpenThemeData], "OpenThemeData");
  EXPECT_STREQ(ThemeEntryPointNames[tpCloseThemeData], "CloseThemeData");
  EXPECT_STREQ(ThemeEntryPointNames[tpDrawThemeBackground], "DrawThemeBackground");
  EXPECT_STREQ(ThemeEntryPointNames[tpIsThemeActive], "IsThemeActive");
  EXPECT_STREQ(ThemeEntryPointNames[tpIsAppThemed], "IsAppThemed");
  EXPECT_STREQ(ThemeEntryPointNames[45], "EnableTheming");
  // The valid indexes are 0 to 45. The two just outside must give null instead of reading beyond
  // the table.
  EXPECT_EQ(ThemeEntryPoint(-1), nullptr);
  EXPECT_EQ(ThemeEntryPoint(46), nullptr);
}

TEST(WinXPThemes, WithoutTheLibraryEverythingStaysEmpty) {
  UnloadThemeLibrary(); // nothing loaded: does nothing
  EXPECT_FALSE(LoadThemeLibrary());
  // A failed load must leave nothing behind that lets the next try report success.
  EXPECT_FALSE(LoadThemeLibrary());
  EXPECT_EQ(ThemeLibraryHandle(), nullptr);
  ExpectAllSlotsEmpty();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(AppThemesActive());
  EXPECT_EQ(OpenThemeData(nullptr, u"SPIN"), nullptr);
  EXPECT_EQ(CloseThemeData(nullptr), E_NOTIMPL);
  const tesra::TRect rect{0, 0, 10, 10};
  EXPECT_EQ(DrawThemeBackground(nullptr, nullptr, 1, 1, &rect, nullptr), E_NOTIMPL);
}

// Fake is constructed before SetUp and destroyed after TearDown, so its state can be read
// throughout the load and unload.
struct LoadedFixture : testing::Test {
  TFakeUxtheme Fake{FAKE_UXTHEME_PATH};
  void SetUp() override {
    platform::SetLibraryLocation("uxtheme.dll", FAKE_UXTHEME_PATH);
    ASSERT_TRUE(LoadThemeLibrary());
  }
  void TearDown() override {
    UnloadThemeLibrary();
    platform::SetLibraryLocation("uxtheme.dll", "");
  }
  FakeUxthemeState& State() { return Fake.State(); }
};

TEST_F(LoadedFixture, EverySlotIsFilledAndASecondLoadKeepsThem) {
  void* handle = ThemeLibraryHandle();
  ASSERT_NE(handle, nullptr);
  void* filled[ThemeEntryPointCount];
  for (int i = 0; i < ThemeEntryPointCount; ++i) {
    filled[i] = ThemeEntryPoint(i);
    // The same address from the fake's own handle means that the slots and State() belong to one
    // loaded image. Without that the call counters would prove nothing.
    EXPECT_EQ(filled[i], dlsym(Fake.Handle(), ThemeEntryPointNames[i])) << ThemeEntryPointNames[i];
    EXPECT_NE(filled[i], nullptr) << ThemeEntryPointNames[i];
  }
  EXPECT_TRUE(LoadThemeLibrary());
  EXPECT_EQ(ThemeLibraryHandle(), handle);
  for (int i = 0; i < ThemeEntryPointCount; ++i) EXPECT_EQ(ThemeEntryPoint(i), filled[i]);
}

TEST_F(LoadedFixture, UnloadingClearsTheHandleAndAllSlots) {
  UnloadThemeLibrary();
  EXPECT_EQ(ThemeLibraryHandle(), nullptr);
  ExpectAllSlotsEmpty();
  EXPECT_FALSE(AppThemesActive());
  // With its slots empty, AppThemesActive must answer by itself and not reach the fake.
  EXPECT_EQ(State().IsAppThemedCalls, 0);
  UnloadThemeLibrary();
}

TEST_F(LoadedFixture, AppThemesActiveAsksEveryTime) {
  struct Case {
    int AppThemed, ThemeActive;
    bool Expected;
    int ThemeActiveCalls;
  };
  // The last row shows that a nonzero answer counts as true, be it 7 or -1.
  const Case cases[] = {{1, 1, true, 1}, {1, 0, false, 1}, {0, 1, false, 0}, {0, 0, false, 0}, {7, -1, true, 1}};
  for (const Case& c : cases) {
    State().AppThemed = c.AppThemed;
    State().ThemeActive = c.ThemeActive;
    State().IsAppThemedCalls = State().IsThemeActiveCalls = 0;
    EXPECT_EQ(AppThemesActive(), c.Expected) << c.AppThemed << c.ThemeActive;
    EXPECT_EQ(AppThemesActive(), c.Expected) << c.AppThemed << c.ThemeActive;
    // Two calls must give two questions; a remembered answer would leave the count at 1. For {0,
    // 1} the counts are 2 and 0.
    EXPECT_EQ(State().IsAppThemedCalls, 2);
    EXPECT_EQ(State().IsThemeActiveCalls, 2 * c.ThemeActiveCalls) << "IsThemeActive is asked only after IsAppThemed";
  }
}

TEST_F(LoadedFixture, TheCallsGoThroughTheSlots) {
  HTHEME theme = OpenThemeData(nullptr, u"SPIN");
  EXPECT_NE(theme, nullptr);
  const tesra::TRect rect{0, 0, 10, 10};
  EXPECT_EQ(DrawThemeBackground(theme, nullptr, 1, 3, &rect, nullptr), S_OK);
  EXPECT_EQ(CloseThemeData(theme), S_OK);
  EXPECT_EQ(State().OpenThemeDataCalls, 1);
  EXPECT_EQ(State().DrawThemeBackgroundCalls, 1);
  EXPECT_EQ(State().CloseThemeDataCalls, 1);
  EXPECT_EQ(State().OpenHandles, 0);
}

} // namespace
} // namespace controls
