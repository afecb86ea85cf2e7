/*
 * Checks what CheckMachine reports about a processor by giving it a temporary folder laid out like
 * the kernel's files, so the result does not depend on the real machine. The fixture's tests write
 * the files they need and pass Sources() pointing at them. Where core sharing matters, they also
 * set a Wait hook that rewrites proc/stat, so the readings before and after it differ by known
 * ticks. The tests outside the fixture need no folder: one parses processor lists, the other
 * changes and restores the real affinity mask.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../../support/TempFolder.h"
#include "app/cli/MachineCheck.h"

namespace tesrabench {
namespace {

// A fake /sys and /proc: the files the check reads, as the kernel writes them.
class MachineTreeTest : public ::testing::Test {
protected:
  // The stream is a temporary and closes at the end of its statement, so the text is in the file
  // before a check reads it. A second call for the same path replaces the old content, which the
  // Wait hooks rely on.
  void Write(const std::string& Path, const std::string& Text) {
    const std::filesystem::path file = Folder.Path() / Path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << Text;
  }
  TMachineSources Sources() {
    TMachineSources sources;
    sources.Sys = Folder.File("sys");
    sources.Proc = Folder.File("proc");
    return sources;
  }
  tesratest::TempFolder Folder;
};

// Part of one warning is enough, so the tests do not fix the whole wording.
bool Mentions(const TMachineCheck& Check, const std::string& Text) {
  for (const std::string& warning : Check.Warnings)
    if (warning.find(Text) != std::string::npos) return true;
  return false;
}

TEST_F(MachineTreeTest, QuietMachineGivesFactsAndNoWarning) {
  Write("sys/devices/system/cpu/online", "0-7\n");
  Write("sys/devices/system/cpu/cpu2/cpufreq/scaling_governor", "performance\n");
  Write("sys/devices/system/cpu/intel_pstate/no_turbo", "1\n");
  // The kernel's list includes the processor itself; Siblings is expected to hold only the other
  // one, 6.
  Write("sys/devices/system/cpu/cpu2/topology/thread_siblings_list", "2,6\n");
  Write("proc/loadavg", "0.50 0.40 0.30 1/200 1234\n");
  Write("proc/stat", "cpu  1 2 3 4\ncpu2 100 0 0 900 0 0 0 0\ncpu6 100 0 0 900 0 0 0 0\n");
  TMachineSources sources = Sources();
  // The counters only accumulate, so the load is in their difference: cpu6 gains 1 busy and 99
  // idle ticks, 1 / 100 = 0.01. Processor 2's own 50 % must not be taken for a sibling's.
  sources.Wait = [&] { Write("proc/stat", "cpu  1 2 3 4\ncpu2 150 0 0 950 0 0 0 0\ncpu6 101 0 0 999 0 0 0 0\n"); };
  const TMachineCheck check = CheckMachine(2, true, sources);
  EXPECT_EQ(check.Cpu, 2);
  EXPECT_EQ(check.OnlineProcessors, 8);
  EXPECT_EQ(check.Governor, "performance");
  EXPECT_EQ(check.Boost, "off");
  EXPECT_TRUE(check.HasLoad);
  EXPECT_EQ(check.Load1, 0.5L);
  EXPECT_EQ(check.Siblings, std::vector<int>{6});
  EXPECT_NEAR(static_cast<double>(check.SiblingBusy), 0.01, 1e-12);
  EXPECT_TRUE(check.Warnings.empty());
  EXPECT_EQ(MachineCheckText(check), "processor 2 (pinned), governor performance, boost off, load 0.50 0.40 0.30 on 8 "
                                     "processors, core siblings 6 (busiest 1.0 % busy)");
}

TEST_F(MachineTreeTest, EachThreatToTheFiguresIsNamed) {
  Write("sys/devices/system/cpu/online", "0-3\n");
  Write("sys/devices/system/cpu/cpu1/cpufreq/scaling_governor", "powersave\n");
  Write("sys/devices/system/cpu/cpufreq/boost", "1\n");
  Write("sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "0-1\n");
  Write("proc/loadavg", "3.75 2.00 1.00 4/200 1234\n");
  Write("proc/stat", "cpu0 0 0 0 0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0\n");
  TMachineSources sources = Sources();
  // Processor 0 gains 60 + 20 busy ticks, 15 idle and 5 waiting for I/O: 80 / 100 = 0.8 holds only
  // if that waiting counts as idle.
  sources.Wait = [&] { Write("proc/stat", "cpu0 60 0 20 15 5 0 0 0\ncpu1 0 0 0 100 0 0 0 0\n"); };
  const TMachineCheck check = CheckMachine(1, false, sources);
  EXPECT_EQ(check.Boost, "on");
  EXPECT_EQ(check.BusySibling, 0);
  EXPECT_NEAR(static_cast<double>(check.SiblingBusy), 0.8, 1e-12);
  EXPECT_TRUE(Mentions(check, "governor of processor 1 is 'powersave'"));
  EXPECT_TRUE(Mentions(check, "boost is on"));
  EXPECT_TRUE(Mentions(check, "load average is 3.75 on 4 processors"));
  EXPECT_TRUE(Mentions(check, "shares its core with processor 0, which was 80.0 % busy"));
  // The exact count also shows that running unpinned adds no warning of its own.
  EXPECT_EQ(check.Warnings.size(), 4u);
}

TEST_F(MachineTreeTest, AbsentFilesAreUnknownNotWarnings) {
  const TMachineCheck check = CheckMachine(0, false, Sources());
  EXPECT_EQ(check.Governor, "");
  EXPECT_EQ(check.Boost, "");
  EXPECT_FALSE(check.HasLoad);
  // -1 keeps "not measured" apart from 0, an idle sibling.
  EXPECT_EQ(check.SiblingBusy, -1);
  EXPECT_TRUE(check.Warnings.empty());
  EXPECT_EQ(MachineCheckText(check),
            "processor 0 (not pinned), governor not exposed, boost not exposed, no core sibling");
}

TEST(ProcessorListTest, ReadsTheKernelsNotation) {
  EXPECT_EQ(ParseProcessorList("0-3,8"), (std::vector<int>{0, 1, 2, 3, 8}));
  EXPECT_EQ(ParseProcessorList("5"), std::vector<int>{5});
  EXPECT_EQ(ParseProcessorList(""), std::vector<int>{});
  EXPECT_EQ(ParseProcessorList("x"), std::vector<int>{});
  // A reversed range gives an empty list, as unreadable text does, not an error.
  EXPECT_EQ(ParseProcessorList("3-1"), std::vector<int>{});
}

// Pinning changes this process's mask; the mask is put back afterwards.
TEST(PinTest, PinsThisAndLaterThreadsAndRefusesAForeignProcessor) {
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
  const std::vector<int> allowed = ParseProcessorList(AllowedProcessorsText());
  ASSERT_FALSE(allowed.empty());
  const int target = allowed.back();
  PinToProcessor(target);
  EXPECT_EQ(AllowedProcessorsText(), std::to_string(target));
  std::string inThread;
  // A new thread inherits the mask of the thread that creates it, so pinning first covers later
  // ones.
  std::thread([&] { inThread = AllowedProcessorsText(); }).join();
  EXPECT_EQ(inThread, std::to_string(target));
  sched_setaffinity(0, sizeof was, &was);
  EXPECT_THROW(PinToProcessor(CPU_SETSIZE + 5), EMachineError);
  EXPECT_THROW(PinToProcessor(-1), EMachineError);
}

} // namespace
} // namespace tesrabench
