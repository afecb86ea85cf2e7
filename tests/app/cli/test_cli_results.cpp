#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../support/TempFolder.h"
#include "CliTestSupport.h"
#include "app/cli/CommandLine.h"
#include "app/cli/History.h"
#include "app/cli/MachineCheck.h"

namespace tesrabench {
namespace {

using testing::RunCli;
using testing::TerminalRun;

std::string Read(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One quick test, five times: enough samples for the rank test.
std::vector<std::string> Quick(std::vector<std::string> Arguments) {
  for (const char* a : {"--test", "FlipHorz", "--repeat", "5", "--misc-count", "1", "--misc-size", "16"})
    Arguments.push_back(a);
  return Arguments;
}

TEST(CliResultsOptions, ReadsAndRefuses) {
  const TCliOptions options = ParseCommandLine({"--report", "r.html", "--history", "h.sqlite", "--trend", "t.svg",
                                                "--baseline", "last", "--cpu", "2", "--noise", "1.5"});
  EXPECT_EQ(options.ReportFile, "r.html");
  EXPECT_EQ(options.HistoryFile, "h.sqlite");
  EXPECT_EQ(options.TrendFile, "t.svg");
  EXPECT_EQ(options.BaselineFile, "last");
  EXPECT_EQ(options.Cpu, 2);
  EXPECT_EQ(options.NoisePercent, 1.5L);
  EXPECT_FALSE(options.TrendOnly());
  EXPECT_TRUE(ParseCommandLine({"--history", "h", "--trend", "t.html"}).TrendOnly());
  EXPECT_FALSE(ParseCommandLine({"--history", "h", "--trend", "t.html", "--baseline", "last"}).TrendOnly());
  EXPECT_EQ(ParseCommandLine({"--history", "h", "--baseline", "12"}).BaselineFile, "12");
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--report", "r.txt"},
                                             {"--report", ""},
                                             {"--trend", "t.svg"},
                                             {"--history", "h", "--trend", "t.png"},
                                             {"--history", "h", "--baseline", "old.json"},
                                             {"--cpu", "-1"},
                                             {"--cpu", "two"},
                                             {"--cpu", "100000"},
                                             {"--noise", "100"},
                                             {"--noise", "-1"}})
    EXPECT_THROW(ParseCommandLine(bad), ECommandLineError) << bad[0] << " " << bad[1];
}

TEST(CliResults, TwoRunsKeptComparedReportedAndDrawn) {
  tesratest::TempFolder folder;
  const std::string history = folder.File("h.sqlite");
  const TerminalRun first = RunCli(Quick({"--history", history, "--report", folder.File("r1.html")}));
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_NE(first.Out.find("Run 1 kept in " + history), std::string::npos) << first.Out;
  const TerminalRun second = RunCli(Quick({"--history", history, "--baseline", "last", "--trend", folder.File("t.svg"),
                                           "--report", folder.File("r2.html")}));
  ASSERT_EQ(second.Status, 0) << second.Err;
  EXPECT_NE(second.Out.find("Baseline: run 1 of " + history), std::string::npos) << second.Out;
  EXPECT_NE(second.Out.find("Run 2 kept in " + history), std::string::npos) << second.Out;
  // A string stream is no terminal: no progress line.
  EXPECT_EQ(second.Err.find('\r'), std::string::npos);

  {
    const THistory kept(history, false);
    ASSERT_EQ(kept.Runs().size(), 2u);
    EXPECT_NE(kept.Runs()[1].Arguments.find("--baseline last"), std::string::npos);
    EXPECT_EQ(kept.Samples(2).size(), 5u);
  }
  const std::string report = Read(folder.File("r2.html"));
  EXPECT_NE(report.find("Against run 1 of " + history), std::string::npos);
  EXPECT_NE(report.find("<tr data-test=\"FlipHorz\">"), std::string::npos);
  EXPECT_NE(report.find("Every sample (5)"), std::string::npos);
  const std::string trend = Read(folder.File("t.svg"));
  EXPECT_EQ(trend.rfind("<svg", 0), 0u);
  EXPECT_NE(trend.find("data-name=\"FlipHorz\""), std::string::npos);

  // --trend alone draws and runs nothing.
  const TerminalRun drawn = RunCli({"--history", history, "--trend", folder.File("t.html")});
  EXPECT_EQ(drawn.Status, 0) << drawn.Err;
  EXPECT_EQ(drawn.Out, "");
  EXPECT_NE(Read(folder.File("t.html")).find("<svg"), std::string::npos);
  EXPECT_EQ(THistory(history, false).Runs().size(), 2u);
}

// A history that cannot be used stops the run before it starts, and the file stays as it was.
TEST(CliResults, UnusableHistoryIsRefusedUnchanged) {
  tesratest::TempFolder folder;
  const std::string notes = folder.File("notes.sqlite");
  std::ofstream(notes) << "not a database\n";
  const TerminalRun run = RunCli(Quick({"--history", notes}));
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find("--history: " + notes + " is not an SQLite database"), std::string::npos) << run.Err;
  EXPECT_EQ(Read(notes), "not a database\n");

  // A baseline or a trend from a history that does not exist makes none.
  const std::string none = folder.File("none.sqlite");
  EXPECT_EQ(RunCli(Quick({"--history", none, "--baseline", "last"})).Status, 2);
  EXPECT_EQ(RunCli({"--history", none, "--trend", folder.File("t.svg")}).Status, 2);
  EXPECT_FALSE(std::filesystem::exists(none));
  // An empty history has no last run.
  const TerminalRun empty = RunCli(Quick({"--history", folder.File("h.sqlite"), "--report", folder.File("r.html")}));
  ASSERT_EQ(empty.Status, 0);
  EXPECT_EQ(RunCli(Quick({"--history", folder.File("h.sqlite"), "--baseline", "7"})).Status, 2);
}

TEST(CliResults, PinnedRunSaysSoInTheReport) {
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
  const std::vector<int> allowed = ParseProcessorList(AllowedProcessorsText());
  ASSERT_FALSE(allowed.empty());
  tesratest::TempFolder folder;
  const TerminalRun run = RunCli(Quick({"--cpu", std::to_string(allowed.back()), "--report", folder.File("r.html")}));
  sched_setaffinity(0, sizeof was, &was);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(Read(folder.File("r.html")).find("processor " + std::to_string(allowed.back()) + " (pinned)"),
            std::string::npos);
  const TerminalRun foreign = RunCli(Quick({"--cpu", "1023"}));
  EXPECT_EQ(foreign.Status, 2);
  EXPECT_NE(foreign.Err.find("--cpu: processor 1023 is not one this process may use"), std::string::npos)
      << foreign.Err;
}

// Runs Child in a process whose standard error is a pseudo terminal the
// test holds; returns what reached the terminal, and in Status the child's
// exit status (-1 where it did not exit).
template <typename TChild>
std::string OnATerminal(TChild Child, int& Status) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return "forkpty failed";
  if (child == 0) _exit(Child());
  std::string terminal;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    terminal.append(buffer, static_cast<std::size_t>(got));
  int status = 0;
  Status = waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return terminal;
}

// The program itself with its standard error on a terminal and its
// standard output in a file: the progress line reaches the terminal and
// never the output.
TEST(CliResults, ProgressOnTheTerminalOnly) {
  tesratest::TempFolder folder;
  const std::string out = folder.File("out.txt");
  int status = -1;
  const std::string terminal = OnATerminal(
      [&] {
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 || dup2(file, STDOUT_FILENO) < 0) return 126;
        execl(TESRABENCH_CLI_PATH, TESRABENCH_CLI_PATH, "--test", "FlipHorz", "--repeat", "3", "--misc-count", "1",
              "--misc-size", "16", static_cast<char*>(nullptr));
        return 127;
      },
      status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(terminal.find("\r\033[Ktest 1 of 1: FlipHorz, run 3 of 3, "), std::string::npos) << terminal;
  // The line is taken away before the program ends.
  EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K");
  const std::string output = Read(out);
  EXPECT_NE(output.find("FlipHorz"), std::string::npos);
  EXPECT_EQ(output.find_first_of("\r\033"), std::string::npos);
}

// A warning written while a test runs starts a line of its own: the
// progress line is taken away first, not left in front of the warning.
TEST(CliResults, AWarningDuringTheRunTakesTheProgressLineAwayFirst) {
  // Each run lasts longer than the one before it (the calibration's
  // reading and the test's grow as the cube of the reads, their difference
  // with the reads), so three runs spread far beyond what the runner lets
  // pass without a warning.
  static const TPerformanceCounter slowing = {[]() -> std::int64_t { return 1000000000; },
                                              []() -> std::int64_t {
                                                static std::int64_t reads = 0;
                                                ++reads;
                                                return reads * reads * reads * MinResolvedTicks;
                                              }};
  int status = -1;
  const std::string terminal = OnATerminal(
      [] {
        std::ostringstream out;
        return RunTerminal({"--test", "FlipHorz", "--repeat", "3", "--misc-count", "1", "--misc-size", "16"}, out,
                           std::cerr, slowing);
      },
      status);
  EXPECT_EQ(status, 0);
  const std::size_t warning = terminal.find("tesrabench-cli: warning: FlipHorz: the 3 runs spread over");
  ASSERT_NE(warning, std::string::npos) << terminal;
  ASSERT_GE(warning, 4u);
  // A terminal turns the newline into CR LF.
  const std::string before = terminal.substr(0, warning);
  EXPECT_TRUE(before.size() >= 4 &&
              (before.substr(before.size() - 4) == "\r\033[K" || before.substr(before.size() - 2) == "\r\n"))
      << terminal;
}

} // namespace
} // namespace tesrabench
