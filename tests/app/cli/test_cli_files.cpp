// The files the terminal runner reads and writes by name: whatever a name
// stands for, the run ends with exit status 2 or 1 and the reason, never
// with a signal, a hang or a file silently cut short.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../support/SmallDisk.h"
#include "../../support/TempFolder.h"
#include "CliTestSupport.h"

namespace tesrabench {
namespace {

namespace fs = std::filesystem;
using testing::RunCli;
using testing::TerminalRun;
using testing::WithoutWarnings;

const std::vector<std::string> OneQuickTest = {"--test", "FlipHorz", "--misc-count", "1", "--misc-size", "16"};

std::vector<std::string> QuickWith(std::vector<std::string> Arguments) {
  Arguments.insert(Arguments.begin(), OneQuickTest.begin(), OneQuickTest.end());
  return Arguments;
}

std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program itself, its standard output read through a pipe.
TerminalRun RunProgramIntoAPipe(const std::string& Arguments) {
  const std::string command = std::string(TESRABENCH_CLI_PATH) + " " + Arguments + " 2>/dev/null";
  TerminalRun run{-1, "", ""};
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(CliFiles, SaveToStandardOutputWritesIntoItsPipe) {
  const std::string quick = "--test FlipHorz --misc-count 1 --misc-size 16 --format csv";
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    const TerminalRun run = RunProgramIntoAPipe(quick + " --save " + name);
    EXPECT_EQ(run.Status, 0) << name;
    // The csv report, then the saved log with its line ends.
    const std::size_t log = run.Out.find("All numbers are in operations/second\r\n");
    EXPECT_EQ(run.Out.rfind("library_version,", 0), 0u) << run.Out;
    ASSERT_NE(log, std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("FlipHorz", log), std::string::npos) << run.Out;
  }
}

class CliFileTest : public ::testing::Test {
protected:
  const tesratest::TempFolder Temp;
  const fs::path Folder = Temp.Path();
};

TEST_F(CliFileTest, ABaselineThatIsNoRegularFileIsRefused) {
  fs::create_directory(Folder / "folder");
  ASSERT_EQ(::mkfifo((Folder / "pipe").c_str(), 0600), 0);
  // Larger than any report, without taking the disk: a sparse file.
  const fs::path huge = Folder / "huge.json";
  { std::ofstream(huge) << "{"; }
  fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
  const std::pair<std::string, std::string> cases[] = {
      {(Folder / "folder").string(), "Is a directory"},
      {(Folder / "missing.json").string(), "No such file or directory"},
      {(Folder / "pipe").string(), "not a regular file"},
      {huge.string(), "larger than 64 MiB"},
      {"/proc/self/mem", "Input/output error"},
      {"/dev/zero", "not a regular file"},
      {"/dev/full", "not a regular file"},
  };
  for (const auto& [name, reason] : cases) {
    if (!fs::exists(name)) continue;
    const TerminalRun run = RunCli(QuickWith({"--baseline", name}));
    EXPECT_EQ(run.Status, 2) << name;
    EXPECT_EQ(WithoutWarnings(run.Err), "tesrabench-cli: --baseline: cannot read " + name + ": " + reason + "\n");
    // Refused before anything ran.
    EXPECT_EQ(run.Out, "") << name;
  }
}

// The files a run writes besides the log, and how each names its failure.
struct TOutputFile {
  const char* Option;
  const char* Name;
  std::string Failure(const fs::path& File) const {
    return std::string("tesrabench-cli: ") + Option + ": cannot write " +
           (std::string(Option) == "--plot" ? "the plot to " : "") + File.string() + ": ";
  }
};
const TOutputFile OutputFiles[] = {{"--plot", "plot.png"}, {"--plot", "plot.svg"}, {"--report", "report.html"}};

TEST_F(CliFileTest, AnOutputIntoAPipeWithoutAReaderIsRefusedAtOnce) {
  for (const TOutputFile& output : OutputFiles) {
    const fs::path pipe = Folder / output.Name;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The program itself, so that a write that waited for a reader would
    // end in the watchdog's status (124) instead of holding the suite.
    const fs::path err = Folder / "err.txt";
    const std::string command = "timeout 120 " + std::string(TESRABENCH_CLI_PATH) +
                                " --test FlipHorz --misc-count 1 --misc-size 16 " + output.Option + " " +
                                pipe.string() + " >/dev/null 2>" + err.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output.Name;
    EXPECT_NE(ReadFile(err).find(output.Failure(pipe) + "No such device or address\n"), std::string::npos)
        << ReadFile(err);
    EXPECT_TRUE(fs::is_fifo(pipe));
  }
}

TEST_F(CliFileTest, APlotThroughALinkToAFullDeviceFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "skipped: this machine has no /dev/full";
  for (const char* name : {"plot.png", "plot.svg"}) {
    const fs::path link = Folder / name;
    fs::create_symlink("/dev/full", link);
    const TerminalRun run = RunCli(QuickWith({"--plot", link.string()}));
    EXPECT_EQ(run.Status, 1) << name;
    EXPECT_EQ(WithoutWarnings(run.Err),
              "tesrabench-cli: --plot: cannot write the plot to " + link.string() + ": No space left on device\n");
    EXPECT_EQ(fs::read_symlink(link), "/dev/full");
  }
}

TEST_F(CliFileTest, AnOutputOnAFullDiskFailsAndTheOldFileStays) {
  tesratest::SmallDisk disk(Folder / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: " << disk.Reason();
  for (const TOutputFile& output : OutputFiles) {
    const fs::path file = disk.Root() / output.Name;
    { std::ofstream(file) << "the old file"; }
    ASSERT_TRUE(disk.LeaveFree(0));
    const TerminalRun run = RunCli(QuickWith({output.Option, file.string()}));
    EXPECT_EQ(run.Status, 1) << output.Name;
    EXPECT_NE(run.Err.find(output.Failure(file) + "No space left on device\n"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(file), "the old file");
    fs::remove(file);
  }
  // Nothing but the filler is left behind.
  for (const auto& entry : fs::directory_iterator(disk.Root()))
    EXPECT_EQ(entry.path().filename(), tesratest::SmallDisk::FillerName);
}

} // namespace
} // namespace tesrabench
