// Output that cannot be written is a failure the user hears of: a message
// on standard error and exit status 1, never a silent 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/cli/CliRunner.h"

namespace tesrabench {
namespace {

// A stream buffer that refuses every byte, as a full disk does.
class FullBuffer : public std::streambuf {
protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(RunTerminal, OutputThatCannotBeWrittenExitsWithStatusOne) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"--list"},
      {"--page", "misc", "--misc-count", "1", "--misc-size", "4"},
      {"--page", "misc", "--misc-count", "1", "--misc-size", "4", "--format", "json"}};
  for (const auto& arguments : commands) {
    FullBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunTerminal(arguments, out, err), 1) << arguments[0];
    EXPECT_NE(err.str().find("tesrabench-cli: cannot write the output"), std::string::npos) << err.str();
  }
  // A command line that is refused keeps its own status.
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(RunTerminal({"--no-such-option"}, out, err), 2);
}

// The program itself, writing into the machine's /dev/full.
TEST(RunTerminal, TheProgramReportsAFullStandardOutput) {
  if (std::FILE* probe = std::fopen("/dev/full", "w")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "skipped: this machine has no /dev/full";
  }
  for (const char* arguments : {"--help", "--page misc --misc-count 1 --misc-size 4 --format json"}) {
    const std::string command = std::string(TESRABENCH_CLI_PATH) + " " + arguments + " >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
  }
}

} // namespace
} // namespace tesrabench
