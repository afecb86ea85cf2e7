/*
 * Drives TProgress with a string stream as its terminal and a clock set by hand, so the status
 * line, its estimate and the escape codes written can be compared exactly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/Progress.h"

namespace tesrabench {
namespace {

TEST(ProgressTest, LineNamesTheTestTimeAndEstimate) {
  double now = 100;
  std::ostringstream terminal;
  // The clock reads now by reference, so assigning to it moves time on. Four tests of two runs
  // make eight runs in all.
  TProgress progress(terminal, true, 4, 2, [&] { return now; });
  EXPECT_EQ(progress.Line(), "test 1 of 4, 0:00 elapsed");
  now = 110;
  progress.RunDone("LineAS", 1);
  // An eighth done in 10 s: 70 s left.
  EXPECT_EQ(progress.Line(), "test 1 of 4: LineAS, run 1 of 2, 0:10 elapsed, about 1:10 left");
  now = 120;
  progress.RunDone("LineAS", 2);
  progress.TestDone();
  // Two of eight runs took 20 s, so the six left need about 60 s.
  EXPECT_EQ(progress.Line(), "test 2 of 4, 0:20 elapsed, about 1:00 left");
  // Each drawing replaces the line before it; clearing leaves the line empty.
  EXPECT_EQ(terminal.str(), "\r\033[Ktest 1 of 4: LineAS, run 1 of 2, 0:10 elapsed, about 1:10 left"
                            "\r\033[Ktest 1 of 4: LineAS, run 2 of 2, 0:20 elapsed, about 1:00 left"
                            "\r\033[Ktest 2 of 4, 0:20 elapsed, about 1:00 left");
  progress.Clear();
  EXPECT_EQ(terminal.str().substr(terminal.str().size() - 4), "\r\033[K");
}

TEST(ProgressTest, DisabledWritesNothing) {
  std::ostringstream terminal;
  {
    // The inner block destroys the object before the check, so output from its destructor would be
    // caught too.
    TProgress progress(terminal, false, 3, 1, [] { return 0.0; });
    progress.RunDone("FlipHorz", 1);
    progress.TestDone();
    progress.Redraw();
  }
  EXPECT_EQ(terminal.str(), "");
  // A string stream is never the process's terminal.
  EXPECT_FALSE(IsTerminal(terminal));
}

TEST(ProgressTest, DurationText) {
  EXPECT_EQ(DurationText(0), "0:00");
  EXPECT_EQ(DurationText(65.4), "1:05");
  // 3723 is 3600 + 2 x 60 + 3; the hours appear only once there are some.
  EXPECT_EQ(DurationText(3723), "1:02:03");
  EXPECT_EQ(DurationText(-3), "0:00");
}

} // namespace
} // namespace tesrabench
