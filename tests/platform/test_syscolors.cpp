// System colours: read from the application's palette through one table, a
// negative TColor resolved through them, and the fixed scheme for colours
// the palette has no role for.
#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "tests/platform/FixedPalette.h"

namespace platform {
namespace {

using testsupport::FixedRoleColor;

TEST(SysColors, ComeFromThePaletteRoles) {
  testsupport::TPinnedPalette palette;
  struct Case {
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
  };
  // Some pairs are easy to mistake: the window colour is the Base role, the frame and the dark 3D
  // shadow share Shadow, grey text comes from the Disabled group and the inactive caption from the
  // Inactive one.
  const Case cases[] = {
      {COLOR_WINDOW, QPalette::Active, QPalette::Base},
      {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
      {COLOR_WINDOWFRAME, QPalette::Active, QPalette::Shadow},
      {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
      {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
      {COLOR_BTNFACE, QPalette::Active, QPalette::Button},
      {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
      {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
      {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
      {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
      {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
      {COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
      {COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText},
      {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
      {COLOR_INACTIVECAPTION, QPalette::Inactive, QPalette::Highlight},
  };
  for (const Case& c : cases) {
    // Each colour is read twice, by its index and through the TColor made from that index, and
    // both must give the palette's value.
    EXPECT_EQ(GetSysColor(c.Index), FixedRoleColor(c.Group, c.Role)) << c.Index;
    EXPECT_EQ(ColorToRGB(SysColor(c.Index)), FixedRoleColor(c.Group, c.Role)) << c.Index;
  }
}

// The last check uses 0xFF00FF0F: its low byte 0x0F is 15, the index of COLOR_BTNFACE, and the
// 0xFF in the second byte must not matter.
TEST(SysColors, WithoutARoleOrOutOfRange) {
  testsupport::TPinnedPalette palette;
  // These two indexes are in range but have no palette role, so they keep the fixed scheme even
  // with a palette set.
  EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), DefaultSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(GetSysColor(COLOR_GRADIENTACTIVECAPTION), DefaultSysColor(COLOR_GRADIENTACTIVECAPTION));
  // Valid indexes run from 0 to SysColorCount - 1; the first value on either side gives 0.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(SysColorCount), 0u);
  // Only the low byte of a negative colour names the system colour.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF00FF0Fu)), GetSysColor(COLOR_BTNFACE));
}

TEST(SysColors, FollowAPaletteChange) {
  testsupport::TPinnedPalette pinned;
  QPalette palette = QApplication::palette();
  // The colour must be looked up at the time of the call, as a value kept from before setPalette
  // would fail. Red 1, green 2 and blue 3 become 0x00030201.
  palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
  QApplication::setPalette(palette);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x00030201u);
}

TEST(SysColors, PlainColoursLoseTheirTopByte) {
  EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456u);
  // clNone is not resolved as a system colour; it is cut to its low 24 bits, which are all set.
  EXPECT_EQ(ColorToRGB(clNone), 0x00FFFFFFu);
  EXPECT_EQ(ColorToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(QColorToColor(QColor(0x11, 0x22, 0x33)), 0x00332211);
}

} // namespace
} // namespace platform

#include <QStyle>

#include "platform/SystemMetrics.h"

namespace platform {
namespace {

// The scroll bar size follows the running style and is the same for both directions. Edge and
// border are fixed numbers, and an unknown index gives 0.
TEST(SystemMetrics, ScrollArrowFromTheStyleTheRestClassic) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
  EXPECT_EQ(GetSystemMetrics(9999), 0);
}

} // namespace
} // namespace platform
