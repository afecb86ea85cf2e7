// The tool buttons as a form sets them up: every property by name, the
// glyph read from a resource path keeping its 8-bit palette.
#include <gtest/gtest.h>

#include "controls/XButtons.h"
#include "ui_test_xbuttons_form.h"

namespace {

using namespace controls;

TEST(XButtonForm, PropertiesAndGlyphComeFromTheForm) {
  QWidget form;
  Ui::XButtonsForm ui;
  ui.setupUi(&form);
  TXToolBtn* save = ui.Save;
  EXPECT_EQ(save->Caption(), "Save");
  EXPECT_EQ(save->Spacing(), 3);
  EXPECT_EQ(save->Color(), platform::clWhite);
  EXPECT_EQ(save->DisplayMode(), dmBoth);
  EXPECT_EQ(save->Rounding(), 3);
  EXPECT_EQ(save->EdgeDistance(), 1);
  EXPECT_EQ(save->geometry(), QRect(119, 1, 52, 21));
  EXPECT_EQ(save->Glyph().Width(), 16);
  EXPECT_EQ(save->Glyph().Height(), 16);
  EXPECT_EQ(int(save->Glyph().PixelFormat()), int(platform::pf8bit));
  EXPECT_EQ(save->GlyphPalette().size(), 6);
  EXPECT_EQ(save->GlyphMask().Width(), 0) << "an empty mask path is no mask";
  EXPECT_EQ(save->ButtonGlyph().TransparentColor(), 0xFF00FF);
  // The form's width already holds the arrow zone: it is not added again.
  EXPECT_EQ(ui.Combo->width(), 60);
  EXPECT_TRUE(ui.Combo->DropdownActive());
  EXPECT_EQ(ui.Combo->DisplayMode(), dmTextOnly);
  form.show();
  EXPECT_EQ(ui.Combo->width(), 60);
}

} // namespace
