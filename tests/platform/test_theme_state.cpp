// The library's theme state, bound through the platform's loader to a
// stand-in visual-styles library: opened while themes are active, closed
// and reopened by each theme change, unbound where the library is missing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/Library.h"
#include "platform/ThemeNotifier.h"
#include "tesra/Tesra_Theme.h"
#include "tests/controls/FakeUxtheme.h"

namespace platform {
namespace {

// The bound library and the notifier are state shared by the whole process, so each test has to
// hand them back. A test's own TFakeUxtheme is a local and is already destroyed when TearDown
// runs.
struct ThemeStateFixture : testing::Test {
  void SetUp() override { AttachThemeNotifier(); }
  void TearDown() override {
    // The location is cleared first because ThemeChanged binds again from whatever location is set
    // then; the other way round, the next test would start with this one's library.
    SetLibraryLocation(tesra::ThemeLibraryName, "");
    tesra::ThemeChanged();
    DetachThemeNotifier();
  }
  // Points the binding at Path and lets it reopen.
  static void UseLibrary(const char* Path) {
    SetLibraryLocation(tesra::ThemeLibraryName, Path);
    tesra::ThemeChanged();
  }
  // sendEvent delivers before it returns, so a test can check the counters right after the call,
  // and the event can live on the stack.
  static void SendThemeChange() {
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
  }
};

TEST_F(ThemeStateFixture, WithoutTheLibraryNothingIsBoundOrOpen) {
  tesra::ThemeChanged();
  // An ASSERT, since the nexus is dereferenced below: it has to exist even with no library bound.
  ASSERT_NE(tesra::ThemeNexus(), nullptr);
  EXPECT_EQ(tesra::ThemeLibrary(), nullptr);
  EXPECT_FALSE(tesra::ThemesEnabled());
  EXPECT_FALSE(tesra::ThemesActive());
  EXPECT_EQ(tesra::ScrollbarThemeData(), nullptr);
  EXPECT_EQ(tesra::GlobalsThemeData(), nullptr);
  EXPECT_EQ(tesra::ThemeApi().IsAppThemed, nullptr);
  EXPECT_EQ(tesra::ThemeNexus()->ThemeWindowProc(tesra::WM_THEMECHANGED, 0, 0), 0);
  EXPECT_EQ(tesra::ThemeNexus()->ThemeWindowProc(1, 2, 3), 0);
}

TEST_F(ThemeStateFixture, ActiveThemesOpenBothHandles) {
  TFakeUxtheme fake(FAKE_UXTHEME_PATH);
  UseLibrary(FAKE_UXTHEME_PATH);
  EXPECT_NE(tesra::ThemeLibrary(), nullptr);
  EXPECT_TRUE(tesra::ThemesEnabled());
  EXPECT_NE(tesra::ScrollbarThemeData(), nullptr);
  EXPECT_NE(tesra::GlobalsThemeData(), nullptr);
  // One open for the scrollbar data and one for the globals data; as many handles are still open,
  // so neither was closed on the way.
  EXPECT_EQ(fake.State().OpenThemeDataCalls, 2);
  EXPECT_EQ(fake.State().OpenHandles, 2);
  EXPECT_NE(tesra::ThemeApi().EnableTheming, nullptr);
  EXPECT_NE(tesra::ThemeApi().SetWindowTheme, nullptr);
}

TEST_F(ThemeStateFixture, AThemeChangeEventClosesAndReopensTheHandles) {
  TFakeUxtheme fake(FAKE_UXTHEME_PATH);
  UseLibrary(FAKE_UXTHEME_PATH);
  SendThemeChange();
  EXPECT_EQ(fake.State().CloseThemeDataCalls, 2);
  // The count runs on from UseLibrary: 2 opens there and 2 after the event make 4, and with 2
  // closes 2 handles stay open.
  EXPECT_EQ(fake.State().OpenThemeDataCalls, 4);
  EXPECT_EQ(fake.State().OpenHandles, 2);
  EXPECT_TRUE(tesra::ThemesEnabled());

  // Themes switched off: the next change closes both and opens none.
  fake.State().ThemeActive = 0;
  SendThemeChange();
  EXPECT_EQ(fake.State().OpenHandles, 0); // closed although themes went off
  EXPECT_FALSE(tesra::ThemesEnabled());
  EXPECT_EQ(tesra::ScrollbarThemeData(), nullptr);
  EXPECT_EQ(tesra::GlobalsThemeData(), nullptr);
  fake.State().ThemeActive = 1;
  SendThemeChange();
  EXPECT_TRUE(tesra::ThemesEnabled());
  EXPECT_NE(tesra::ScrollbarThemeData(), nullptr);
}

TEST_F(ThemeStateFixture, AFailedOpenLeavesTheHandleEmpty) {
  TFakeUxtheme fake(FAKE_UXTHEME_PATH);
  // Set before UseLibrary, because that call already tries to open the handles.
  fake.State().OpenSucceeds = false;
  UseLibrary(FAKE_UXTHEME_PATH);
  EXPECT_TRUE(tesra::ThemesEnabled());
  EXPECT_EQ(tesra::ScrollbarThemeData(), nullptr);
  EXPECT_EQ(tesra::GlobalsThemeData(), nullptr);
  SendThemeChange();
  // Both handles are null here, so the change has nothing to close and must not pass a null handle
  // to the library.
  EXPECT_EQ(fake.State().CloseThemeDataCalls, 0);
}

TEST_F(ThemeStateFixture, AnUnthemedApplicationNeverAsksWhetherThemesAreActive) {
  TFakeUxtheme fake(FAKE_UXTHEME_PATH);
  fake.State().AppThemed = 0;
  UseLibrary(FAKE_UXTHEME_PATH);
  SendThemeChange();
  // Shows that the library was bound and asked; without it the zero counts below would also hold
  // if nothing had been loaded.
  EXPECT_GT(fake.State().IsAppThemedCalls, 0);
  EXPECT_EQ(fake.State().IsThemeActiveCalls, 0);
  EXPECT_FALSE(tesra::ThemesEnabled());
  EXPECT_EQ(fake.State().OpenThemeDataCalls, 0);
}

TEST_F(ThemeStateFixture, ALibraryLackingARequiredEntryPointIsUnbound) {
  TFakeUxtheme fake(FAKE_UXTHEME_PARTIAL_PATH);
  UseLibrary(FAKE_UXTHEME_PARTIAL_PATH);
  EXPECT_EQ(tesra::ThemeLibrary(), nullptr);
  EXPECT_FALSE(tesra::ThemesEnabled());
  // The entry points are emptied along with the library handle, so no half-filled table is left to
  // call through.
  EXPECT_EQ(tesra::ThemeApi().OpenThemeData, nullptr);
  EXPECT_EQ(tesra::ScrollbarThemeData(), nullptr);
  EXPECT_EQ(fake.State().OpenThemeDataCalls, 0);
}

TEST_F(ThemeStateFixture, BindingTwiceKeepsTheLibrary) {
  TFakeUxtheme fake(FAKE_UXTHEME_PATH);
  UseLibrary(FAKE_UXTHEME_PATH);
  void* library = tesra::ThemeLibrary();
  // Already bound by UseLibrary, so a second bind reports success and keeps the same handle.
  EXPECT_TRUE(tesra::BindThemeApi());
  EXPECT_EQ(tesra::ThemeLibrary(), library);
}

} // namespace
} // namespace platform
