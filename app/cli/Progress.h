// One updating line on a terminal while a long run goes on: which test of
// how many, its name, the time spent and an estimate of the time left.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace tesrabench {

class TProgress {
public:
  // Clock gives seconds from any fixed start. A disabled progress writes nothing.
  TProgress(std::ostream& Terminal, bool Enabled, int Tests, int Repeats, std::function<double()> Clock);
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // Run Run (1 to Repeats) of the test Name is measured.
  void RunDone(const std::string& Name, int Run);
  // The test whose runs were counted is logged.
  void TestDone();
  // Takes the line away, so that other text can be written.
  void Clear();
  // Draws the line again after other text.
  void Redraw();

  // "test 3 of 12: LineAS, run 2 of 5, 0:42 elapsed, about 1:30 left".
  std::string Line() const;

private:
  std::ostream& FTerminal;
  bool FEnabled;
  int FTests;
  int FRepeats;
  std::function<double()> FClock;
  double FStart;
  int FTestsDone = 0;
  int FRunsDone = 0;
  std::string FName;
  bool FShown = false;
};

// True where Err is this process's standard error and that is a terminal.
bool IsTerminal(const std::ostream& Err);

// "1:05", "1:02:03".
std::string DurationText(double Seconds);

} // namespace tesrabench
