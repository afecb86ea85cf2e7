// What the machine does to the figures: the frequency governor, boost,
// the load average and a busy sibling of the processor the run uses, read
// at the start of a run from /sys and /proc where Linux exposes them; and
// the pinning of the run to one processor.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesrabench {

class EMachineError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TMachineCheck {
  // The processor the run uses: the pinned one, else the one it was on.
  int Cpu = -1;
  bool Pinned = false;
  int OnlineProcessors = 0;
  // Empty where the kernel does not say.
  std::string Governor;
  // "on", "off" or empty.
  std::string Boost;
  bool HasLoad = false;
  long double Load1 = 0, Load5 = 0, Load15 = 0;
  // The processors sharing Cpu's core, Cpu left out.
  std::vector<int> Siblings;
  // The busiest sibling's share of busy time while the check watched
  // (0..1); -1 where unknown or there is no sibling.
  long double SiblingBusy = -1;
  int BusySibling = -1;
  // What may spoil the figures, one sentence each.
  std::vector<std::string> Warnings;
};

struct TMachineSources {
  // Roots of the kernel's files; a test points them at a fake tree.
  std::string Sys = "/sys";
  std::string Proc = "/proc";
  // Runs between the two readings of the processors' times; the
  // siblings' busy share is measured over it.
  std::function<void()> Wait;
};

// Reads the facts for processor Cpu (-1: the one this thread runs on).
TMachineCheck CheckMachine(int Cpu, bool Pinned, const TMachineSources& Sources = {});

// "governor performance, boost off, load 0.12 0.30 0.25 on 8 processors, ..."
std::string MachineCheckText(const TMachineCheck& Check);

// Pins every thread of this process, and so the threads it starts later,
// to processor Cpu. Raises EMachineError naming the processors allowed.
void PinToProcessor(int Cpu);

// The processors this process may run on, as "0-3,8".
std::string AllowedProcessorsText();

// "0-3,8" as {0, 1, 2, 3, 8}; empty for text that is not a list.
std::vector<int> ParseProcessorList(const std::string& Text);

} // namespace tesrabench
