// The tab strip's tests run inside one application object that main owns,
// so it is destroyed, with the font library it started, before the program
// exits and while the test framework still exists.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests for CTest runs without the test environment: no
  // display is needed for that either.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
