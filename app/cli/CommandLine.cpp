#include "app/cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <strings.h>

#include "app/core/BenchErrors.h"

namespace tesrabench {

namespace {

struct TInputOption {
  const char* Option;
  const char* Control;
  const char* Help;
};

// In the order of the page tables: ApplyOptions relies on it for Size2 before Length2.
constexpr TInputOption InputOptions[] = {
    {"--pixel-count", "Count1", "pixel writes per test"},
    {"--pixel-size", "Size1", "side of the pixel test bitmap"},
    {"--line-count", "Count2", "lines per test"},
    {"--line-size", "Size2", "line bitmap side; caps the length at side / 2 - 1"},
    {"--line-length", "Length2", "line length"},
    {"--transfer-count", "Count3", "transfers per test"},
    {"--src-size", "SrcSize", "side of the transfer source"},
    {"--dst-size", "DstSize", "side of the transfer destination"},
    {"--misc-count", "eMiscCount", "flips per test"},
    {"--misc-size", "eMiscSize", "side of the flipped bitmap"},
};

struct TCheckOption {
  const char* Option;
  const char* Negated;
  const char* Control;
  const char* Help;
};

constexpr TCheckOption CheckOptions[] = {
    {"--randomize", "--no-randomize", "Randomize1", "pixel tests at random coordinates (default off)"},
    {"--blend", "--no-blend", "Blend", "blended transfers (default off; the transfer sequence runs both)"},
};

struct TPageName {
  const char* Name;
  TBenchPage Page;
};
constexpr TPageName PageNames[] = {
    {"pixels", bpPixels}, {"lines", bpLines}, {"transfer", bpTransfer}, {"misc", bpMisc}, {"misc.", bpMisc}};

bool SameText(const std::string& A, const std::string& B) { return strcasecmp(A.c_str(), B.c_str()) == 0; }

// "12", "-3.5" or "1e6"; the limits' own notation.
std::string NumberText(long double Value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << Value;
  return out.str();
}

std::string LimitsText(const TValueBox& Box) {
  if (Box.MinValue() >= Box.MaxValue()) return "no limits";
  return NumberText(Box.MinValue()) + " to " + NumberText(Box.MaxValue());
}

bool EndsWith(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

TCliOptions::TSweep ParseSweep(const std::string& Text) {
  const std::size_t equals = Text.find('=');
  const std::string name = Text.substr(0, equals);
  const auto input = std::find_if(std::begin(InputOptions), std::end(InputOptions),
                                  [&](const TInputOption& o) { return SweepName(o.Option) == name; });
  if (equals == std::string::npos || input == std::end(InputOptions)) {
    std::string names;
    for (const TInputOption& o : InputOptions) names += (names.empty() ? "" : ", ") + SweepName(o.Option);
    throw ECommandLineError("--sweep: '" + Text + "' is not INPUT=V1,V2,... with INPUT one of " + names);
  }
  TCliOptions::TSweep sweep{input->Option, input->Control, {}};
  std::size_t start = equals + 1;
  while (true) {
    const std::size_t comma = Text.find(',', start);
    sweep.Values.push_back(ParseNumber("--sweep " + name, Text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return sweep;
}

} // namespace

std::string SweepName(const std::string& Option) { return Option.rfind("--", 0) == 0 ? Option.substr(2) : Option; }

long double ParseNumber(const std::string& Option, const std::string& Text) {
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  auto fail = [&] { return ECommandLineError(Option + ": '" + Text + "' is not a number"); };
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) throw fail();
  }
  long double value = 0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(value)) throw fail();
  return value;
}

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
  TCliOptions options;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    std::string argument = Arguments[i];
    std::string value;
    bool hasValue = false;
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
        argument.resize(equals);
        hasValue = true;
      }
    }
    auto takeValue = [&]() -> std::string {
      if (hasValue) return value;
      if (i + 1 >= Arguments.size()) throw ECommandLineError(argument + " needs a value");
      return Arguments[++i];
    };
    auto noValue = [&] {
      if (hasValue) throw ECommandLineError(argument + " takes no value");
    };

    if (argument == "-h" || argument == "--help") {
      noValue();
      options.Help = true;
      continue;
    }
    if (argument == "--list") {
      noValue();
      options.List = true;
      continue;
    }
    if (argument == "--plain-blend") {
      noValue();
      options.PlainBlend = true;
      continue;
    }
    if (argument == "--peers" || argument == "--list-peers") {
      noValue();
      (argument == "--peers" ? options.Peers : options.ListPeers) = true;
      continue;
    }
    if (argument == "--plot-rates") {
      noValue();
      options.PlotRates = true;
      continue;
    }
    if (argument == "--no-warm-up") {
      noValue();
      options.WarmUp = false;
      continue;
    }
    if (argument == "--min-time") {
      const std::string text = takeValue();
      const long double seconds = ParseNumber(argument, text);
      // An hour a run is far beyond any use and keeps the doubling finite.
      if (seconds < 0 || seconds > 3600)
        throw ECommandLineError("--min-time: '" + text + "' is not a time from 0 to 3600 seconds");
      options.MinTime = seconds;
      continue;
    }
    if (argument == "--sweep") {
      options.Sweeps.push_back(ParseSweep(takeValue()));
      continue;
    }
    if (argument == "--plot" || argument == "--baseline") {
      std::string& file = argument == "--plot" ? options.PlotFile : options.BaselineFile;
      file = takeValue();
      if (file.empty()) throw ECommandLineError(argument + " needs a file name");
      if (argument == "--plot" && !EndsWith(file, ".svg") && !EndsWith(file, ".png"))
        throw ECommandLineError("--plot: '" + file + "' ends neither in .svg nor in .png");
      continue;
    }
    if (argument == "--fail-above") {
      const std::string text = takeValue();
      options.FailAbove = ParseNumber(argument, text);
      if (options.FailAbove < 0) throw ECommandLineError("--fail-above: '" + text + "' is below 0");
      continue;
    }
    if (argument == "--simd") {
      const std::string level = takeValue();
      if (level == "scalar")
        options.Simd = tesra::slScalar;
      else if (level == "sse2")
        options.Simd = tesra::slSse2;
      else if (level == "avx2")
        options.Simd = tesra::slAvx2;
      else
        throw ECommandLineError("--simd: '" + level + "' is not one of scalar, sse2, avx2");
      continue;
    }
    if (argument == "--page" || argument == "--test") {
      options.Runs.push_back({argument == "--page", takeValue()});
      continue;
    }
    if (argument == "--format") {
      const std::string format = takeValue();
      if (format == "text")
        options.Format = rfText;
      else if (format == "csv")
        options.Format = rfCsv;
      else if (format == "json")
        options.Format = rfJson;
      else
        throw ECommandLineError("--format: '" + format + "' is not one of text, csv, json");
      continue;
    }
    if (argument == "--repeat") {
      const std::string text = takeValue();
      int repeat = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), repeat);
      if (text.empty() || error != std::errc() || end != text.data() + text.size() || repeat < 1 || repeat > 1000)
        throw ECommandLineError("--repeat: '" + text + "' is not a whole number from 1 to 1000");
      options.Repeat = repeat;
      continue;
    }
    if (argument == "--save") {
      options.SaveFile = takeValue();
      if (options.SaveFile.empty()) throw ECommandLineError("--save needs a file name");
      continue;
    }
    const auto input = std::find_if(std::begin(InputOptions), std::end(InputOptions),
                                    [&](const TInputOption& o) { return argument == o.Option; });
    if (input != std::end(InputOptions)) {
      const std::string text = takeValue();
      options.Values.push_back({input->Control, input->Option, ParseNumber(input->Option, text)});
      continue;
    }
    const auto check = std::find_if(std::begin(CheckOptions), std::end(CheckOptions), [&](const TCheckOption& o) {
      return argument == o.Option || argument == o.Negated;
    });
    if (check != std::end(CheckOptions)) {
      noValue();
      options.Checks.push_back({check->Control, argument == check->Option});
      continue;
    }
    if (argument.rfind("-", 0) == 0) throw ECommandLineError("unknown option '" + argument + "' (see --help)");
    throw ECommandLineError("unexpected argument '" + argument + "' (tests are chosen with --page or --test)");
  }
  if (options.FailAbove >= 0 && options.BaselineFile.empty()) throw ECommandLineError("--fail-above needs --baseline");
  if (options.Sweeps.size() > 1) throw ECommandLineError("--sweep: one input at a time");
  return options;
}

void ApplyOptions(const TCliOptions& Options, TBenchPages& Pages) {
  for (const TBenchPages::TInputEntry& entry : Pages.Inputs()) {
    const auto setting = std::find_if(Options.Values.rbegin(), Options.Values.rend(),
                                      [&](const TCliOptions::TValueSetting& s) { return s.Control == entry.Name; });
    if (setting == Options.Values.rend()) continue;
    try {
      entry.Input->SetValue(setting->Value);
    } catch (const EInvalidOp&) {
      throw ECommandLineError(setting->Option + ": " + NumberText(setting->Value) + " is out of range");
    }
    const long double committed = entry.Input->Value();
    if (committed < std::numeric_limits<int>::min() || committed > std::numeric_limits<int>::max())
      throw ECommandLineError(setting->Option + ": " + NumberText(setting->Value) + " is out of range (" +
                              std::to_string(std::numeric_limits<int>::min()) + " to " +
                              std::to_string(std::numeric_limits<int>::max()) + ")");
  }
  for (const TBenchPages::TCheckEntry& entry : Pages.Checks()) {
    const auto setting = std::find_if(Options.Checks.rbegin(), Options.Checks.rend(),
                                      [&](const TCliOptions::TCheckSetting& s) { return s.Control == entry.Name; });
    if (setting != Options.Checks.rend()) entry.Check->SetChecked(setting->Checked);
  }
}

std::vector<TRunItem> ResolveRuns(const TCliOptions& Options, TBenchPages& Pages) {
  std::vector<TRunItem> items;
  auto addPage = [&](TBenchPage Page) {
    switch (Page) {
    case bpPixels: items.push_back({bpPixels, &Pages.Button1, true}); break;
    case bpLines: items.push_back({bpLines, &Pages.Button2, true}); break;
    case bpTransfer: items.push_back({bpTransfer, &Pages.Button3, true}); break;
    case bpMisc:
      items.push_back({bpMisc, &Pages.Button4, false});
      items.push_back({bpMisc, &Pages.Button5, false});
      break;
    }
  };
  if (Options.Runs.empty()) {
    for (int page = 0; page < BenchPageCount; ++page) addPage(static_cast<TBenchPage>(page));
    return items;
  }
  const std::vector<TBenchPages::TCommandEntry> commands = Pages.Commands();
  for (const TCliOptions::TRunRequest& request : Options.Runs) {
    if (request.Page) {
      const auto page = std::find_if(std::begin(PageNames), std::end(PageNames),
                                     [&](const TPageName& p) { return SameText(request.Name, p.Name); });
      if (page == std::end(PageNames))
        throw ECommandLineError("--page: unknown page '" + request.Name + "' (pixels, lines, transfer, misc)");
      addPage(page->Page);
      continue;
    }
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const TBenchPages::TCommandEntry& c) {
      return SameText(request.Name, c.Command->Caption());
    });
    if (command == commands.end())
      throw ECommandLineError("--test: no test is called '" + request.Name + "' (see --list)");
    items.push_back({command->Page, command->Command, command->RunAll});
  }
  return items;
}

std::string HelpText(TBenchPages& Pages) {
  std::ostringstream out;
  out << "Usage: tesrabench-cli [OPTION]...\n"
         "Runs the Tesra benchmark in the terminal and prints the results log the\n"
         "window shows. Without --page or --test it runs every page: the pixel, line\n"
         "and transfer sequences, then FlipHorz and FlipVert.\n"
         "\n"
         "What to run (repeatable, run in the order given):\n"
         "  --page NAME          a page's tests: pixels, lines, transfer or misc\n"
         "  --test CAPTION       one test by its button's caption, such as LineAS or\n"
         "                       \"StretchTransfer (Spline)\"; a run-all caption such as\n"
         "                       \"All Line Functions\" runs that page's sequence\n"
         "  --list               list the pages with their inputs and buttons, then exit\n"
         "\n"
         "Inputs (a value beyond a box's limits is clamped to them and rounded to a\n"
         "whole number, halves to even, as the box commits it):\n";
  std::vector<TBenchPages::TInputEntry> inputs = Pages.Inputs();
  for (const TInputOption& option : InputOptions) {
    const auto entry = std::find_if(inputs.begin(), inputs.end(), [&](const TBenchPages::TInputEntry& e) {
      return std::string(e.Name) == option.Control;
    });
    std::string head = std::string("  ") + option.Option + " N";
    head.resize(std::max<std::size_t>(head.size() + 1, 23), ' ');
    out << head << option.Control << ": " << option.Help << "\n"
        << std::string(23, ' ') << "(default " << NumberText(entry->Input->Value()) << "; " << LimitsText(*entry->Input)
        << ")\n";
  }
  for (const TCheckOption& option : CheckOptions) {
    std::string head = std::string("  ") + option.Option + ", " + option.Negated;
    out << head << "\n" << std::string(23, ' ') << option.Control << ": " << option.Help << "\n";
  }
  out << "\n"
         "Report:\n"
         "  --format FORMAT      text (default): the log; csv or json: one record per run\n"
         "                       of a test with its count, time, rate and page settings\n"
         "  --repeat N           run each test N times and log the median rate with the\n"
         "                       spread below it, warning above 10 % (default 1; csv and\n"
         "                       json give every run)\n"
         "  --save FILE          also write the log to FILE as the window's Save does\n"
         "                       (default: none)\n"
         "  --plain-blend        use the plain blend routines even where MMX is present\n"
         "                       (default: MMX where the processor has it)\n"
         "  --simd LEVEL         scalar, sse2 or avx2: the widest instruction set the\n"
         "                       library may use, lowered to what the processor has\n"
         "                       (default: the widest it has)\n"
         "\n"
         "Peers, timing and comparison:\n"
         "  --peers              after each test, the same work in Qt's raster engine,\n"
         "                       pixman and Cairo (and memcpy for the flips and a 1:1\n"
         "                       copy), each peer's every call for it, round by round;\n"
         "                       one line per peer with the rate of its best call and\n"
         "                       ours as a multiple of it (default off)\n"
         "  --list-peers         print the table of equivalent work, then exit\n"
         "  --no-warm-up         time each test's first run, as the window does (default:\n"
         "                       one unlogged run first, so cold code and caches are not\n"
         "                       timed)\n"
         "  --min-time SECONDS   double each test's count until one run lasts that long;\n"
         "                       a \"Test Cycles\" line names a count that changed (default 0:\n"
         "                       the count as set)\n"
         "  --sweep INPUT=V1,... run the tests once per value of an input named as its\n"
         "                       option without the dashes, e.g. dst-size=32,64,128\n"
         "                       (default: none)\n"
         "  --plot FILE          draw into FILE.svg or FILE.png: with --peers our rate over\n"
         "                       the best peer's per test, else the rates (a bar chart,\n"
         "                       or rate against the swept value) (default: none)\n"
         "  --plot-rates         with --peers, plot the rates of every side instead\n"
         "  --baseline FILE      compare with an earlier --format json run: per test the\n"
         "                       ratio new/old and whether it lies beyond both spreads\n"
         "  --fail-above PERCENT with --baseline: exit 3 when a test is slower by more\n"
         "                       than PERCENT beyond the larger of the two spreads\n"
         "  -h, --help           show this text and exit\n"
         "\n"
         "Exit status: 0 when every test ran, 1 when a test, the save or the plot\n"
         "failed, 2 for a command line or a baseline that cannot be used, 3 when\n"
         "--fail-above found a slower test.\n";
  return out.str();
}

std::string ListText(TBenchPages& Pages) {
  std::ostringstream out;
  const auto inputs = Pages.Inputs();
  const auto checks = Pages.Checks();
  const auto commands = Pages.Commands();
  for (int p = 0; p < BenchPageCount; ++p) {
    const TBenchPage page = static_cast<TBenchPage>(p);
    out << PageCaption(page) << " (--page " << PageNames[p].Name << ")\n";
    for (const auto& entry : inputs) {
      if (entry.Page != page) continue;
      const auto option = std::find_if(std::begin(InputOptions), std::end(InputOptions),
                                       [&](const TInputOption& o) { return std::string(o.Control) == entry.Name; });
      out << "  input  " << entry.Name << " (" << option->Option << "): " << NumberText(entry.Input->Value()) << ", "
          << LimitsText(*entry.Input) << "\n";
    }
    for (const auto& entry : checks) {
      if (entry.Page != page) continue;
      const auto option = std::find_if(std::begin(CheckOptions), std::end(CheckOptions),
                                       [&](const TCheckOption& o) { return std::string(o.Control) == entry.Name; });
      out << "  check  " << entry.Name << " (" << option->Option << "): " << (entry.Check->Checked() ? "on" : "off")
          << "\n";
    }
    for (const auto& entry : commands) {
      if (entry.Page != page) continue;
      out << "  test   \"" << entry.Command->Caption() << "\"" << (entry.RunAll ? " (the page's sequence)" : "");
      if (entry.Command == &Pages.bStretchGDI) out << " (logs Canvas.StretchDraw, or AlphaBlend with --blend)";
      out << "\n";
    }
  }
  return out.str();
}

} // namespace tesrabench
