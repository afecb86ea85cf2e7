/*
 * Compares the text that the report writers and the terminal runner produce. Facts() and Records()
 * build fixed input for the CSV and JSON writers, whose output is checked character by character.
 * The RunTerminal tests instead run small real benchmarks in this process, collect log and error
 * text in two string streams and look at the status: 0 for a good run, 1 when a test failed, 2
 * when the command was refused. Locale, blend set and SIMD level outlive a single test, so the
 * tests that change them restore the old value or check that it came back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../../support/TempFolder.h"
#include "CliTestSupport.h"
#include "app/cli/CliReport.h"
#include "app/cli/CliRunner.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_System.h"

namespace tesrabench {
namespace {

using testing::WithoutWarnings;

// The processor name contains a comma and double quotes, so both writers must escape it: CSV
// encloses the field and doubles the inner quotes, JSON puts a backslash before them. The second
// true comes out as blend set mmx.
TReportFacts Facts() {
  TReportFacts facts{"1.5", "Tesra v1.5, MMX-accelerated", true, true, "sse2", "Some CPU, 8 \"cores\"", 1};
  facts.Features = "mmx sse2";
  facts.Compiler = "GNU 12.2.0";
  facts.CompilerFlags = "-O2 -Wall";
  facts.BuildType = "Release";
  facts.Versions = {{"Qt raster", "6.4.2"}, {"pixman", "0.42.2"}};
  facts.Date = "2026-12-21T12:00:00Z";
  facts.MinTime = 0.25L;
  return facts;
}

// The first record leaves peer, ratio, sweep and calls unset and covers their empty forms; the
// second fills them in. In a setting the second member chooses the value: false takes the number
// (Count1=1000000), true takes the last flag (Randomize1=on, its 0 ignored).
std::vector<TReportRecord> Records() {
  std::vector<TReportRecord> records = {
      {"Pixels",
       "SetPixel",
       1,
       1000000,
       0.0025L,
       4e8L,
       {{"Count1", false, 1000000, false}, {"Randomize1", true, 0, true}}},
      {"Transfer", "StretchTransfer (Nearest)", 2, 100, 0.5L, 200, {{"SrcSize", false, 128, false}}},
  };
  // A peer's measurement of a swept transfer, with its pixels per second.
  records[1].Peer = "pixman";
  records[1].RatioToBestPeer = 0.5L;
  records[1].SweepInput = "dst-size";
  records[1].SweepValue = 64;
  // Rate times destination area: 200 transfers a second of 64 x 64 pixels are 200 * 4096 = 819200.
  records[1].PixelsPerSecond = 819200;
  // The peer's call that stands for it, and every call it timed.
  records[1].Call = "blt";
  records[1].Calls = {{"scaled", 50, 0.5L, 100}, {"blt", 100, 0.5L, 200}};
  return records;
}

// Unset values become empty fields, not zeros or dropped columns: the first record ends in five
// commas, for peer, ratio, sweep input, sweep value and pixels per second. Settings share one
// field, joined by semicolons.
TEST(CsvReport, OneLinePerRecordWithTheFacts) {
  const std::string csv = CsvReport(Facts(), Records());
  EXPECT_EQ(
      csv,
      "library_version,mmx_present,blend_set,simd_level,processor,page,test,run,count,elapsed_seconds,rate,"
      "settings,peer,ratio_to_best_peer,sweep_input,sweep_value,pixels_per_second\n"
      "1.5,true,mmx,sse2,\"Some CPU, 8 \"\"cores\"\"\",Pixels,SetPixel,1,1000000,0.0025,400000000,"
      "Count1=1000000;Randomize1=on,,,,,\n"
      "1.5,true,mmx,sse2,\"Some CPU, 8 \"\"cores\"\"\",Transfer,StretchTransfer (Nearest),2,100,0.5,200,SrcSize=128,"
      "pixman,0.5,dst-size,64,819200\n");
}

// A missing ratio, sweep or pixel rate is written as null and missing calls as an empty array, so
// both result objects have the same keys. Boost is null because check leaves it unset, and
// BusySibling gets no key of its own.
TEST(JsonReport, FactsAndOneObjectPerRecord) {
  TReportFacts facts = Facts();
  TMachineCheck check;
  check.Cpu = 3;
  check.Pinned = true;
  check.OnlineProcessors = 8;
  check.Governor = "powersave";
  check.HasLoad = true;
  check.Load1 = 0.5L;
  check.Load5 = 0.25L;
  check.Load15 = 0.125L;
  check.Siblings = {7};
  check.SiblingBusy = 0.5L;
  check.BusySibling = 7;
  check.Warnings = {"busy"};
  facts.Machine = check;
  const std::string json = JsonReport(facts, Records());
  EXPECT_EQ(
      json,
      "{\n"
      "  \"library_version\": \"1.5\",\n"
      "  \"banner\": \"Tesra v1.5, MMX-accelerated\",\n"
      "  \"mmx_present\": true,\n"
      "  \"blend_set\": \"mmx\",\n"
      "  \"simd_level\": \"sse2\",\n"
      "  \"processor\": \"Some CPU, 8 \\\"cores\\\"\",\n"
      "  \"repeat\": 1,\n"
      "  \"min_time\": 0.25,\n"
      "  \"features\": \"mmx sse2\",\n"
      "  \"compiler\": \"GNU 12.2.0\",\n"
      "  \"compiler_flags\": \"-O2 -Wall\",\n"
      "  \"build_type\": \"Release\",\n"
      "  \"versions\": {\"Qt raster\": \"6.4.2\", \"pixman\": \"0.42.2\"},\n"
      "  \"date\": \"2026-12-21T12:00:00Z\",\n"
      "  \"machine_check\": {\"cpu\": 3, \"pinned\": true, \"online_processors\": 8, \"governor\": "
      "\"powersave\", \"boost\": null, \"load_average\": [0.5, 0.25, 0.125], \"siblings\": [7], "
      "\"sibling_busy\": 0.5, \"warnings\": [\"busy\"]},\n"
      "  \"results\": [\n"
      "    {\"page\": \"Pixels\", \"test\": \"SetPixel\", \"run\": 1, \"count\": 1000000, \"elapsed_seconds\": "
      "0.0025, \"rate\": 400000000, \"settings\": {\"Count1\": 1000000, \"Randomize1\": true}, \"peer\": \"\", "
      "\"ratio_to_best_peer\": null, \"sweep\": null, \"pixels_per_second\": null, \"call\": \"\", \"calls\": []},\n"
      "    {\"page\": \"Transfer\", \"test\": \"StretchTransfer (Nearest)\", \"run\": 2, \"count\": 100, "
      "\"elapsed_seconds\": 0.5, \"rate\": 200, \"settings\": {\"SrcSize\": 128}, \"peer\": \"pixman\", "
      "\"ratio_to_best_peer\": 0.5, \"sweep\": {\"input\": \"dst-size\", \"value\": 64}, "
      "\"pixels_per_second\": 819200, \"call\": \"blt\", \"calls\": [{\"call\": \"scaled\", \"count\": 50, "
      "\"elapsed_seconds\": 0.5, \"rate\": 100}, {\"call\": \"blt\", \"count\": 100, \"elapsed_seconds\": 0.5, "
      "\"rate\": 200}]}\n"
      "  ]\n"
      "}\n");
  // With no records the brackets close on the same line. The expected ending is 16 characters
  // long, its two newlines included.
  const std::string empty = JsonReport(Facts(), {});
  EXPECT_EQ(empty.substr(empty.size() - 16), "\"results\": []\n}\n");
}

// A decimal comma would split a CSV field in two and make the JSON invalid. The checks are EXPECT
// rather than ASSERT, so after a mismatch the test still reaches its last line, which restores the
// locale for later tests.
TEST(ReportNumber, NeverTakesTheLocalesDecimalComma) {
  // A null pointer makes setlocale report the current setting without changing it. The result is
  // copied because a later call may overwrite its buffer.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(ReportNumber(0.5L), "0.5");
  EXPECT_EQ(ReportNumber(1e-7L), "1e-07");
  EXPECT_EQ(ReportNumber(2.5e15L), "2.5e+15");
  EXPECT_EQ(ReportNumber(-3), "-3");
  std::setlocale(LC_ALL, old.c_str());
}

TEST(RunTerminal, JsonGivesEveryRunOfEveryTest) {
  std::ostringstream out, err;
  const int status = RunTerminal({"--format", "json", "--repeat", "3", "--test", "SetPixelS", "--test", "FlipVert",
                                  "--pixel-count", "1000", "--misc-count", "20", "--misc-size", "64"},
                                 out, err);
  EXPECT_EQ(status, 0) << err.str();
  const std::string json = out.str();
  std::size_t records = 0;
  for (std::size_t at = json.find("\"run\": "); at != std::string::npos; at = json.find("\"run\": ", at + 1)) ++records;
  EXPECT_EQ(records, 6u);
  EXPECT_NE(json.find("\"test\": \"FlipVert\", \"run\": 3, \"count\": 20"), std::string::npos);
  EXPECT_NE(json.find("\"settings\": {\"eMiscCount\": 20, \"eMiscSize\": 64}"), std::string::npos);
  // Size1 and Randomize1 were not given on the command line, yet the record carries the values the
  // test ran with.
  EXPECT_NE(json.find("\"settings\": {\"Count1\": 1000, \"Size1\": 256, \"Randomize1\": false}"), std::string::npos);
}

TEST(RunTerminal, TextPrintsTheLogAndSavesIt) {
  const tesratest::TempFolder folder;
  const std::string file = folder.File("saved.txt");
  std::ostringstream out, err;
  const int status =
      RunTerminal({"--test", "FlipHorz", "--misc-count", "20", "--misc-size", "64", "--save", file}, out, err);
  EXPECT_EQ(status, 0) << err.str();
  std::istringstream lines(out.str());
  std::string banner, units, machine, result;
  std::getline(lines, banner);
  std::getline(lines, units);
  std::getline(lines, machine);
  std::getline(lines, result);
  EXPECT_EQ(banner.rfind("Tesra v1.5, ", 0), 0u);
  EXPECT_EQ(units, "All numbers are in operations/second");
  EXPECT_EQ(machine.rfind(std::string("Machine: ") + tesra::ProcessorName() + "; instruction sets ", 0), 0u);
  EXPECT_NE(machine.find(std::string("; SIMD level ") + tesra::SimdLevelName(tesra::SimdLevel())), std::string::npos);
  EXPECT_EQ(result.rfind("FlipHorz                      \t", 0), 0u);
  std::ifstream saved(file, std::ios::binary);
  // The extra parentheses round the first iterator matter: without them this line would declare a
  // function named content instead of a string.
  const std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  // The file holds the same four lines as the output but ends them with CR LF. Reading it in
  // binary leaves the CR in place for this comparison.
  EXPECT_EQ(content, banner + "\r\n" + units + "\r\n" + machine + "\r\n" + result + "\r\n");
  std::remove(file.c_str());
}

TEST(RunTerminal, PlainBlendSaysSoAndPutsTheSetBack) {
  const bool before = tesra::MmxSetActive();
  std::ostringstream out, err;
  RunTerminal({"--plain-blend", "--test", "FlipHorz", "--misc-count", "20", "--misc-size", "64"}, out, err);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), BannerLine(tesra::MmxPresent, false));
  // The option changes state that outlives the run; if it were not put back, later tests in this
  // process would run with the wrong blend set.
  EXPECT_EQ(tesra::MmxSetActive(), before);
}

TEST(RunTerminal, SimdLevelIsReportedAndPutBack) {
  const tesra::TSimdLevel before = tesra::SimdLevel();
  for (const char* level : {"scalar", "sse2", "avx2", "avx512"}) {
    SCOPED_TRACE(level);
    std::ostringstream out, err;
    RunTerminal({"--simd", level, "--format", "json", "--test", "FlipHorz", "--misc-count", "20", "--misc-size", "64"},
                out, err);
    // The level asked for, lowered to what the processor has.
    const auto wanted = std::string(level) == "scalar" ? tesra::slScalar
                        : std::string(level) == "sse2" ? tesra::slSse2
                        : std::string(level) == "avx2" ? tesra::slAvx2
                                                       : tesra::slAvx512;
    // Taking the lower of the two relies on the levels being declared in ascending order. On a
    // processor that stops at avx2, avx512 becomes avx2 and scalar stays scalar.
    const tesra::TSimdLevel expected = wanted < tesra::DetectedSimdLevel() ? wanted : tesra::DetectedSimdLevel();
    EXPECT_NE(out.str().find(std::string("\"simd_level\": \"") + tesra::SimdLevelName(expected) + "\""),
              std::string::npos)
        << out.str();
    // The text log's machine line names it too.
    std::ostringstream text;
    RunTerminal({"--simd", level, "--test", "FlipHorz", "--misc-count", "20", "--misc-size", "64"}, text, err);
    EXPECT_NE(text.str().find(std::string("; SIMD level ") + tesra::SimdLevelName(expected) + "\n"), std::string::npos)
        << text.str();
    EXPECT_EQ(tesra::SimdLevel(), before);
  }
}

// A destination size of 0 makes the transfer page fail, while FlipHorz, added by --test, takes its
// size from --misc-size and still runs. The failure shows in the status and the error text, not in
// a run cut short.
TEST(RunTerminal, AFailedTestIsReportedAndTheRunGoesOn) {
  std::ostringstream out, err;
  const int status = RunTerminal(
      {"--page", "transfer", "--test", "FlipHorz", "--dst-size", "0", "--misc-count", "20", "--misc-size", "64"}, out,
      err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(WithoutWarnings(err.str()), "tesrabench-cli: All Transfer Functions: Destination bitmap is nil or empty\n");
  EXPECT_NE(out.str().find("FlipHorz"), std::string::npos);
}

// An output whose folder is missing is refused before the run, which
// would be lost; the late failures (a full disk) keep status 1.
TEST(RunTerminal, AnOutputIntoAMissingFolderIsRefusedBeforeTheRun) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--save", "/nonexistent/dir/x.txt"}, "Cannot create file /nonexistent/dir/x.txt"},
      {{"--plot", "/nonexistent/p.png"}, "--plot: cannot write the plot to /nonexistent/p.png"},
      {{"--report", "/nonexistent/r.html"}, "--report: cannot write /nonexistent/r.html"},
      {{"--report", "/dev/null/r.html"}, "--report: cannot write /dev/null/r.html"},
      {{"--history", "h.sqlite", "--trend", "/nonexistent/t.svg"}, "--trend: cannot write /nonexistent/t.svg"},
  };
  for (const auto& [output, failure] : cases) {
    std::vector<std::string> arguments = {"--test", "FlipHorz", "--misc-count", "20", "--misc-size", "64"};
    arguments.insert(arguments.end(), output.begin(), output.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunTerminal(arguments, out, err), 2) << failure;
    // /dev/null is a file, so a path below it fails for another reason than a missing folder does.
    // In the --history row output[1] is h.sqlite, which rightly selects the missing-folder text
    // for its trend path.
    const std::string reason = output[1].rfind("/dev/null", 0) == 0 ? "Not a directory" : "No such file or directory";
    EXPECT_EQ(WithoutWarnings(err.str()), "tesrabench-cli: " + failure + ": " + reason + "\n");
    EXPECT_EQ(out.str(), "") << failure;
  }
}

} // namespace
} // namespace tesrabench
