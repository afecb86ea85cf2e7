// One-pixel lines: the pixels of the integer line walk, the end point left
// out, the same whichever way the line is drawn; the canvas sets exactly
// those pixels and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/Graphics.h"

namespace platform {
namespace {

// Floor of A / B for B > 0.
long long FloorDiv(long long A, long long B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

// The line from its definition: one pixel per step of the longer axis, the
// other coordinate the exact one rounded to nearest with a tie going to the
// larger coordinate, i.e. floor(exact + 1/2).
std::vector<TPoint> ExpectedLine(TPoint A, TPoint B) {
  std::vector<TPoint> pixels;
  const long long dx = B.X - A.X, dy = B.Y - A.Y;
  const long long n = std::max(std::llabs(dx), std::llabs(dy));
  for (long long i = 0; i < n; ++i) {
    // exact = A + i * d / n; floor(exact + 1/2) = floor((2 i d + n) / 2n)
    const int x = static_cast<int>(A.X + FloorDiv(2 * i * dx + n, 2 * n));
    const int y = static_cast<int>(A.Y + FloorDiv(2 * i * dy + n, 2 * n));
    pixels.push_back({x, y});
  }
  return pixels;
}

TEST(LinePixels, EveryLineInABoxMatchesTheRoundedExactLine) {
  std::vector<TPoint> pixels;
  for (int x1 = -6; x1 <= 6; ++x1)
    for (int y1 = -6; y1 <= 6; ++y1)
      for (int x2 = -6; x2 <= 6; ++x2)
        for (int y2 = -6; y2 <= 6; ++y2) {
          LinePixels({x1, y1}, {x2, y2}, pixels);
          ASSERT_EQ(pixels, ExpectedLine({x1, y1}, {x2, y2})) << x1 << "," << y1 << " to " << x2 << "," << y2;
        }
}

TEST(LinePixels, LongLinesMatchToo) {
  const std::pair<TPoint, TPoint> lines[] = {
      {{0, 0}, {1000, 333}}, {{5, 900}, {-700, 13}}, {{-3, -3}, {7, 1001}}, {{2000, 1}, {0, 0}}, {{0, 0}, {3, 7777}},
  };
  std::vector<TPoint> pixels;
  for (const auto& [a, b] : lines) {
    LinePixels(a, b, pixels);
    EXPECT_EQ(pixels, ExpectedLine(a, b));
  }
}

TEST(LinePixels, TheSameLineEitherWayRound) {
  // Drawn from A, the line sets A but not B; drawn from B, B but not A: the
  // pixels in between are the same.
  std::vector<TPoint> forward, backward;
  for (int x = -9; x <= 9; ++x)
    for (int y = -9; y <= 9; ++y) {
      LinePixels({0, 0}, {x, y}, forward);
      LinePixels({x, y}, {0, 0}, backward);
      if (forward.empty()) continue;
      std::set<std::pair<int, int>> a, b;
      for (std::size_t i = 1; i < forward.size(); ++i) a.insert({forward[i].X, forward[i].Y});
      for (std::size_t i = 1; i < backward.size(); ++i) b.insert({backward[i].X, backward[i].Y});
      EXPECT_EQ(a, b) << x << "," << y;
    }
}

TEST(LinePixels, TiesGoToTheLargerCoordinate) {
  struct Case {
    TPoint From, To;
    std::vector<TPoint> Pixels;
  };
  const Case cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {{0, 0}, {2, -1}, {{0, 0}, {1, 0}}},
      {{0, 0}, {-1, 2}, {{0, 0}, {0, 1}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{2, 5}, {2, 5}, {}},
  };
  std::vector<TPoint> pixels;
  for (const Case& c : cases) {
    LinePixels(c.From, c.To, pixels);
    EXPECT_EQ(pixels, c.Pixels) << c.From.X << "," << c.From.Y << " to " << c.To.X << "," << c.To.Y;
  }
}

constexpr QRgb Background = 0xFF102030u;

QImage BlankImage(int W, int H) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Background);
  return image;
}

// Every pixel of Image: the pen colour where Expected holds it, else the background.
void ExpectPixels(const QImage& Image, const std::set<std::pair<int, int>>& Expected, QRgb Pen) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      ASSERT_EQ(Image.pixel(x, y), Expected.count({x, y}) ? Pen : Background) << x << "," << y;
}

TEST(CanvasLines, LineToSetsExactlyTheWalkedPixels) {
  const std::pair<TPoint, TPoint> lines[] = {
      {{1, 1}, {14, 6}}, {{14, 1}, {1, 13}}, {{7, 14}, {8, 0}}, {{0, 7}, {15, 7}}, {{15, 15}, {0, 0}}, {{3, 12}, {12, 3}},
  };
  for (const auto& [a, b] : lines) {
    QImage image = BlankImage(16, 16);
    {
      TCanvas canvas(&image);
      canvas.Pen().SetColor(0x00336699);
      canvas.MoveTo(a.X, a.Y);
      canvas.LineTo(b.X, b.Y);
      EXPECT_EQ(canvas.PenPos, b);
    }
    std::set<std::pair<int, int>> expected;
    for (const TPoint& p : ExpectedLine(a, b)) expected.insert({p.X, p.Y});
    ExpectPixels(image, expected, 0xFF996633u);
  }
}

TEST(CanvasLines, PolylinePaintsEveryPointButTheLast) {
  QImage image = BlankImage(12, 12);
  const std::vector<TPoint> points = {{1, 10}, {1, 1}, {9, 1}, {5, 7}};
  {
    TCanvas canvas(&image);
    canvas.Pen().SetColor(clWhite);
    canvas.MoveTo(3, 3);
    canvas.Polyline(points);
    EXPECT_EQ(canvas.PenPos, (TPoint{3, 3}));
  }
  std::set<std::pair<int, int>> expected;
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    for (const TPoint& p : ExpectedLine(points[i], points[i + 1])) expected.insert({p.X, p.Y});
  EXPECT_EQ(expected.count({5, 7}), 0u);
  ExpectPixels(image, expected, 0xFFFFFFFFu);
}

TEST(CanvasLines, LinesOffTheImageAreClipped) {
  QImage image = BlankImage(8, 8);
  {
    TCanvas canvas(&image);
    canvas.Pen().SetColor(clBlack);
    canvas.MoveTo(-20, -4);
    canvas.LineTo(30, 10);
  }
  std::set<std::pair<int, int>> expected;
  for (const TPoint& p : ExpectedLine({-20, -4}, {30, 10}))
    if (p.X >= 0 && p.X < 8 && p.Y >= 0 && p.Y < 8) expected.insert({p.X, p.Y});
  ASSERT_FALSE(expected.empty());
  ExpectPixels(image, expected, 0xFF000000u);
}

TEST(CanvasLines, AClearPenDrawsNothing) {
  QImage image = BlankImage(8, 8);
  {
    TCanvas canvas(&image);
    canvas.Pen().SetStyle(psClear);
    canvas.MoveTo(0, 0);
    canvas.LineTo(7, 5);
  }
  ExpectPixels(image, {}, 0);
}

} // namespace
} // namespace platform
