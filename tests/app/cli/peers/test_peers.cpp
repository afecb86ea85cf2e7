#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "../../core/BenchTestSupport.h"
#include "app/cli/peers/Peer.h"
#include "app/cli/peers/PeerTable.h"

namespace tesrabench {
namespace {

using testing::GrowingCounter;

int Channel(tesra::TColor32 C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); }

// Each channel within Tolerance of the expected one: the peers round their
// own way (see the notes of the table).
::testing::AssertionResult Near(tesra::TColor32 Actual, tesra::TColor32 Expected, int Tolerance) {
  for (int shift : {0, 8, 16, 24})
    if (std::abs(Channel(Actual, shift) - Channel(Expected, shift)) > Tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << Actual << " is not near 0x" << Expected;
  return ::testing::AssertionSuccess();
}

TEST(Premultiply, RoundsEachChannelToNearest) {
  const struct {
    tesra::TColor32 Straight, Premultiplied;
  } cases[] = {{0x7FFF7F00, 0x7F7F3F00}, {0xFF123456, 0xFF123456}, {0x00FFFFFF, 0x00000000}, {0x80FF0101, 0x80800101}};
  for (const auto& c : cases) EXPECT_EQ(Premultiply(c.Straight), c.Premultiplied) << std::hex << c.Straight;
}

// Every test the default run logs, with the state of the Blend box it ran under.
std::set<std::pair<std::string, bool>> DefaultLogTests() {
  TBenchPages pages;
  TBenchRandom random;
  TBenchHarness harness(pages.Controls(), GrowingCounter(), random);
  pages.Input("Count1").SetValue(10);
  pages.Input("Count2").SetValue(2);
  pages.Input("Count3").SetValue(1);
  pages.Input("SrcSize").SetValue(8);
  pages.Input("DstSize").SetValue(8);
  pages.Input("eMiscCount").SetValue(1);
  pages.Input("eMiscSize").SetValue(8);
  std::set<std::pair<std::string, bool>> tests;
  harness.OnResult = [&](const TBenchResult& Result) { tests.insert({Result.Name, pages.Check("Blend").Checked()}); };
  harness.FormCreate();
  harness.bAllPixelClick(&pages.Command("Button1"));
  harness.bAllLinesClick(&pages.Command("Button2"));
  harness.bAllTransferClick(&pages.Command("Button3"));
  harness.bMiscClick(&pages.Command("Button4"));
  harness.bMiscClick(&pages.Command("Button5"));
  return tests;
}

TEST(PeerTable, HasARowForEveryTestOfTheDefaultLog) {
  const auto tests = DefaultLogTests();
  // 7 pixel, 10 line, 2 x 4 transfer tests and two flips.
  EXPECT_EQ(tests.size(), 27u);
  for (const auto& [name, blend] : tests) {
    const TPeerEquivalence* row = FindEquivalence(name, blend);
    ASSERT_NE(row, nullptr) << name << (blend ? " (blend)" : "");
    int peers = 0;
    for (int column = 0; column < PeerColumns; ++column) {
      EXPECT_GT(std::string(row->Work[column]).size(), 0u) << name << " / " << PeerColumnNames[column];
      peers += HasPeerWork(*row, column);
    }
    EXPECT_GE(peers, 2) << name;
    EXPECT_GT(std::string(row->Differs).size(), 0u) << name;
  }
  const std::string text = PeerTableText();
  const std::string markdown = PeerTableMarkdown();
  for (const TPeerEquivalence& row : PeerEquivalences()) {
    EXPECT_NE(text.find(row.Test), std::string::npos) << row.Test;
    EXPECT_NE(markdown.find(std::string("| ") + row.Test), std::string::npos) << row.Test;
  }
}

TEST(PeerTable, TheBlendBoxChoosesTheTransferRow) {
  EXPECT_FALSE(FindEquivalence("StretchTransfer (Linear)", false)->Over);
  EXPECT_TRUE(FindEquivalence("StretchTransfer (Linear)", true)->Over);
  EXPECT_EQ(FindEquivalence("StretchTransfer (Spline)", true)->Filter, tesra::sfSpline);
  EXPECT_EQ(FindEquivalence("LineToS", false)->Color, 0xFFFFFFFFu);
  EXPECT_EQ(FindEquivalence("No such test", false), nullptr);
}

// A source whose left half is opaque red and right half opaque blue, or,
// for the flips, whose every pixel tells its coordinates.
std::unique_ptr<tesra::TBitmap32> Source(int Side, bool Coordinates) {
  auto bitmap = std::make_unique<tesra::TBitmap32>();
  bitmap->SetSize(Side, Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
      bitmap->SetPixel(x, y,
                       Coordinates ? 0xFF000000u | static_cast<tesra::TColor32>(x << 16 | y << 8)
                                   : (x < Side / 2 ? 0xFFFF0000u : 0xFF0000FFu));
  return bitmap;
}

// Runs Row's work once on small surfaces and checks the pixels that it
// must have changed, and one it must have left alone.
void CheckPeerWork(TPeer& Peer, const TPeerEquivalence& Row) {
  SCOPED_TRACE(std::string(Peer.Name()) + ": " + Row.Test + (Row.Blend == 1 ? " (blend)" : ""));
  TPeerTask task = TaskOf(Row);
  task.Count = 1;
  task.Size = 16;
  task.DstSize = 32;
  task.Length = 5;
  std::unique_ptr<tesra::TBitmap32> source;
  if (task.Shape == psStretch || task.Shape == psFlip) source = Source(task.Size, task.Shape == psFlip);
  Peer.Prepare(task, source.get());
  TChronograph timer;
  Peer.Time(task, timer);
  const tesra::TColor32 color = Premultiply(Row.Color);
  switch (task.Shape) {
  case psPixel:
    if (task.Antialias) {
      // The square at (5.4, 5.6) covers part of four pixels.
      for (auto [x, y] : {std::pair{5, 5}, {6, 5}, {5, 6}, {6, 6}})
        EXPECT_GT(Peer.Pixel(x, y) >> 24, 0u) << x << "," << y;
      EXPECT_LT(Peer.Pixel(5, 5) >> 24, color >> 24);
    } else {
      EXPECT_TRUE(Near(Peer.Pixel(5, 5), color, 1));
    }
    EXPECT_EQ(Peer.Pixel(4, 4), 0u);
    EXPECT_EQ(Peer.Pixel(7, 7), 0u);
    break;
  case psLine:
    // Line 0 of the fan runs from the centre (8, 8) along the X axis.
    if (task.Antialias)
      EXPECT_GT(Peer.Pixel(10, 8) >> 24, 0u);
    else
      EXPECT_TRUE(Near(Peer.Pixel(10, 8), color, 1));
    EXPECT_EQ(Peer.Pixel(10, 12), 0u);
    EXPECT_EQ(Peer.Pixel(3, 8), 0u);
    break;
  case psStretch:
    EXPECT_TRUE(Near(Peer.Pixel(2, 2), 0xFFFF0000, 8));
    EXPECT_TRUE(Near(Peer.Pixel(29, 29), 0xFF0000FF, 8));
    break;
  case psFlip: {
    // Pixel (3, Y) afterwards and the source pixel it must hold: the
    // sources are opaque, so premultiplying keeps them.
    const bool copy = std::string(Peer.Name()) == "memcpy";
    for (int y : {0, 7, 15}) {
      const int fromX = !copy && task.Horizontal ? 12 : 3;
      const int fromY = !copy && !task.Horizontal ? 15 - y : y;
      EXPECT_EQ(Peer.Pixel(3, y), source->GetPixel(fromX, fromY)) << y;
    }
    break;
  }
  }
}

TEST(Peers, EachChangesThePixelsItShould) {
  const auto peers = MakePeers();
  ASSERT_EQ(peers.size(), static_cast<std::size_t>(PeerColumns));
  for (const TPeerEquivalence& row : PeerEquivalences())
    for (int column = 0; column < PeerColumns; ++column) {
      EXPECT_EQ(std::string(peers[static_cast<std::size_t>(column)]->Name()), PeerColumnNames[column]);
      if (HasPeerWork(row, column)) CheckPeerWork(*peers[static_cast<std::size_t>(column)], row);
    }
}

TEST(Peers, NameTheirVersions) {
  for (const auto& peer : MakePeers()) {
    const std::string version = peer->Version();
    EXPECT_FALSE(version.empty()) << peer->Name();
  }
}

} // namespace
} // namespace tesrabench
