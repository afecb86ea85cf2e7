// The platform layer in a program with a QCoreApplication only, as the
// command-line benchmark runs: no palette, no clipboard, no beep, and
// nothing of that may crash.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/Beep.h"
#include "platform/Graphics.h"
#include "platform/SystemMetrics.h"

namespace platform {
namespace {

TEST(CoreApplication, SystemColoursComeFromTheFixedScheme) {
  for (int i = 0; i < SysColorCount; ++i) EXPECT_EQ(GetSysColor(i), DefaultSysColor(i)) << i;
  EXPECT_EQ(ColorToRGB(clBtnFace), DefaultSysColor(COLOR_BTNFACE));
}

TEST(CoreApplication, TheClipboardIsUnavailable) {
  EXPECT_TRUE(Clipboard().Image().isNull());
  TBitmap bitmap;
  EXPECT_THROW(Clipboard().Assign(&bitmap), tesra::Exception);
}

TEST(CoreApplication, BeepAndMetricsFallBack) {
  Beep();
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
}

} // namespace
} // namespace platform

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
