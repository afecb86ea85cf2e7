// The native look with visual styles in effect, through the stand-in
// styles library: two themed parts and nothing else, the classic look when
// the theme has no spin class, and bkCenter's own look either way.
#include <gtest/gtest.h>

#include "controls/DragSpins.h"
#include "controls/WinXPThemes.h"
#include "platform/Library.h"
#include "test_dragspins_support.h"
#include "tests/controls/FakeUxtheme.h"

using namespace controls;

namespace {

// Theme loading is state shared by the whole program, so each test loads the fake library afresh
// and TearDown unloads it again. The redirect must come before LoadThemeLibrary, or the load would
// not find the fake under that name.
struct DragSpinButtonThemed : testing::Test {
  TFakeUxtheme Fake{FAKE_UXTHEME_PATH};
  void SetUp() override {
    platform::SetLibraryLocation("uxtheme.dll", FAKE_UXTHEME_PATH);
    ASSERT_TRUE(LoadThemeLibrary());
    ASSERT_TRUE(AppThemesActive());
  }
  void TearDown() override {
    UnloadThemeLibrary();
    platform::SetLibraryLocation("uxtheme.dll", "");
  }
};

// The face after painting over a bitmap filled with a marker colour.
QImage Paint(TDragSpinButton& B) {
  constexpr QRgb Marker = 0xFF123456;
  B.FaceBitmap().SetWidth(B.width());
  B.FaceBitmap().SetHeight(B.height());
  B.FaceBitmap().Image().fill(Marker);
  B.PaintFace(*B.FaceBitmap().Canvas());
  B.FaceBitmap().Canvas()->Release();
  // QImage equality takes the pixel format into account, so every result is brought to one format
  // before the tests compare them.
  return B.FaceBitmap().Image().convertToFormat(QImage::Format_RGB32);
}

// True when painting left no visible trace; the mask drops the alpha byte, which says nothing
// about the colour.
bool AllMarker(const QImage& Image) {
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if ((Image.pixel(X, Y) & 0xFFFFFF) != 0x123456) return false;
  return true;
}

TEST_F(DragSpinButtonThemed, NativeDrawsTwoThemedPartsAndNothingElse) {
  TDragSpinButton B;
  B.resize(16, 21);
  // A copy of the counters, so that the checks below count just the calls made by this one paint.
  const FakeUxthemeState Before = Fake.State();
  EXPECT_TRUE(AllMarker(Paint(B)));
  EXPECT_EQ(Fake.State().OpenThemeDataCalls - Before.OpenThemeDataCalls, 1);
  EXPECT_EQ(Fake.State().DrawThemeBackgroundCalls - Before.DrawThemeBackgroundCalls, 2);
  EXPECT_EQ(Fake.State().OpenHandles, Before.OpenHandles) << "every handle opened is closed";
}

TEST_F(DragSpinButtonThemed, OtherKindsAndAMissingSpinClassPaintClassic) {
  // Native gets no SetKind call below: it relies on the kind a new button starts with.
  TDragSpinButton Native, UpDown, Center;
  for (TDragSpinButton* B : {&Native, &UpDown, &Center}) B->resize(16, 21);
  UpDown.SetKind(bkUpDown);
  Center.SetKind(bkCenter);
  const int Draws = Fake.State().DrawThemeBackgroundCalls;
  const QImage CenterThemed = Paint(Center);
  // Also the reference for the classic look that Native has to fall back to below.
  const QImage UpDownThemed = Paint(UpDown);
  EXPECT_FALSE(AllMarker(CenterThemed));
  EXPECT_EQ(Fake.State().DrawThemeBackgroundCalls, Draws) << "only the native kind uses the theme";

  Fake.State().OpenSucceeds = false;
  EXPECT_EQ(Paint(Native), UpDownThemed) << "no spin class in the theme: the up-down look";

  // TearDown unloads once more, so UnloadThemeLibrary has to put up with a second call.
  UnloadThemeLibrary();
  EXPECT_EQ(Paint(Center), CenterThemed) << "bkCenter looks the same without styles";
  EXPECT_EQ(Paint(Native), UpDownThemed);
}

} // namespace
