// The main of the test programs that need a Qt application (fonts, the
// palette behind the system colours, application events). It runs on Qt's
// offscreen platform unless the environment chose another.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
