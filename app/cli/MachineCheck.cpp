/*
 * Reads kernel files and turns them into facts and warnings about one processor, and pins the
 * process's threads to a processor. CheckMachine picks the processor first, because the later
 * paths are built from its number, then gathers the facts and derives the warnings from them. A
 * file that cannot be read leaves its field at the empty or zero default and raises no warning.
 * MachineCheckText formats the result without reading anything again. Pinning is separate:
 * PinToProcessor checks the request against the allowed list, which passes through the same text
 * form that AllowedProcessorsText shows to the user.
 */
#include "app/cli/MachineCheck.h"

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli/RunSummary.h"

namespace tesrabench {

namespace {

// The first line of a kernel file, without its newline; empty where absent.
std::string ReadLine(const std::string& Path) {
  std::ifstream in(Path);
  std::string line;
  // Trailing spaces go too, because callers compare the result with exact words such as
  // "performance" or "1".
  if (!in || !std::getline(in, line)) return "";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string CpuPath(const TMachineSources& Sources, int Cpu, const std::string& Tail) {
  return Sources.Sys + "/devices/system/cpu/cpu" + std::to_string(Cpu) + "/" + Tail;
}

// The first file holding exactly 0 or 1 decides. An absent file reads as empty, matches neither
// and lets the next one be tried; an empty result means unknown, not off.
std::string BoostOf(const TMachineSources& Sources, int Cpu) {
  const std::string cpu = Sources.Sys + "/devices/system/cpu/";
  // Newer kernels say it per policy, acpi-cpufreq for all, intel_pstate the other way round.
  for (const std::string& path : {CpuPath(Sources, Cpu, "cpufreq/boost"), cpu + "cpufreq/boost"}) {
    const std::string value = ReadLine(path);
    if (value == "1") return "on";
    if (value == "0") return "off";
  }
  // This flag is inverted: 0 means turbo is permitted, so it reports "on".
  const std::string noTurbo = ReadLine(cpu + "intel_pstate/no_turbo");
  if (noTurbo == "0") return "on";
  if (noTurbo == "1") return "off";
  return "";
}

// Ticks counted since boot, so a single reading says little about the present; a share needs the
// difference of two.
struct TCpuTimes {
  unsigned long long Busy = 0;
  unsigned long long Total = 0;
};

// Per processor, from /proc/stat: user nice system idle iowait irq softirq steal.
std::vector<std::pair<int, TCpuTimes>> ReadCpuTimes(const TMachineSources& Sources) {
  std::vector<std::pair<int, TCpuTimes>> times;
  std::ifstream in(Sources.Proc + "/stat");
  std::string line;
  while (std::getline(in, line)) {
    // The digit test skips the summary line, which has a space after "cpu", and keeps "cpu0",
    // "cpu1" and so on.
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    int cpu = -1;
    fields >> cpu;
    unsigned long long value = 0;
    TCpuTimes t;
    // Stops after eight fields because the guest times that follow are already contained in user
    // and nice. For "cpu3 10 0 5 80 5 0 0 0" Total is 100 and Busy is 15.
    for (int i = 0; i < 8 && fields >> value; ++i) {
      t.Total += value;
      // Idle and waiting for the disk are not work.
      if (i != 3 && i != 4) t.Busy += value;
    }
    times.push_back({cpu, t});
  }
  return times;
}

// Falls back to processor 0 on failure so that the paths built from the number stay well formed.
// An unpinned thread may move to another processor right after the call.
int CurrentProcessor() {
  const int cpu = sched_getcpu();
  return cpu >= 0 ? cpu : 0;
}

std::string FixedText(long double Value) {
  // Two decimals through the reports' own formatting, never the locale's comma.
  return RatioText(Value);
}

} // namespace

// Splits at commas, then at the first dash: "0-3,8" gives the range 0 to 3 and the single 8. Empty
// parts are skipped, but one part that is malformed, negative or descending discards the whole
// list, so callers get no partial result.
std::vector<int> ParseProcessorList(const std::string& Text) {
  std::vector<int> cpus;
  std::istringstream in(Text);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part.empty()) continue;
    const std::size_t dash = part.find('-');
    try {
      std::size_t used = 0;
      const int first = std::stoi(part.substr(0, dash), &used);
      // stoi stops quietly at the first character it cannot use; comparing the length consumed
      // rejects a part like "8x".
      if (used != part.substr(0, dash).size()) return {};
      int last = first;
      if (dash != std::string::npos) last = std::stoi(part.substr(dash + 1));
      // The kernel's lists never span more than its processors.
      if (first < 0 || last < first || last - first > 65536) return {};
      for (int cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    } catch (const std::exception&) {
      // stoi throws for text without a number and for one that does not fit an int; both count as
      // "not a list".
      return {};
    }
  }
  return cpus;
}

TMachineCheck CheckMachine(int Cpu, bool Pinned, const TMachineSources& Sources) {
  TMachineCheck check;
  check.Cpu = Cpu >= 0 ? Cpu : CurrentProcessor();
  check.Pinned = Pinned;
  check.OnlineProcessors =
      static_cast<int>(ParseProcessorList(ReadLine(Sources.Sys + "/devices/system/cpu/online")).size());
  check.Governor = ReadLine(CpuPath(Sources, check.Cpu, "cpufreq/scaling_governor"));
  check.Boost = BoostOf(Sources, check.Cpu);
  {
    std::istringstream load(ReadLine(Sources.Proc + "/loadavg"));
    // The kernel writes a decimal point whatever the user's locale, so the stream must not expect
    // a comma. HasLoad is set after all three averages have parsed.
    load.imbue(std::locale::classic());
    double l1 = 0, l5 = 0, l15 = 0;
    if (load >> l1 >> l5 >> l15) {
      check.HasLoad = true;
      check.Load1 = l1;
      check.Load5 = l5;
      check.Load15 = l15;
    }
  }
  // The kernel's list names the processor itself as well, so it is filtered out.
  for (int sibling : ParseProcessorList(ReadLine(CpuPath(Sources, check.Cpu, "topology/thread_siblings_list"))))
    if (sibling != check.Cpu) check.Siblings.push_back(sibling);

  // Without a sibling there is nothing to measure, and the check skips the wait.
  if (!check.Siblings.empty()) {
    const auto before = ReadCpuTimes(Sources);
    if (Sources.Wait)
      Sources.Wait();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto after = ReadCpuTimes(Sources);
    for (int sibling : check.Siblings) {
      const auto find = [&](const std::vector<std::pair<int, TCpuTimes>>& Times) {
        return std::find_if(Times.begin(), Times.end(), [&](const auto& Entry) { return Entry.first == sibling; });
      };
      const auto b = find(before), a = find(after);
      // Skips a sibling missing from either reading, and one whose total did not advance: the
      // subtraction is unsigned and its result is the divisor below.
      if (b == before.end() || a == after.end() || a->second.Total <= b->second.Total) continue;
      // If Busy goes from 15 to 35 while Total goes from 100 to 200, the share is 20 / 100 = 0.2,
      // enough for the warning below.
      const long double busy = static_cast<long double>(a->second.Busy - b->second.Busy) /
                               static_cast<long double>(a->second.Total - b->second.Total);
      // The start value of -1 lets a fully idle sibling, at 0, still count as measured. On a tie
      // the earlier sibling stays.
      if (busy > check.SiblingBusy) {
        check.SiblingBusy = busy;
        check.BusySibling = sibling;
      }
    }
  }

  const std::string cpuName = "processor " + std::to_string(check.Cpu);
  if (!check.Governor.empty() && check.Governor != "performance")
    check.Warnings.push_back("the frequency governor of " + cpuName + " is '" + check.Governor +
                             "', not 'performance': the clock, and so the rates, may change during the run");
  if (check.Boost == "on")
    check.Warnings.push_back("boost is on: the clock follows temperature and load, so rates may drift");
  // The limit is half the online processors, divided as a real number: 4.0 for eight processors,
  // 2.5 for five. A load exactly at the limit does not warn.
  if (check.HasLoad && check.OnlineProcessors > 0 && check.Load1 > check.OnlineProcessors / 2.0L)
    check.Warnings.push_back("the load average is " + FixedText(check.Load1) + " on " +
                             std::to_string(check.OnlineProcessors) +
                             " processors: other work competes for the processors and the memory");
  if (check.SiblingBusy > 0.10L)
    check.Warnings.push_back(cpuName + " shares its core with processor " + std::to_string(check.BusySibling) +
                             ", which was " + PercentText(check.SiblingBusy) + " % busy");
  return check;
}

std::string MachineCheckText(const TMachineCheck& Check) {
  std::string text = "processor " + std::to_string(Check.Cpu) + (Check.Pinned ? " (pinned)" : " (not pinned)");
  text += ", governor " + (Check.Governor.empty() ? std::string("not exposed") : Check.Governor);
  text += ", boost " + (Check.Boost.empty() ? std::string("not exposed") : Check.Boost);
  if (Check.HasLoad)
    text += ", load " + FixedText(Check.Load1) + " " + FixedText(Check.Load5) + " " + FixedText(Check.Load15);
  if (Check.OnlineProcessors > 0) text += " on " + std::to_string(Check.OnlineProcessors) + " processors";
  if (Check.Siblings.empty()) {
    text += ", no core sibling";
  } else {
    text += ", core siblings";
    for (int sibling : Check.Siblings) text += " " + std::to_string(sibling);
    // Zero is a real measurement and is shown; -1 means no sibling could be measured.
    if (Check.SiblingBusy >= 0) text += " (busiest " + PercentText(Check.SiblingBusy) + " % busy)";
  }
  return text;
}

// Joins neighbouring processors into ranges. With 0, 1, 2, 3 and 8 allowed, the first pass runs
// last up to 3 and writes "0-3", the loop resumes at 4, and 8 adds ",8". Empty when the mask
// cannot be read.
std::string AllowedProcessorsText() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "";
  std::string text;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    text += (text.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
    cpu = last;
  }
  return text;
}

void PinToProcessor(int Cpu) {
  // If the mask could not be read this list is empty, and any request is refused below.
  const std::vector<int> allowed = ParseProcessorList(AllowedProcessorsText());
  if (Cpu < 0 || std::find(allowed.begin(), allowed.end(), Cpu) == allowed.end())
    throw EMachineError("--cpu: processor " + std::to_string(Cpu) + " is not one this process may use (" +
                        AllowedProcessorsText() + ")");
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(Cpu, &set);
  // Each thread has its own mask: pin those that already run (Qt's pools),
  // then this one, whose mask the threads started later inherit.
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      // The entries "." and ".." convert to 0 and are skipped. Failures here are ignored, since a
      // thread may end while the directory is being read; the call for this thread, after the
      // loop, decides whether pinning succeeded.
      const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (tid > 0) sched_setaffinity(tid, sizeof set, &set);
    }
    closedir(tasks);
  }
  if (sched_setaffinity(0, sizeof set, &set) != 0)
    throw EMachineError("--cpu: cannot pin the run to processor " + std::to_string(Cpu) + ": " + std::strerror(errno));
}

} // namespace tesrabench
