/*
 * Drives whole benchmark commands through RunCli and checks their status, log, JSON, plots and
 * baseline verdicts; unit tests beside them feed hand-made records to the steps such a run uses.
 * Summarize condenses records into summaries, which go to the plot data functions or to
 * CompareRuns, while JsonReport and ReadReportRecords carry records out to text and back. Measured
 * rates vary between runs, so tests on real runs check names, counts and ratios, and exact figures
 * are expected where the input is fixed. CliRunTest supplies a temporary folder, and Quick keeps
 * the runs short.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "../../support/TempFolder.h"
#include "CliTestSupport.h"
#include "app/cli/Baseline.h"
#include "app/cli/CliRunner.h"
#include "app/cli/CommandLine.h"
#include "app/cli/Comparison.h"
#include "app/cli/Plot.h"
#include "app/cli/peers/PeerTable.h"

namespace tesrabench {
namespace {

using testing::RunCli;
using testing::TerminalRun;

// A folder of the test's own, removed with the fixture.
class CliRunTest : public ::testing::Test {
protected:
  std::string PathOf(const std::string& Name) const { return Folder + "/" + Name; }
  // A file that cannot be opened reads as an empty string, so a plot that was not written fails
  // the content checks that follow.
  static std::string Read(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The temporary stream is closed at the end of this statement, so the text is on file before a
  // following RunCli opens it. An existing file is replaced, which lets a test reuse one baseline
  // path.
  void Write(const std::string& File, const std::string& Text) const { std::ofstream(File, std::ios::binary) << Text; }

  // Must stay declared before Folder: members are initialised in declaration order, and Folder
  // takes its value from Temp.
  const tesratest::TempFolder Temp;
  const std::string Folder = Temp.Path().string();
};

// Small counts, so that a whole page with its peers runs in a moment.
const std::vector<std::string> Quick = {"--pixel-count", "10", "--line-count", "4",  "--transfer-count", "1",
                                        "--src-size",    "16", "--dst-size",   "24", "--misc-count",     "1",
                                        "--misc-size",   "16"};

// Appends the small counts and sizes after the test's own arguments. A test that needs other
// counts, such as the one for peer JSON, calls RunCli without this helper.
std::vector<std::string> With(std::vector<std::string> Arguments) {
  Arguments.insert(Arguments.end(), Quick.begin(), Quick.end());
  return Arguments;
}

// A final newline adds no empty line, so "a\nb\n" gives two entries; blank lines in between are
// kept and count towards the indexes used below.
std::vector<std::string> LinesOf(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Text that does not parse gives an empty object instead of an error, so a broken report shows up
// as missing keys or a results array of size 0.
QJsonObject JsonOf(const std::string& Text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(Text)).object();
}

// Cuts at the first tab and drops the padding before it, but keeps leading spaces, because they
// mark a peer's line: "  pixman   \t12" becomes "  pixman". A line without a tab is taken whole,
// and the log's line of one space becomes an empty name.
std::string NameOf(const std::string& Line) {
  std::string name = Line.substr(0, Line.find('\t'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

TEST(ParseCommandLine, ReadsThePeerTimingAndComparisonOptions) {
  EXPECT_TRUE(ParseCommandLine({}).WarmUp);
  EXPECT_FALSE(ParseCommandLine({"--no-warm-up"}).WarmUp);
  const TCliOptions options = ParseCommandLine({"--peers", "--min-time", "0.2", "--sweep", "dst-size=32,64,128",
                                                "--plot", "p.svg", "--baseline=old.json", "--fail-above", "5"});
  EXPECT_TRUE(options.Peers);
  // Compared as long double: where that type is wider than double, a value that had passed through
  // double would not equal 0.2L.
  EXPECT_EQ(options.MinTime, 0.2L);
  ASSERT_EQ(options.Sweeps.size(), 1u);
  EXPECT_EQ(options.Sweeps[0].Control, "DstSize");
  EXPECT_EQ(options.Sweeps[0].Values, (std::vector<long double>{32, 64, 128}));
  EXPECT_EQ(options.PlotFile, "p.svg");
  EXPECT_FALSE(options.PlotRates);
  // The flag stands before the --plot it depends on, so that dependency can be judged only after
  // the whole command line has been read.
  EXPECT_TRUE(ParseCommandLine({"--plot-rates", "--plot", "r.svg"}).PlotRates);
  EXPECT_EQ(options.BaselineFile, "old.json");
  EXPECT_EQ(options.FailAbove, 5);
  // Besides bad numbers and names, this covers options that depend on others: --fail-above needs a
  // baseline and --plot-rates a plot. A second --sweep, an empty value between commas and a value
  // given to a plain switch are refused as well.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--min-time", "-1"},
                                             {"--min-time", "soon"},
                                             {"--sweep", "dst-size"},
                                             {"--sweep", "colour=1,2"},
                                             {"--sweep", "dst-size=32,,64"},
                                             {"--sweep", "dst-size=32", "--sweep", "src-size=8"},
                                             {"--plot", "p.pdf"},
                                             {"--fail-above", "5"},
                                             {"--baseline", "b.json", "--fail-above", "-2"},
                                             {"--peers=yes"},
                                             {"--plot-rates=no"},
                                             // It would draw nothing, silently.
                                             {"--peers", "--plot-rates"}})
    EXPECT_THROW(ParseCommandLine(bad), ECommandLineError) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
}

TEST_F(CliRunTest, PeersFollowEachTestAndTheWindowsLogStaysAsItWas) {
  const TerminalRun plain = RunCli(With({"--page", "transfer"}));
  const TerminalRun peers = RunCli(With({"--page", "transfer", "--peers"}));
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  ASSERT_EQ(peers.Status, 0) << peers.Err;
  const std::vector<std::string> names = {"",
                                          "*** Transfer Tests ***",
                                          "Test Cycles: 1",
                                          "Source Size: 16 x 16",
                                          "Destination Size: 24 x 24",
                                          "Blending: OFF",
                                          "StretchTransfer (Nearest)",
                                          "StretchTransfer (Linear)",
                                          "StretchTransfer (Spline)",
                                          "Canvas.StretchDraw",
                                          "Blending: ON",
                                          "StretchTransfer (Nearest)",
                                          "StretchTransfer (Linear)",
                                          "StretchTransfer (Spline)",
                                          "AlphaBlend"};
  std::vector<std::string> plainNames;
  for (const std::string& line : LinesOf(plain.Out)) plainNames.push_back(NameOf(line));
  // Below the banner, the units and the machine.
  ASSERT_GE(plainNames.size(), 3u);
  // Skips the three header lines, whose text depends on the machine; the assertion above keeps
  // begin() + 3 inside the vector. The first expected name is empty because a blank line comes
  // before the page heading.
  EXPECT_EQ(std::vector<std::string>(plainNames.begin() + 3, plainNames.end()), names);

  // Under every test's line, one per peer in the table's order, memcpy only beside flips.
  const std::vector<std::string> lines = LinesOf(peers.Out);
  EXPECT_EQ(lines[2].rfind("Machine: ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("Peers: Qt raster ", 0), 0u);
  std::vector<std::string> tests;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Peer lines are indented by two spaces, so these prefixes at column 0 pick out our own tests.
    // StretchTransfer three times and one more test, with blending off and again with it on, make
    // the 8 expected below.
    if (lines[i].rfind("StretchTransfer", 0) != 0 && lines[i].rfind("AlphaBlend", 0) != 0 &&
        lines[i].rfind("Canvas.", 0) != 0)
      continue;
    tests.push_back(NameOf(lines[i]));
    ASSERT_LT(i + 3, lines.size());
    EXPECT_EQ(NameOf(lines[i + 1]), "  Qt raster");
    EXPECT_EQ(NameOf(lines[i + 2]), "  pixman");
    EXPECT_EQ(NameOf(lines[i + 3]), "  Cairo");
    EXPECT_NE(lines[i + 1].find("\tTesra x"), std::string::npos) << lines[i + 1];
  }
  EXPECT_EQ(tests.size(), 8u);
  // The header names memcpy with the other peers even though this page has no flips. The next
  // check looks for the indented form of a result line, which must be absent.
  EXPECT_EQ(peers.Out.find("memcpy C library;") != std::string::npos, true);
  EXPECT_EQ(peers.Out.find("  memcpy "), std::string::npos);
}

// A round is five records in a fixed order: ours, Qt raster, pixman, Cairo, memcpy. Record round *
// 5 is therefore ours and round * 5 + peer a peer's, so in the second round ours is at 5 and
// memcpy at 9.
TEST_F(CliRunTest, JsonCarriesEachPeerMeasurementWithItsRatio) {
  // Enough flips that no peer's run can time as zero after its calibration.
  const TerminalRun run = RunCli({"--test", "FlipVert", "--peers", "--repeat", "2", "--format", "json", "--misc-count",
                                  "200", "--misc-size", "64"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const QJsonObject json = JsonOf(run.Out);
  EXPECT_TRUE(json["versions"].toObject()["pixman"].isString());
  EXPECT_FALSE(json["compiler"].toString().isEmpty());
  EXPECT_FALSE(json["date"].toString().isEmpty());
  const QJsonArray results = json["results"].toArray();
  // Two rounds of ours and the four peers.
  ASSERT_EQ(results.size(), 10);
  auto result = [&](int At) { return results[At].toObject(); };
  for (int round = 0; round < 2; ++round) {
    const QJsonObject ours = result(round * 5);
    EXPECT_EQ(ours["peer"].toString(), "");
    EXPECT_EQ(ours["run"].toDouble(), round + 1);
    double best = 0;
    // memcpy is the limit of a flip, not a peer to be measured against.
    for (int peer = 1; peer <= 3; ++peer) best = std::max(best, result(round * 5 + peer)["rate"].toDouble());
    // Rate and ratio were written as decimal text separately, so the recomputed quotient may
    // differ in its last digits; the tolerance is relative because the size of the ratio depends
    // on the machine.
    EXPECT_NEAR(ours["ratio_to_best_peer"].toDouble(), ours["rate"].toDouble() / best,
                1e-9 * ours["ratio_to_best_peer"].toDouble());
    EXPECT_EQ(result(round * 5 + 4)["peer"].toString(), "memcpy");
    EXPECT_TRUE(ours["calls"].toArray().isEmpty());
    // Each peer's figure is one of the calls it timed in the round, all of
    // which the json keeps; Qt has two for a flip.
    for (int peer = 1; peer <= 4; ++peer) {
      const QJsonObject record = result(round * 5 + peer);
      const QJsonArray calls = record["calls"].toArray();
      EXPECT_EQ(calls.size(), peer == 1 ? 2 : 1) << record["peer"].toString().toStdString();
      // Call and rate must match within the same entry; a record that paired one call's name with
      // another call's rate would fail here.
      EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const QJsonValue& Call) {
        return Call.toObject()["call"] == record["call"] && Call.toObject()["rate"] == record["rate"];
      })) << record["peer"].toString().toStdString();
    }
  }
}

TEST_F(CliRunTest, ASweepRunsThePageOncePerValue) {
  const TerminalRun text = RunCli(With({"--page", "lines", "--sweep", "line-length=2,5"}));
  ASSERT_EQ(text.Status, 0) << text.Err;
  // The page heading and its settings are printed again below the sweep heading, with the swept
  // value in place of the one from Quick. The line between the two headings holds a single space.
  EXPECT_NE(text.Out.find("*** Sweep: line-length = 2 ***\n \n*** Line Tests ***\nTest Cycles: 4\nLine Length: 2\n"),
            std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("*** Sweep: line-length = 5 ***"), std::string::npos);

  // Quick also passes --dst-size 24, but the swept values 8 and 32 are the ones that must take
  // effect, with one record for each in the order given.
  const TerminalRun json =
      RunCli(With({"--test", "StretchTransfer (Linear)", "--sweep", "dst-size=8,32", "--format", "json"}));
  ASSERT_EQ(json.Status, 0) << json.Err;
  const QJsonArray results = JsonOf(json.Out)["results"].toArray();
  ASSERT_EQ(results.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QJsonObject result = results[i].toObject();
    const double side = i == 0 ? 8 : 32;
    // The JSON keeps the option's spelling, dst-size, although the parsed sweep holds the
    // control's name, DstSize.
    EXPECT_EQ(result["sweep"].toObject()["input"].toString(), "dst-size");
    EXPECT_EQ(result["sweep"].toObject()["value"].toDouble(), side);
    // A transfer's natural unit: destination pixels per second.
    EXPECT_NEAR(result["pixels_per_second"].toDouble(), result["rate"].toDouble() * side * side,
                1e-9 * result["pixels_per_second"].toDouble());
  }
}

TEST_F(CliRunTest, PlotsAreValidFilesWithTheExpectedSeries) {
  const std::string svg = PathOf("peers.svg");
  const TerminalRun run = RunCli(With({"--page", "misc", "--peers", "--plot", svg}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string content = Read(svg);
  EXPECT_EQ(content.rfind("<?xml", 0), 0u);
  EXPECT_NE(content.find("<svg"), std::string::npos);
  EXPECT_NE(content.find("</svg>"), std::string::npos);
  // A run with its peers plots our rate over theirs.
  for (const char* series : {"over the best peer", "over memcpy", "level", "goal", "FlipHorz", "FlipVert"})
    EXPECT_NE(content.find(series), std::string::npos) << series;
  const std::string rates = PathOf("rates.svg");
  const TerminalRun rated = RunCli(With({"--page", "misc", "--peers", "--plot-rates", "--plot", rates}));
  ASSERT_EQ(rated.Status, 0) << rated.Err;
  for (const char* series : {"Tesra", "Qt raster", "pixman", "Cairo", "memcpy", "FlipHorz", "FlipVert"})
    EXPECT_NE(Read(rates).find(series), std::string::npos) << series;

  const std::string png = PathOf("sweep.png");
  const TerminalRun sweep = RunCli(With({"--test", "FlipHorz", "--peers", "--sweep", "misc-size=8,16", "--plot", png}));
  ASSERT_EQ(sweep.Status, 0) << sweep.Err;
  // These eight bytes are the signature that opens a PNG file. They prove the format chosen from
  // the file's extension, not what the picture shows.
  EXPECT_EQ(Read(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  const TerminalRun unwritable = RunCli(With({"--test", "FlipHorz", "--plot", PathOf("no/such/folder/p.png")}));
  // Refused before the run.
  EXPECT_EQ(unwritable.Status, 2);
  EXPECT_NE(unwritable.Err.find("--plot: cannot write the plot"), std::string::npos) << unwritable.Err;
}

// FlipVert runs at 300 against 150 for Qt raster and 30 for pixman, so its first ratio is 300 /
// 150 = 2; against memcpy it is 300 / 400 = 0.75. LineT gives 4 / 8 = 0.5 and has no memcpy
// summary, so the second series has one point. The first number of a point is the category's
// index.
TEST(PlotData, RatiosAreOursOverTheBestPeerAndOverTheLimit) {
  auto summary = [](const std::string& Label, const std::string& Peer, long double Median) {
    TSummary s;
    s.Label = Label;
    s.Peer = Peer;
    s.Median = Median;
    return s;
  };
  const TPlotData data = RatioPlotDataOf({summary("FlipVert", "", 300), summary("FlipVert", "Qt raster", 150),
                                          summary("FlipVert", "pixman", 30), summary("FlipVert", "memcpy", 400),
                                          summary("LineT", "", 4), summary("LineT", "Cairo", 8)});
  EXPECT_TRUE(data.Ratios);
  EXPECT_EQ(data.Categories, (std::vector<std::string>{"FlipVert", "LineT"}));
  ASSERT_EQ(data.Series.size(), 2u);
  // memcpy is faster than Qt here, but as a limit never the best peer.
  EXPECT_EQ(data.Series[0].Points, (std::vector<std::pair<double, double>>{{0, 2.0}, {1, 0.5}}));
  EXPECT_EQ(data.Series[1].Points, (std::vector<std::pair<double, double>>{{0, 0.75}}));
  ASSERT_EQ(data.Marks.size(), 2u);
  EXPECT_EQ(data.Marks[0].first, 1.0);
  EXPECT_EQ(data.Marks[1].first, PeerGoal);
}

// Rates are ten times the side, so both Tesra and Cairo get 80 at side 8 and 160 at side 16. In a
// sweep the series is named by test and peer, and a point's x is the swept value.
TEST(PlotData, OneSeriesPerPeerOrPerTestAndPeer) {
  std::vector<TReportRecord> records;
  for (long double side : {8.0L, 16.0L})
    for (const char* peer : {"", "Cairo"}) {
      TReportRecord record{"Misc.", "FlipHorz", 1, 1, 1, side * 10, {}};
      record.Peer = peer;
      record.SweepInput = "misc-size";
      record.SweepValue = side;
      records.push_back(record);
    }
  const TPlotData sweep = PlotDataOf(Summarize(records));
  EXPECT_TRUE(sweep.Sweep);
  ASSERT_EQ(sweep.Series.size(), 2u);
  EXPECT_EQ(sweep.Series[0].Name, "FlipHorz / Tesra");
  EXPECT_EQ(sweep.Series[1].Name, "FlipHorz / Cairo");
  EXPECT_EQ(sweep.Series[1].Points, (std::vector<std::pair<double, double>>{{8, 80}, {16, 160}}));

  // Clearing the input's name is enough to end the sweep. SweepValue still holds 8 or 16 here, yet
  // the two records merge into one summary, so the value must count only while the name is set.
  for (TReportRecord& record : records) record.SweepInput.clear();
  const TPlotData bars = PlotDataOf(Summarize(records));
  EXPECT_FALSE(bars.Sweep);
  EXPECT_EQ(bars.Categories, std::vector<std::string>{"FlipHorz"});
  ASSERT_EQ(bars.Series.size(), 2u);
  // Without a sweep both runs are one measurement: the median of 80 and 160.
  EXPECT_EQ(bars.Series[1].Points, (std::vector<std::pair<double, double>>{{0, 120}}));
}

// Writes one record and reads it back. RecordKey must survive the trip, since a record read from a
// baseline has to be matched with the same test of a new run; the rate is consistent with 7
// operations in 0.5 s.
TEST(ReadReportRecords, ReadsAReportBack) {
  TReportRecord record{"Transfer", "StretchTransfer (Linear)", 2, 7, 0.5L, 14, {{"Blend", true, 0, true}}};
  record.Peer = "Cairo";
  record.SweepInput = "dst-size";
  record.SweepValue = 32;
  TReportFacts facts{"1.5", "banner", true, true, "sse2", "cpu", 1};
  const std::vector<TReportRecord> read = ReadReportRecords(JsonReport(facts, {record}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(RecordKey(read[0]), RecordKey(record));
  EXPECT_EQ(read[0].Run, 2);
  EXPECT_EQ(read[0].Count, 7);
  EXPECT_EQ(read[0].Rate, 14);
}

TEST(ReadReportRecords, RefusesMalformedFilesAndValuesAnIntCannotHold) {
  struct Case {
    const char* Json;
    const char* Message;
  };
  // Offsets count characters from 0, so in "[1] x" the x is at 4, and an unterminated array is
  // reported at the end of the text, 13. Results are numbered from 1. 1e10 is a whole number but
  // beyond an int, and 4294967296 is 2 to the power 32, which would become 0 if it were cut to 32
  // bits.
  const Case cases[] = {
      {"", "json: illegal value at offset 0"},
      {"{\"results\": [", "json: unterminated array at offset 13"},
      {"[1] x", "json: garbage at the end of the document at offset 4"},
      {"{\"results\": 3}", "json: no \"results\" array"},
      {"{\"results\": [{\"page\": \"Misc.\"}]}", "json: a result without page, test or rate"},
      {"{\"results\": [{\"page\": \"Misc.\", \"test\": \"FlipHorz\", \"rate\": \"5\"}]}",
       "json: a result without page, test or rate"},
      {R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 5, "run": 1e10}]})",
       "json: result 1 (FlipHorz): \"run\" 10000000000 is not a whole number from -2147483648 to 2147483647"},
      {R"({"results": [{"page": "Misc.", "test": "FlipVert", "rate": 5}, {"page": "Misc.", "test": "FlipHorz", "rate": 5, "count": 4294967296}]})",
       "json: result 2 (FlipHorz): \"count\" 4294967296 is not a whole number from -2147483648 to 2147483647"},
      {R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 5, "count": 2.5}]})",
       "json: result 1 (FlipHorz): \"count\" 2.5 is not a whole number from -2147483648 to 2147483647"},
      {R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 5, "count": "20"}]})",
       "json: result 1 (FlipHorz): \"count\" is not a number"},
      // Not JSON at all: refused where it stands.
      {R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 5, "count": NaN}]})",
       "json: illegal number at offset 71"},
      {R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 1e400}]})", "json: illegal number at offset 64"},
  };
  for (const Case& c : cases) {
    // A try block is used because the message is compared as well as the type. ADD_FAILURE catches
    // input that was accepted, and the loop then goes on to the remaining cases.
    try {
      ReadReportRecords(c.Json);
      ADD_FAILURE() << "accepted " << c.Json;
    } catch (const EJsonError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message) << c.Json;
    }
  }
  // The limits themselves are counts a run may have.
  const std::vector<TReportRecord> limits = ReadReportRecords(
      R"({"results": [{"page": "Lines", "test": "LineA", "rate": 5, "run": 2147483647, "count": -2147483648}]})");
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].Run, 2147483647);
  // The literal 2147483648 does not fit a 32-bit int and has a wider type before the minus
  // applies, so the comparison is made in that wider type.
  EXPECT_EQ(limits[0].Count, -2147483648);
}

// The records share page, test and run number and differ in rate alone, so they fall into one
// summary. Rates must not be empty, because front() needs an element.
TSummary Runs(const std::string& Key, std::vector<long double> Rates) {
  std::vector<TReportRecord> records;
  for (long double rate : Rates) records.push_back({"Lines", Key, 1, 1, 1, rate, {}});
  return Summarize(records).front();
}

// A verdict other than no change needs at least five usable rates on both sides, a shift beyond
// the 3 % noise given as 0.03, and samples that separate clearly. Medians of 100 and 96 are slower
// but pass a limit of 5 %; 100 and 90 with widely overlapping samples are no change. The rate of
// -5 is left out, which leaves five samples in one case and four in the other.
TEST(CompareRuns, VerdictOfEachTest) {
  struct Case {
    const char* Name;
    std::vector<long double> Old, New;
    TVerdict Verdict;
    bool FailsAboveFive;
  } cases[] = {
      {"the same", {100, 101, 99, 100, 102}, {100, 101, 99, 100, 102}, vdNoChange, false},
      {"20 % slower, tight runs", {100, 101, 99, 100, 102}, {80, 81, 79, 80, 82}, vdSlower, true},
      {"slower, but within the noise", {100, 130, 70, 110, 90}, {90, 120, 60, 100, 80}, vdNoChange, false},
      {"twice as fast", {100, 101, 99, 100, 102}, {200, 202, 198, 200, 204}, vdFaster, false},
      {"4 % slower: beyond the noise, not beyond 5 %",
       {100, 100.5, 99.5, 100.2, 99.8},
       {96, 96.5, 95.5, 96.2, 95.8},
       vdSlower,
       false},
      {"far slower, but too few samples", {100, 100}, {10, 10}, vdNoChange, false},
      // A run timed below the stopwatch's overhead gives no rate to compare.
      {"20 % slower, one rate below zero", {100, 101, 99, 100, 102}, {80, 81, -5, 79, 80, 82}, vdSlower, true},
      {"a rate below zero leaves too few", {100, 101, 99, 100, 102}, {80, 81, -5, 79, 80}, vdNoChange, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunComparison comparison = CompareRuns({Runs("LineA", c.Old)}, {Runs("LineA", c.New)}, 0.03L);
    ASSERT_EQ(comparison.Rows.size(), 1u);
    const TComparisonRow& row = comparison.Rows[0];
    EXPECT_EQ(row.Stats.Verdict, c.Verdict);
    EXPECT_EQ(FailsAbove(row, 5), c.FailsAboveFive);
  }
  const TRunComparison few = CompareRuns({Runs("LineA", {100, 100})}, {Runs("LineA", {10, 10})}, 0.03L);
  EXPECT_EQ(PValueText(few.Rows[0].Stats), "no test: 2 and 2 samples, fewer than 5");
  // The runs have no test in common, so there is nothing to compare: no row is made, and the test
  // found in the new run alone is listed by name.
  const TRunComparison missing = CompareRuns({Runs("LineA", {1})}, {Runs("LineS", {1})}, 0.03L);
  EXPECT_TRUE(missing.Rows.empty());
  EXPECT_EQ(missing.New, std::vector<std::string>{"LineS"});
}

// The baseline is this run's json with every rate scaled: far faster than
// the machine can be (this run is slower) or far slower (this run is faster).
TEST_F(CliRunTest, FailAboveExitsThreeOnlyForASlowerTest) {
  const std::string baseline = PathOf("old.json");
  const TerminalRun first = RunCli(With({"--test", "FlipHorz", "--repeat", "5", "--format", "json"}));
  ASSERT_EQ(first.Status, 0) << first.Err;
  // Rewrites the number after each rate key in a copy of the first run's JSON. The 8 is the length
  // of the key with its quotes, colon and space, and the number ends at the next comma or closing
  // brace.
  auto scaled = [&](long double Factor) {
    std::string json = first.Out;
    for (std::size_t at = json.find("\"rate\": "); at != std::string::npos; at = json.find("\"rate\": ", at + 1)) {
      const std::size_t from = at + 8, to = json.find_first_of(",}", from);
      json.replace(from, to - from, ReportNumber(std::stold(json.substr(from, to - from)) * Factor));
    }
    return json;
  };
  // A baseline multiplied by 1000 makes the present run look far slower and must give status 3;
  // one multiplied by 0.001 makes it look faster and must give 0. The factors are so large that
  // ordinary timing noise cannot turn the verdict.
  struct Case {
    long double Factor;
    int Status;
    const char* Verdict;
  } cases[] = {{1000, 3, "\tslower\n"}, {0.001L, 0, "\tfaster\n"}};
  for (const Case& c : cases) {
    Write(baseline, scaled(c.Factor));
    const TerminalRun run =
        RunCli(With({"--test", "FlipHorz", "--repeat", "5", "--baseline", baseline, "--fail-above", "10"}));
    EXPECT_EQ(run.Status, c.Status) << c.Factor << run.Err;
    EXPECT_NE(run.Out.find("Baseline: " + baseline), std::string::npos);
    // Five samples each, all of one run beyond all of the other: p is 2 / 252
    // exactly, or about 0.01 where the clock's steps make samples tie.
    EXPECT_TRUE(std::regex_search(run.Out, std::regex("\tp 0\\.0[0-4][0-9]\t"))) << run.Out;
    EXPECT_NE(run.Out.find(c.Verdict), std::string::npos) << run.Out;
  }
  // A baseline that cannot be parsed or does not exist gives 2, the status of a refused command,
  // which a caller can tell from the 3 of a slower test.
  Write(baseline, "{\"results\": [");
  EXPECT_EQ(RunCli(With({"--test", "FlipHorz", "--baseline", baseline})).Status, 2);
  EXPECT_EQ(RunCli(With({"--test", "FlipHorz", "--baseline", PathOf("none.json")})).Status, 2);
}

// The machine's own clock: one line per test is far too short to time, so
// each test runs again at larger counts until it can be timed, and no line
// shows a negative, zero or infinite rate, however loaded the machine.
TEST(RunTerminal, RunsTooShortForTheClockAreTimedAtALargerCount) {
  std::ostringstream out, err;
  const int status =
      RunTerminal({"--page", "lines", "--line-count", "1", "--sweep", "line-length=1,2", "--no-warm-up"}, out, err);
  ASSERT_EQ(status, 0) << err.str();
  int results = 0;
  for (const std::string& line : LinesOf(out.str())) {
    const std::size_t tab = line.find('\t');
    // The tab matters: the setting line "Line Length: 1" also begins with Line but has no tab,
    // whereas a result has one between name and rate.
    if (tab == std::string::npos || (line.rfind("Line", 0) != 0 && line.rfind("Canvas.", 0) != 0)) continue;
    ++results;
    const std::string rate = line.substr(tab + 1);
    // Digits and thousands separators are all that may appear, which rules out a minus sign as
    // well as inf or nan. The check after it asks for at least one digit other than 0.
    EXPECT_EQ(rate.find_first_not_of("0123456789,"), std::string::npos) << line;
    EXPECT_NE(rate.find_first_not_of("0,"), std::string::npos) << line;
  }
  // The page runs once for length 1 and once for length 2, with ten results each time.
  EXPECT_EQ(results, 20);
}

TEST_F(CliRunTest, ABaselineCountBeyondAnIntIsRefusedBeforeTheRun) {
  const std::string baseline = PathOf("wide.json");
  Write(baseline, R"({"results": [{"page": "Misc.", "test": "FlipHorz", "rate": 5, "count": 4294967296}]})");
  const TerminalRun run = RunCli(With({"--test", "FlipHorz", "--baseline", baseline}));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  // The error text is compared whole, without WithoutWarnings, so not even a warning may be
  // written before the refusal.
  EXPECT_EQ(run.Err, "tesrabench-cli: --baseline: json: result 1 (FlipHorz): \"count\" 4294967296 is not a whole "
                     "number from -2147483648 to 2147483647\n");
}

TEST(RunTerminal, ListPeersPrintsTheTable) {
  const TerminalRun run = RunCli({"--list-peers"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out.rfind("Equivalent work of the peers", 0), 0u);
  EXPECT_NE(run.Out.find("StretchTransfer (Spline), blending on\n"), std::string::npos);
}

TEST(RunTerminal, RepeatLogsTheSpreadBelowTheMedian) {
  const TerminalRun run = RunCli(With({"--test", "FlipVert", "--repeat", "3"}));
  ASSERT_EQ(run.Status, 0);
  const std::vector<std::string> lines = LinesOf(run.Out);
  // Banner, units and machine come first, then one line for the test and one for its spread: three
  // repeats do not add three result lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(NameOf(lines[3]), "FlipVert");
  EXPECT_EQ(lines[4].rfind("  spread                      \t", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find(" %"), std::string::npos);
}

} // namespace
} // namespace tesrabench
