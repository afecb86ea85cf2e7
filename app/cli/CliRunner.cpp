#include "app/cli/CliRunner.h"

#include <exception>

#include "app/core/BenchHarness.h"
#include "app/core/BenchPages.h"
#include "app/cli/CliReport.h"
#include "app/cli/CommandLine.h"
#include "tesra/Tesra_Blend.h"
#include "tesra/Tesra_Dispatch.h"

namespace tesrabench {

namespace {

constexpr const char* ProgramName = "tesrabench-cli";

// Puts the blend set back as it was, so that a caller in the same process
// (a test) does not inherit the plain set.
class TBlendSetChoice {
public:
  explicit TBlendSetChoice(bool Plain) : FWasMmx(tesra::MmxSetActive()) {
    if (Plain) tesra::SelectBlendSet(false);
  }
  ~TBlendSetChoice() { tesra::SelectBlendSet(FWasMmx); }
  TBlendSetChoice(const TBlendSetChoice&) = delete;
  TBlendSetChoice& operator=(const TBlendSetChoice&) = delete;

private:
  bool FWasMmx;
};

// The same for the instruction-set level.
class TSimdChoice {
public:
  explicit TSimdChoice(std::optional<tesra::TSimdLevel> Level) : FWas(tesra::SimdLevel()) {
    if (Level) tesra::SelectSimdLevel(*Level);
  }
  ~TSimdChoice() { tesra::SelectSimdLevel(FWas); }
  TSimdChoice(const TSimdChoice&) = delete;
  TSimdChoice& operator=(const TSimdChoice&) = delete;

private:
  tesra::TSimdLevel FWas;
};

void RunItem(TBenchHarness& Harness, const TRunItem& Item) {
  switch (Item.Page) {
  case bpPixels:
    Item.RunAll ? Harness.bAllPixelClick(Item.Command) : Harness.bPixelClick(Item.Command);
    break;
  case bpLines:
    Item.RunAll ? Harness.bAllLinesClick(Item.Command) : Harness.bLineClick(Item.Command);
    break;
  case bpTransfer:
    Item.RunAll ? Harness.bAllTransferClick(Item.Command) : Harness.bTransferClick(Item.Command);
    break;
  case bpMisc:
    Harness.bMiscClick(Item.Command);
    break;
  }
}

} // namespace

int RunTerminal(const std::vector<std::string>& Arguments, std::ostream& Out, std::ostream& Err) {
  TBenchPages pages;
  TCliOptions options;
  std::vector<TRunItem> runs;
  try {
    options = ParseCommandLine(Arguments);
    if (options.Help) {
      Out << HelpText(pages);
      return 0;
    }
    if (options.List) {
      Out << ListText(pages);
      return 0;
    }
    runs = ResolveRuns(options, pages);
  } catch (const ECommandLineError& e) {
    Err << ProgramName << ": " << e.what() << "\n";
    return 2;
  }

  TBlendSetChoice blendSet(options.PlainBlend);
  TSimdChoice simdLevel(options.Simd);
  TBenchHarness harness(pages.Controls());
  pages.Size2.OnChange = [&](TValueBox* Sender) { harness.Size2Change(Sender); };
  try {
    ApplyOptions(options, pages);
  } catch (const ECommandLineError& e) {
    Err << ProgramName << ": " << e.what() << "\n";
    return 2;
  }
  harness.Repeats = options.Repeat;

  std::vector<TReportRecord> records;
  if (options.Format == rfText) {
    harness.LogMemo.OnLineAdded = [&](const std::string& Line) { Out << Line << std::endl; };
  } else {
    harness.OnResult = [&](const TBenchResult& Result) { records.push_back(MakeRecord(Result, pages)); };
  }

  harness.FormCreate();
  int status = 0;
  for (const TRunItem& item : runs) {
    try {
      RunItem(harness, item);
    } catch (const std::exception& e) {
      // As in the window: the test (and its sequence) ends, the program goes on.
      Err << ProgramName << ": " << item.Command->Caption() << ": " << e.what() << "\n";
      status = 1;
    }
  }

  if (options.Format == rfCsv) Out << CsvReport(CurrentFacts(options.Repeat), records);
  if (options.Format == rfJson) Out << JsonReport(CurrentFacts(options.Repeat), records);
  Out.flush();

  if (!options.SaveFile.empty()) {
    try {
      harness.SaveLog(options.SaveFile);
    } catch (const std::exception& e) {
      Err << ProgramName << ": " << e.what() << "\n";
      status = 1;
    }
  }
  return status;
}

} // namespace tesrabench
