/*
 * Checks the benchmark's command line from raw text to exit status. Arguments are parsed into a
 * TCliOptions, which ApplyOptions then writes into the boxes of a TBenchPages and ResolveRuns
 * turns into an ordered list of commands to run. The last tests go through RunCli instead and look
 * only at status, output and error text. Unusable input is expected as an ECommandLineError at the
 * lower level and as status 2 at the upper one. Tests that need controls build a fresh TBenchPages
 * for each case, so no value carries over.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "CliTestSupport.h"
#include "app/cli/CliRunner.h"
#include "app/cli/CommandLine.h"
#include "app/core/BenchHarness.h"
#include "tesra/Tesra.h"

namespace tesrabench {
namespace {

// The first argument only serves to name the option in the error message. Several of the bad texts
// would pass a bare strtold, which takes "nan", "inf", "0x10" and " 12" whole and stops after the
// 12 of "12abc", so the parser has to be stricter than that. "1e99999" is well formed but
// overflows a long double.
TEST(ParseNumber, AcceptsDecimalNumbersOnly) {
  struct Good {
    const char* Text;
    long double Value;
  };
  // These values are all exact in binary, so they can be compared without a tolerance; one like
  // 0.1 would depend on how the last bit is rounded.
  const Good good[] = {{"12", 12}, {"+12", 12}, {"-3", -3}, {"2.5", 2.5L}, {"1e6", 1e6L}, {".5", 0.5L}, {"0", 0}};
  for (const Good& g : good) EXPECT_EQ(ParseNumber("--x", g.Text), g.Value) << g.Text;
  for (const char* bad :
       {"", "abc", "12abc", "1,000", "+-5", "++5", "-", "+", "nan", "inf", "-inf", "0x10", " 12", "12 ", "1e99999"}) {
    try {
      ParseNumber("--pixel-count", bad);
      // Reached only if nothing was thrown. The failure is recorded without leaving the loop, so
      // one run reports every text that was wrongly accepted.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const ECommandLineError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("--pixel-count: '") + bad + "' is not a number");
    }
  }
}

TEST(ParseNumber, IgnoresTheLocalesDecimalSeparator) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // A null result means the locale was not changed, so skipping here leaves nothing to restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // With a comma as the separator, strtold would stop at the point and read 2, and it would take
  // the "2,5" of the next check as a number.
  EXPECT_EQ(ParseNumber("--x", "2.5"), 2.5L);
  EXPECT_THROW(ParseNumber("--x", "2,5"), ECommandLineError);
  // The locale belongs to the whole process, so later tests would inherit it. The checks above are
  // EXPECT and not ASSERT, since a failed ASSERT would return before this line.
  std::setlocale(LC_ALL, old.c_str());
}

// Mixes "--name value" with "--name=value", as both forms must give the same result. Pages and
// tests share one list in the order given, with Page telling them apart.
TEST(ParseCommandLine, ReadsEveryKindOfOption) {
  const TCliOptions options = ParseCommandLine({"--page", "lines", "--test=LineAS", "--line-count", "50",
                                                "--pixel-size=64", "--randomize", "--no-blend", "--format", "json",
                                                "--repeat", "5", "--save", "out.txt", "--plain-blend", "--simd=sse2"});
  // ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(options.Runs.size(), 2u);
  EXPECT_TRUE(options.Runs[0].Page);
  EXPECT_EQ(options.Runs[0].Name, "lines");
  EXPECT_FALSE(options.Runs[1].Page);
  EXPECT_EQ(options.Runs[1].Name, "LineAS");
  ASSERT_EQ(options.Values.size(), 2u);
  // Values are stored under the name of the control, not of the option, so ApplyOptions needs no
  // further mapping: --line-count becomes Count2.
  EXPECT_EQ(options.Values[0].Control, "Count2");
  EXPECT_EQ(options.Values[0].Value, 50);
  EXPECT_EQ(options.Values[1].Control, "Size1");
  EXPECT_EQ(options.Values[1].Value, 64);
  ASSERT_EQ(options.Checks.size(), 2u);
  EXPECT_EQ(options.Checks[0].Control, "Randomize1");
  EXPECT_TRUE(options.Checks[0].Checked);
  // A "--no-" option is an entry of its own with Checked false, which differs from an option that
  // was not given and leaves no entry.
  EXPECT_EQ(options.Checks[1].Control, "Blend");
  EXPECT_FALSE(options.Checks[1].Checked);
  EXPECT_EQ(options.Format, rfJson);
  EXPECT_EQ(options.Repeat, 5);
  EXPECT_EQ(options.SaveFile, "out.txt");
  EXPECT_TRUE(options.PlainBlend);
  EXPECT_EQ(options.Simd, tesra::slSse2);
  EXPECT_FALSE(options.Help);

  const TCliOptions defaults = ParseCommandLine({});
  EXPECT_TRUE(defaults.Runs.empty());
  EXPECT_EQ(defaults.Format, rfText);
  EXPECT_EQ(defaults.Repeat, 1);
  EXPECT_FALSE(defaults.PlainBlend);
  // An empty Simd means that no level was asked for, which is not the same as asking for scalar.
  EXPECT_FALSE(defaults.Simd.has_value());
  EXPECT_EQ(ParseCommandLine({"--simd", "scalar"}).Simd, tesra::slScalar);
  EXPECT_EQ(ParseCommandLine({"--simd", "avx2"}).Simd, tesra::slAvx2);
  EXPECT_EQ(ParseCommandLine({"--simd", "avx512"}).Simd, tesra::slAvx512);
}

TEST(ParseCommandLine, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  // An option at the end of the line lacks a value, while "--save=" has one that is empty, hence
  // the different wording. For --repeat, 0 and 1001 lie just outside the range, and 2.5 lies
  // inside it but is not whole.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"-x"}, "unknown option '-x' (see --help)"},
      {{"LineAS"}, "unexpected argument 'LineAS' (tests are chosen with --page or --test)"},
      {{"--line-count"}, "--line-count needs a value"},
      {{"--line-count", "many"}, "--line-count: 'many' is not a number"},
      {{"--src-size=12px"}, "--src-size: '12px' is not a number"},
      {{"--format", "xml"}, "--format: 'xml' is not one of text, csv, json"},
      {{"--repeat", "0"}, "--repeat: '0' is not a whole number from 1 to 1000"},
      {{"--repeat", "2.5"}, "--repeat: '2.5' is not a whole number from 1 to 1000"},
      {{"--repeat=1001"}, "--repeat: '1001' is not a whole number from 1 to 1000"},
      {{"--randomize=yes"}, "--randomize takes no value"},
      {{"--save="}, "--save needs a file name"},
      {{"--page"}, "--page needs a value"},
      {{"--simd", "mmx"}, "--simd: 'mmx' is not one of scalar, sse2, avx2, avx512"},
      {{"--simd"}, "--simd needs a value"},
      // 'last' and run ids name runs of a history; without one, 'last' is
      // no file here either.
      {{"--baseline", "last"}, "--baseline: 'last' needs --history (or is a file that does not exist)"},
      {{"--history", "h.sqlite", "--baseline", "0"}, "--baseline: with --history, '0' is neither 'last' nor a run id"},
  };
  for (const Case& c : cases) {
    try {
      ParseCommandLine(c.Arguments);
      ADD_FAILURE() << "accepted " << c.Arguments[0];
    } catch (const ECommandLineError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

// Out-of-range values are not errors here: they are moved to the nearest limit and rounded to a
// whole number, with halves going to the even neighbour.
TEST(ApplyOptions, ClampsAndRoundsAsTheBoxesCommit) {
  struct Case {
    std::vector<std::string> Arguments;
    const char* Control;
    long double Value;
  };
  // The expected lengths fit a limit of size / 2 - 1: size 64 gives 31, so 120 is cut to 31, while
  // size 512 gives 255 and 200 stays. Size 17 gives 7.5, which rounds to the even 8. Without
  // --line-size the limit is 127, which fits a size of 256.
  const Case cases[] = {
      {{"--pixel-size", "1000"}, "Size1", 512},
      {{"--pixel-size", "2"}, "Size1", 16},
      {{"--pixel-count", "5"}, "Count1", 10},
      {{"--pixel-count", "2.5e1"}, "Count1", 25},
      {{"--line-count", "2.5"}, "Count2", 2}, // halves to even
      {{"--line-count", "3.5"}, "Count2", 4},
      {{"--line-count", "-7"}, "Count2", -7}, // no limits
      {{"--line-length", "200"}, "Length2", 127},
      {{"--line-length", "0"}, "Length2", 1},
      // The size is committed first and lowers the length's limit, in either order.
      {{"--line-length", "120", "--line-size", "64"}, "Length2", 31},
      {{"--line-size", "64", "--line-length", "120"}, "Length2", 31},
      {{"--line-size", "512", "--line-length", "200"}, "Length2", 200},
      {{"--line-size", "17"}, "Length2", 8}, // limit 7.5, shown rounded
      {{"--misc-size", "0"}, "eMiscSize", 1},
      {{"--misc-count", "1e9"}, "eMiscCount", 100000},
      {{"--dst-size", "0"}, "DstSize", 0},
      {{"--src-size", "1", "--src-size", "7"}, "SrcSize", 7}, // the last one counts
  };
  for (const Case& c : cases) {
    TBenchPages pages;
    // Must come before the harness, which works on these controls, so that it is also destroyed
    // after it.
    TBenchHarness harness(pages.Controls());
    // Connects the size box to the harness, which the --line-size cases rely on for the length's
    // limit. The lambda holds the harness by reference, so the box must not change once the
    // harness is gone.
    pages.Input("Size2").OnChange = [&](TValueBox* Sender) { harness.Size2Change(Sender); };
    ApplyOptions(ParseCommandLine(c.Arguments), pages);
    for (const auto& entry : pages.Inputs()) {
      if (std::string(entry.Name) == c.Control) {
        EXPECT_EQ(entry.Input->Value(), c.Value) << c.Arguments[0];
      }
    }
  }
}

// Count2 has no limits of its own, so nothing clamps these values and they have to be refused.
// 1e30 does not even fit 64 bits, so the range must be checked before any conversion to an
// integer.
TEST(ApplyOptions, RefusesCountsBeyondThirtyTwoBits) {
  for (const char* value : {"3e9", "-3e9", "1e30"}) {
    TBenchPages pages;
    EXPECT_THROW(ApplyOptions(ParseCommandLine({"--line-count", value}), pages), ECommandLineError) << value;
  }
  TBenchPages pages;
  // The largest 32-bit value is still allowed and must arrive exactly.
  ApplyOptions(ParseCommandLine({"--line-count", "2147483647"}), pages);
  EXPECT_EQ(pages.Input("Count2").Value(), 2147483647);
}

TEST(ApplyOptions, SetsTheCheckBoxes) {
  TBenchPages pages;
  // The last of two opposite options wins, as it does for repeated values.
  ApplyOptions(ParseCommandLine({"--randomize", "--blend", "--no-blend"}), pages);
  EXPECT_TRUE(pages.Check("Randomize1").Checked());
  EXPECT_FALSE(pages.Check("Blend").Checked());
}

TEST(ResolveRuns, EverythingByDefault) {
  TBenchPages pages;
  const std::vector<TRunItem> runs = ResolveRuns(ParseCommandLine({}), pages);
  ASSERT_EQ(runs.size(), 5u);
  // Commands are compared by address, so the runs must point into this same pages object and are
  // valid only as long as it lives.
  EXPECT_EQ(runs[0].Command, &pages.Command("Button1"));
  EXPECT_EQ(runs[1].Command, &pages.Command("Button2"));
  EXPECT_EQ(runs[2].Command, &pages.Command("Button3"));
  EXPECT_EQ(runs[3].Command, &pages.Command("Button4"));
  EXPECT_EQ(runs[4].Command, &pages.Command("Button5"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(runs[static_cast<std::size_t>(i)].RunAll);
  EXPECT_FALSE(runs[3].RunAll);
  EXPECT_EQ(runs[4].Page, bpMisc);
}

TEST(ResolveRuns, PagesAndCaptionsInTheOrderGiven) {
  TBenchPages pages;
  // Five requests give six runs, because the Misc. page expands in place to Button4 and Button5.
  // Names match whatever their case, as "PIXELS" and the lower-case spline caption show.
  const std::vector<TRunItem> runs =
      ResolveRuns(ParseCommandLine({"--test", "stretchtransfer (spline)", "--page", "Misc.", "--test",
                                    "All Line Functions", "--page", "PIXELS", "--test", "GDI Stretching"}),
                  pages);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].Command, &pages.Command("bStretchSpline"));
  EXPECT_FALSE(runs[0].RunAll);
  EXPECT_EQ(runs[0].Page, bpTransfer);
  EXPECT_EQ(runs[1].Command, &pages.Command("Button4"));
  EXPECT_EQ(runs[2].Command, &pages.Command("Button5"));
  EXPECT_EQ(runs[3].Command, &pages.Command("Button2"));
  // A button that runs a whole group can also be chosen by its caption, and it keeps RunAll; the
  // single spline test above does not have it.
  EXPECT_TRUE(runs[3].RunAll);
  EXPECT_EQ(runs[4].Command, &pages.Command("Button1"));
  EXPECT_EQ(runs[5].Command, &pages.Command("bStretchGDI"));

  // Parsing has no pages to look names up in, so an unknown page or caption can only be refused
  // here.
  EXPECT_THROW(ResolveRuns(ParseCommandLine({"--page", "colours"}), pages), ECommandLineError);
  EXPECT_THROW(ResolveRuns(ParseCommandLine({"--test", "Canvas.StretchDraw"}), pages), ECommandLineError);
}

TEST(HelpText, ListsEveryOptionWithItsDefault) {
  TBenchPages pages;
  const std::string help = HelpText(pages);
  for (const char* option :
       {"--page",        "--test",       "--list",        "--pixel-count",    "--pixel-size", "--randomize",
        "--line-count",  "--line-size",  "--line-length", "--transfer-count", "--src-size",   "--dst-size",
        "--blend",       "--misc-count", "--misc-size",   "--format",         "--repeat",     "--save",
        "--plain-blend", "--simd",       "--help",        "--peers",          "--list-peers", "--no-warm-up",
        "--min-time",    "--sweep",      "--plot",        "--baseline",       "--fail-above"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The ranges are the ones the clamping cases above run into, such as 16 to 512 for --pixel-size.
  for (const char* text : {"(default 1000000; 10 to 100000000)", "(default 256; 16 to 512)", "(default 100; 1 to 127)",
                           "(default 1000; no limits)", "(default 128; no limits)", "(default 1000; 1 to 100000)",
                           "(default 256; 1 to 10000)", "(default off)", "text (default)", "(default 1;"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

using testing::RunCli;
using testing::TerminalRun;

TEST(RunTerminal, UnusableCommandLinesExitWithStatusTwo) {
  // The four lines fail in different ways: a value that is no number, an unknown option, a name
  // that matches no test, and a count that is too large.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--pixel-count", "lots"}, {"--nope"}, {"--test", "NoSuchTest"}, {"--transfer-count", "1e12"}}) {
    const TerminalRun run = RunCli(arguments);
    EXPECT_EQ(run.Status, 2) << arguments[0];
    EXPECT_EQ(run.Out, "") << arguments[0];
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(run.Err.rfind("tesrabench-cli: ", 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.back(), '\n');
  }
}

TEST(RunTerminal, SweptValuesAreCheckedAsTheirOptionBeforeAnythingRuns) {
  struct Case {
    const char* Option;
    const char* Value;
    const char* Message;
  };
  // 9.3e18 is just above the largest signed 64-bit value, about 9.22e18, and such sizes get the
  // short message. 3e9 fits 64 bits but not 32, so its message names the 32-bit range.
  const Case cases[] = {
      {"--src-size", "1e19", "--src-size: 1e+19 is out of range"},
      {"--src-size", "9.3e18", "--src-size: 9.3e+18 is out of range"},
      {"--src-size", "-1e19", "--src-size: -1e+19 is out of range"},
      {"--line-count", "3e9", "--line-count: 3000000000 is out of range (-2147483648 to 2147483647)"},
      {"--src-size", "3e9", "--src-size: 3000000000 is out of range (-2147483648 to 2147483647)"},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string("tesrabench-cli: ") + c.Message + "\n";
    const TerminalRun plain = RunCli({c.Option, c.Value});
    EXPECT_EQ(plain.Status, 2) << c.Option << " " << c.Value;
    EXPECT_EQ(plain.Err, expected);
    // A good value first: still nothing runs, not even the banner.
    const TerminalRun swept = RunCli({"--sweep", SweepName(c.Option) + "=16," + c.Value});
    EXPECT_EQ(swept.Status, 2) << c.Option << " " << c.Value;
    EXPECT_EQ(swept.Out, "");
    EXPECT_EQ(swept.Err, expected);
  }
}

TEST(RunTerminal, HelpAndListExitWithStatusZero) {
  const TerminalRun help = RunCli({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: tesrabench-cli", 0), 0u);
  EXPECT_NE(help.Out.find("--version"), std::string::npos);
  // As the window answers it, with the library's version.
  for (const char* option : {"--version", "-v"}) {
    const TerminalRun version = RunCli({option});
    EXPECT_EQ(version.Status, 0) << version.Err;
    EXPECT_EQ(version.Out, std::string("tesrabench-cli ") + tesra::LibraryVersion + "\n");
  }
  const TerminalRun list = RunCli({"--list"});
  EXPECT_EQ(list.Status, 0);
  EXPECT_NE(list.Out.find("\"StretchTransfer (Nearest)\""), std::string::npos);
  // For each box, the list shows the option that sets it, its present value and its limits.
  EXPECT_NE(list.Out.find("Length2 (--line-length): 100, 1 to 127"), std::string::npos);
}

} // namespace
} // namespace tesrabench
