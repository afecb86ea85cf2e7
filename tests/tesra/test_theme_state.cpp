// The library's theme state on its own, with a loader made of plain
// functions: which entry points bind it, the questions it asks and the
// handles it opens and closes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tesra/Tesra_Theme.h"

namespace tesra {
namespace {

// Drives the theme state through a fake loader whose functions hand out tokens and function
// pointers and tally each call in the shared Fake. A test sets the answers or the missing names in
// Fake, calls ThemeChanged to drop the current binding and bind again, then compares the counters
// and the public queries. The fixture resets Fake before it installs the loader, because the
// counters outlive a single test.
struct FakeTheme {
  int AppThemed = 1;
  int ThemeActive = 1;
  int Loads = 0;
  int Releases = 0;
  int AppThemedCalls = 0;
  int ThemeActiveCalls = 0;
  int Opened = 0;
  int Closed = 0;
  std::set<std::string> Missing;
  std::set<std::u16string> Classes;
} Fake;

char LibraryToken;
// Only the addresses matter. A bind opens two classes, so two tokens give them distinct handles.
char HandleTokens[2];

HTHEME Open(HWND Window, const char16_t* ClassList) {
  EXPECT_EQ(Window, ThemeNexus()->UtilWindow());
  Fake.Classes.insert(ClassList);
  // The index alternates while Opened keeps the running total: opens 1 and 2 get tokens 0 and 1,
  // and open 3 gets token 0 again.
  return &HandleTokens[Fake.Opened++ % 2];
}
HRESULT Close(HTHEME) {
  ++Fake.Closed;
  return 0;
}
int IsAppThemed() {
  ++Fake.AppThemedCalls;
  return Fake.AppThemed;
}
int IsThemeActive() {
  ++Fake.ThemeActiveCalls;
  return Fake.ThemeActive;
}
HRESULT EnableTheming(int) { return 0; }

void* Load(const char* Name) {
  EXPECT_STREQ(Name, "uxtheme.dll");
  ++Fake.Loads;
  return &LibraryToken;
}
void* Resolve(void* Library, const char* Name) {
  EXPECT_EQ(Library, &LibraryToken);
  // Checked before the name comparisons, so that a test can withhold an entry point the fake does
  // implement.
  if (Fake.Missing.count(Name)) return nullptr;
  if (std::strcmp(Name, "OpenThemeData") == 0) return reinterpret_cast<void*>(&Open);
  if (std::strcmp(Name, "CloseThemeData") == 0) return reinterpret_cast<void*>(&Close);
  if (std::strcmp(Name, "IsAppThemed") == 0) return reinterpret_cast<void*>(&IsAppThemed);
  if (std::strcmp(Name, "IsThemeActive") == 0) return reinterpret_cast<void*>(&IsThemeActive);
  if (std::strcmp(Name, "EnableTheming") == 0) return reinterpret_cast<void*>(&EnableTheming);
  return nullptr; // the optional ones
}
void Release(void*) { ++Fake.Releases; }

const TThemeLibraryLoader FakeLoader = {&Load, &Resolve, &Release};

struct ThemeStateTest : testing::Test {
  void SetUp() override {
    Fake = FakeTheme{};
    SetThemeLibraryLoader(&FakeLoader);
  }
  void TearDown() override {
    SetThemeLibraryLoader(nullptr);
    // The loader must be gone by now: this call then releases the bound library and cannot bind a
    // new one.
    ThemeChanged();
  }
};

TEST(ThemeStateAlone, WithoutALoaderTheStateIsUnbound) {
  ASSERT_NE(ThemeNexus(), nullptr);
  ThemeChanged();
  EXPECT_FALSE(BindThemeApi());
  EXPECT_EQ(ThemeLibrary(), nullptr);
  EXPECT_FALSE(ThemesEnabled());
  EXPECT_EQ(ScrollbarThemeData(), nullptr);
  EXPECT_EQ(GlobalsThemeData(), nullptr);
}

TEST_F(ThemeStateTest, ActiveThemesOpenTheTwoClasses) {
  ThemeChanged();
  EXPECT_EQ(Fake.Loads, 1);
  EXPECT_TRUE(ThemesEnabled());
  EXPECT_NE(ScrollbarThemeData(), nullptr);
  EXPECT_NE(GlobalsThemeData(), nullptr);
  EXPECT_EQ(Fake.Classes, (std::set<std::u16string>{u"SCROLLBAR", u"GLOBALS"}));
  EXPECT_EQ(ThemeApi().DrawThemeBackground, nullptr); // optional, not exported here
  // A rebind while bound closes both old handles and releases the library before the totals reach
  // two loads and 2 + 2 = 4 opens.
  ThemeChanged();
  EXPECT_EQ(Fake.Closed, 2);
  EXPECT_EQ(Fake.Opened, 4);
  EXPECT_EQ(Fake.Releases, 1);
  EXPECT_EQ(Fake.Loads, 2);
}

TEST_F(ThemeStateTest, EachRequiredEntryPointIsNeeded) {
  for (const char* name : {"OpenThemeData", "CloseThemeData", "IsThemeActive", "IsAppThemed", "EnableTheming"}) {
    Fake = FakeTheme{};
    Fake.Missing = {name};
    ThemeChanged();
    EXPECT_EQ(ThemeLibrary(), nullptr) << name;
    // The library did load, so the failed bind itself has to give it back; the pass before left
    // nothing bound that could add a release.
    EXPECT_EQ(Fake.Releases, 1) << name;
    EXPECT_FALSE(ThemesEnabled()) << name;
    EXPECT_EQ(ThemeApi().IsAppThemed, nullptr) << name;
    EXPECT_EQ(Fake.Opened, 0) << name;
  }
}

TEST_F(ThemeStateTest, OptionalEntryPointsMayBeMissing) {
  Fake.Missing = {"DrawThemeEdge", "GetThemeColor", "SetWindowTheme"};
  ThemeChanged();
  EXPECT_NE(ThemeLibrary(), nullptr);
  EXPECT_TRUE(ThemesEnabled());
}

TEST_F(ThemeStateTest, ThemesActiveAsksTheAppFirst) {
  struct Case {
    int AppThemed, ThemeActive;
    bool Active;
    int ThemeActiveCalls;
  };
  // The last two cases expect no IsThemeActive call: once the app reports itself unthemed, the
  // second question is skipped.
  const Case cases[] = {{1, 1, true, 1}, {1, 0, false, 1}, {0, 1, false, 0}, {0, 0, false, 0}};
  ThemeChanged();
  for (const Case& c : cases) {
    Fake.AppThemed = c.AppThemed;
    Fake.ThemeActive = c.ThemeActive;
    // Clears what the bind and the previous case counted, so the checks below see one ThemesActive
    // call.
    Fake.AppThemedCalls = Fake.ThemeActiveCalls = 0;
    EXPECT_EQ(ThemesActive(), c.Active);
    EXPECT_EQ(Fake.AppThemedCalls, 1);
    EXPECT_EQ(Fake.ThemeActiveCalls, c.ThemeActiveCalls);
  }
}

TEST_F(ThemeStateTest, SwitchingThemesOffClosesWhatWasOpen) {
  ThemeChanged();
  Fake.ThemeActive = 0;
  ThemeChanged();
  EXPECT_EQ(Fake.Closed, 2);
  EXPECT_FALSE(ThemesEnabled());
  EXPECT_EQ(ScrollbarThemeData(), nullptr);
  EXPECT_EQ(GlobalsThemeData(), nullptr);
  // Still the two opens of the first bind: the second ThemeChanged closed them and opened none.
  EXPECT_EQ(Fake.Opened, 2);
}

TEST_F(ThemeStateTest, TheLoaderThatBoundReleases) {
  ThemeChanged();
  SetThemeLibraryLoader(nullptr); // the next bind has no loader, the bound library stays its loader's
  ThemeChanged();
  EXPECT_EQ(Fake.Releases, 1);
  EXPECT_EQ(ThemeLibrary(), nullptr);
}

TEST_F(ThemeStateTest, OnlyTheThemeChangedMessageReopens) {
  ThemeChanged();
  const int opened = Fake.Opened;
  EXPECT_EQ(ThemeNexus()->ThemeWindowProc(WM_THEMECHANGED + 1, 0, 0), 0);
  EXPECT_EQ(Fake.Opened, opened);
  EXPECT_EQ(ThemeNexus()->ThemeWindowProc(WM_THEMECHANGED, 0, 0), 0);
  // Both classes are opened again, hence two more.
  EXPECT_EQ(Fake.Opened, opened + 2);
}

} // namespace
} // namespace tesra
