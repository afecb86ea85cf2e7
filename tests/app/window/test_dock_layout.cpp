#include <gtest/gtest.h>

#include "app/window/DockLayout.h"

namespace tesrabench {
namespace {

// The window's own panels at its design size and wider, taller, narrower.
TEST(DockLayout, TheWindowsPanels) {
  struct Case {
    int Width, Height;
    QRect Panel1, Panel2, Panel4, Panel3;
  };
  const Case cases[] = {
      {461, 367, {0, 0, 461, 2}, {0, 2, 237, 365}, {237, 2, 2, 365}, {239, 2, 222, 365}},
      {800, 600, {0, 0, 800, 2}, {0, 2, 237, 598}, {237, 2, 2, 598}, {239, 2, 561, 598}},
      {300, 100, {0, 0, 300, 2}, {0, 2, 237, 98}, {237, 2, 2, 98}, {239, 2, 61, 98}},
      {200, 1, {0, 0, 200, 1}, {0, 1, 200, 0}, {200, 1, 0, 0}, {200, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // Given out of order: left panels dock by their left edge, not by their place in the list.
    const std::vector<TDockItem> items = {{alClient, {239, 2, 222, 365}},
                                          {alLeft, {237, 2, 2, 365}},
                                          {alLeft, {0, 2, 237, 365}},
                                          {alTop, {0, 0, 461, 2}}};
    const std::vector<QRect> r = DockLayout(QRect(0, 0, c.Width, c.Height), items);
    EXPECT_EQ(r[3], c.Panel1) << c.Width << "x" << c.Height;
    EXPECT_EQ(r[2], c.Panel2) << c.Width << "x" << c.Height;
    EXPECT_EQ(r[1], c.Panel4) << c.Width << "x" << c.Height;
    EXPECT_EQ(r[0], c.Panel3) << c.Width << "x" << c.Height;
  }
}

// Right-docked buttons stack from the right edge, the rightmost first,
// inside a border of one pixel.
TEST(DockLayout, RightAlignedButtonsStackFromTheRightEdge) {
  const std::vector<TDockItem> items = {
      {alRight, {67, 1, 52, 21}}, {alRight, {119, 1, 52, 21}}, {alRight, {171, 1, 50, 21}}};
  for (int width : {222, 400}) {
    const std::vector<QRect> r = DockLayout(QRect(1, 1, width - 2, 21), items);
    EXPECT_EQ(r[2], QRect(width - 51, 1, 50, 21));
    EXPECT_EQ(r[1], QRect(width - 103, 1, 52, 21));
    EXPECT_EQ(r[0], QRect(width - 155, 1, 52, 21));
  }
}

TEST(DockLayout, BottomControlsAndUndockedOnes) {
  const std::vector<TDockItem> items = {
      {alBottom, {0, 90, 10, 10}}, {alNone, {5, 5, 3, 3}}, {alBottom, {0, 70, 10, 20}}, {alClient, {0, 0, 1, 1}}};
  const std::vector<QRect> r = DockLayout(QRect(0, 0, 50, 100), items);
  EXPECT_EQ(r[0], QRect(0, 90, 50, 10));
  EXPECT_EQ(r[1], QRect(5, 5, 3, 3));
  EXPECT_EQ(r[2], QRect(0, 70, 50, 20));
  EXPECT_EQ(r[3], QRect(0, 0, 50, 70));
}

TEST(DockLayout, AlignNames) {
  EXPECT_EQ(AlignFromName("alTop"), alTop);
  EXPECT_EQ(AlignFromName("alClient"), alClient);
  EXPECT_EQ(AlignFromName("alright"), alNone);
  EXPECT_EQ(AlignFromName(""), alNone);
}

// 32 dialog units: eight times the average of the 52 letters, whose
// double is rounded up at a half ((W / 26 + 1) / 2).
TEST(DefaultTabStop, EightDialogAverageWidths) {
  const int cases[][2] = {{313, 48}, {312, 48}, {286, 48}, {285, 40}, {260, 40}, {52, 8}, {25, 0}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(DefaultTabStop(c[0]), c[1]) << c[0];
}

} // namespace
} // namespace tesrabench
