/*
 * Holds the table of equivalent peer work to the harness, the peers and the README. A tiny default
 * run yields pairs of test name and Blend state, and each pair must find a filled-in row. The rows
 * are then walked the other way: each must appear in the text and Markdown tables, with the calls
 * its peers list. Premultiply's rounding and the peers' version strings are checked separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../../core/BenchTestSupport.h"
#include "app/cli/peers/Peer.h"
#include "app/cli/peers/PeerTable.h"

namespace tesrabench {
namespace {

using testing::GrowingCounter;

TEST(Premultiply, RoundsEachChannelToNearest) {
  // The last case tells rounding from truncation: 1 * 128 / 255 is about 0.502, which rounds to 1
  // but truncates to 0. In the first, green gives 127 * 127 / 255 = 63.25, so 0x3F.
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
  // Must be set before the clicks below, which deliver the results. Blend is read as each result
  // arrives, so one name run in both states makes two entries, while a repeat in the same state
  // collapses into one.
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
    // Ends the test on a missing row, since the checks below dereference it.
    ASSERT_NE(row, nullptr) << name << (blend ? " (blend)" : "");
    int peers = 0;
    for (int column = 0; column < PeerColumns; ++column) {
      EXPECT_GT(std::string(row->Work[column]).size(), 0u) << name << " / " << PeerColumnNames[column];
      peers += HasPeerWork(*row, column);
    }
    EXPECT_GE(peers, 2) << name;
    EXPECT_GT(std::string(row->Differs).size(), 0u) << name;
  }
  // Every call of every peer is listed with the work it does.
  const auto peers = MakePeers();
  const std::string text = PeerTableText();
  const std::string markdown = PeerTableMarkdown();
  for (const TPeerEquivalence& row : PeerEquivalences()) {
    EXPECT_NE(text.find(row.Test), std::string::npos) << row.Test;
    EXPECT_NE(markdown.find(std::string("| ") + row.Test), std::string::npos) << row.Test;
    for (int column = 0; column < PeerColumns; ++column) {
      if (!HasPeerWork(row, column)) continue;
      EXPECT_NE(markdown.find(PixelMatchText(row.Match[column])), std::string::npos) << row.Test;
      // The task comes from the row alone, without a run. MakePeers must keep the order of the
      // table's columns, as one index serves both.
      for (const std::string& call : peers[static_cast<std::size_t>(column)]->Calls(TaskOf(row)))
        EXPECT_NE(text.find(call), std::string::npos) << row.Test << ": " << call;
    }
  }
}

TEST(PeerTable, TheReadmeCarriesTheTable) {
  std::ifstream in(TESRA_README, std::ios::binary);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(readme.empty()) << TESRA_README;
  // The whole table must occur as one unbroken piece, so a changed space or line end fails too;
  // hence the binary read.
  EXPECT_NE(readme.find(PeerTableMarkdown()), std::string::npos) << "README.md should carry:\n" << PeerTableMarkdown();
}

TEST(PeerTable, TheBlendBoxChoosesTheTransferRow) {
  EXPECT_FALSE(FindEquivalence("StretchTransfer (Linear)", false)->Over);
  EXPECT_TRUE(FindEquivalence("StretchTransfer (Linear)", true)->Over);
  EXPECT_EQ(FindEquivalence("StretchTransfer (Spline)", true)->Filter, tesra::sfSpline);
  EXPECT_EQ(FindEquivalence("LineToS", false)->Color, 0xFFFFFFFFu);
  EXPECT_EQ(FindEquivalence("No such test", false), nullptr);
}

TEST(Peers, NameTheirVersions) {
  for (const auto& peer : MakePeers()) {
    const std::string version = peer->Version();
    EXPECT_FALSE(version.empty()) << peer->Name();
  }
}

} // namespace
} // namespace tesrabench
