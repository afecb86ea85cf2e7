/*
 * Turns the command line of tesrabench-cli into settings for the benchmark pages and a list of
 * tests to run. Constant tables describe the options, and both the Qt-based parser and the help
 * text read them, so a new table row shows up in both. ParseCommandLine comes first: it applies
 * the options in the order given and then checks the combinations that need the whole line.
 * ApplyOptions then writes values and check boxes to the pages, and ResolveRuns turns the page and
 * test names into commands of those pages. HelpText and ListText print the boxes' present values,
 * so they show the defaults only while the pages are untouched. An unusable command line leaves as
 * ECommandLineError.
 */
#include "app/cli/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <strings.h>

#include "app/core/BenchErrors.h"

namespace tesrabench {

namespace {

// ---------------------------------------------------------------------------
// The options, each described once: the parser and the help text are both
// made from these tables.

struct TInputOption {
  // Long name with its dashes. SweepName strips them for --sweep, so "--dst-size" is also the
  // sweep input "dst-size".
  const char* Option;
  // Must equal the Name of an entry in Pages.Inputs(): ApplyOptions, HelpText and ListText join
  // the two by this text, and some of these lookups use the result without testing for a miss.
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

// A check box has two switches, one for each state. Both end up as settings of the same Control,
// so whichever stands last on the command line decides.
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

// The parts of the help text, in order; the inputs and check boxes above
// list themselves under osInputs.
enum TSection { osRun, osInputs, osReport, osCompare, osKeep };

// Indexed by TSection in HelpText, so the headings must stay in the order of the enumerators, one
// for each.
constexpr const char* SectionHeadings[] = {
    "What to run (repeatable, run in the order given):\n",
    ("Inputs (a value beyond a box's limits is clamped to them and rounded to a\n"
     "whole number, halves to even, as the box commits it):\n"),
    "Report:\n",
    "Peers, timing and comparison:\n",
    "Keeping results and the machine:\n",
};

// Processor numbers the kernel's affinity masks can name.
constexpr int MaxProcessors = 1024;

// Stores the value of an option, or raises ECommandLineError. Option is the
// option's long name with its dashes; Value is empty for a switch.
using TApplyOption = void (*)(TCliOptions& Options, const std::string& Option, const std::string& Value);

// One option outside the inputs and check boxes. The rows are constants that live as long as the
// program, which lets the parser keep references to them.
struct TOptionRow {
  TSection Section;
  // The long name with its dashes, and a one-letter alias or nullptr.
  const char* Option;
  // Written with its single dash, as "-h"; the help prints it that way and ParserName removes the
  // dash for the parser.
  const char* Short;
  // What the value is, for the help ("N", "FILE"); nullptr: a switch.
  const char* ValueName;
  // Lines after the first start below the first line's text.
  const char* Help;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // arrives as arguments.
  TApplyOption Apply;
};

std::string NumberText(long double Value);

// An empty file name stands for "option not given" in the checks of ParseCommandLine. "--save="
// would otherwise pass as if the option were absent, so it is refused here.
std::string RequiredFile(const std::string& Option, const std::string& Value) {
  if (Value.empty()) throw ECommandLineError(Option + " needs a file name");
  return Value;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the tail. Case counts: "a.SVG" does not end in ".svg".
bool EndsWith(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Declared ahead because the --sweep row below calls it, while its body needs SweepName and
// ParseNumber.
TCliOptions::TSweep ParseSweep(const std::string& Text);

// One of Names (as the option accepts them), or the option's refusal.
template <typename T, std::size_t N>
T OneOf(const std::string& Option, const std::string& Value, const std::pair<const char*, T> (&Names)[N]) {
  // Collects the names passed over so far. When the loop ends without a match it holds the full
  // list for the message, such as "text, csv, json".
  std::string list;
  for (const auto& [name, value] : Names) {
    if (Value == name) return value;
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  throw ECommandLineError(Option + ": '" + Value + "' is not one of " + list);
}

// The first member is matched exactly, case included, and the order here is the order in the
// refusal's list.
constexpr std::pair<const char*, TReportFormat> FormatNames[] = {{"text", rfText}, {"csv", rfCsv}, {"json", rfJson}};
constexpr std::pair<const char*, tesra::TSimdLevel> SimdNames[] = {
    {"scalar", tesra::slScalar}, {"sse2", tesra::slSse2}, {"avx2", tesra::slAvx2}, {"avx512", tesra::slAvx512}};

// The help prints the rows of a section in the order they have here. An Apply checks what it can
// from its own value alone; rules between options wait for ParseCommandLine, since the other
// option may still follow.
const TOptionRow OptionRows[] = {
    {osRun, "--page", nullptr, "NAME", "a page's tests: pixels, lines, transfer or misc",
     [](TCliOptions& O, const std::string&, const std::string& V) {
       // True marks a page request, false a test caption. The name itself is checked in
       // ResolveRuns, where the pages are at hand.
       O.Runs.push_back({true, V});
     }},
    {osRun, "--test", nullptr, "CAPTION",
     "one test by its button's caption, such as LineAS or\n"
     "\"StretchTransfer (Spline)\"; a run-all caption such as\n"
     "\"All Line Functions\" runs that page's sequence",
     [](TCliOptions& O, const std::string&, const std::string& V) {
       O.Runs.push_back({false, V});
     }},
    {osRun, "--list", nullptr, nullptr, "list the pages with their inputs and buttons, then exit",
     [](TCliOptions& O, const std::string&, const std::string&) { O.List = true; }},

    {osReport, "--format", nullptr, "FORMAT",
     "text (default): the log; csv or json: one record per run\n"
     "of a test with its count, time, rate and page settings",
     [](TCliOptions& O, const std::string& Option, const std::string& V) { O.Format = OneOf(Option, V, FormatNames); }},
    {osReport, "--repeat", nullptr, "N",
     "run each test N times and log the median rate with the\n"
     "spread below it, warning above 10 % (default 1; csv and\n"
     "json give every run)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       int repeat = 0;
       const auto [end, error] = std::from_chars(V.data(), V.data() + V.size(), repeat);
       // from_chars stops at the first character it cannot use, so "5x" is caught by the end test
       // and "99999999999" by the error code. It takes no leading plus either, so "+5" is refused
       // here although ParseNumber would accept it.
       if (V.empty() || error != std::errc() || end != V.data() + V.size() || repeat < 1 || repeat > 1000)
         throw ECommandLineError(Option + ": '" + V + "' is not a whole number from 1 to 1000");
       O.Repeat = repeat;
     }},
    {osReport, "--save", nullptr, "FILE",
     "also write the log to FILE as the window's Save does\n"
     "(default: none)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) { O.SaveFile = RequiredFile(Option, V); }},
    {osReport, "--plain-blend", nullptr, nullptr,
     "use the plain blend routines even where MMX is present\n"
     "(default: MMX where the processor has it)",
     [](TCliOptions& O, const std::string&, const std::string&) { O.PlainBlend = true; }},
    {osReport, "--simd", nullptr, "LEVEL",
     "scalar, sse2, avx2 or avx512: the widest instruction\n"
     "set the library may use, lowered to what the processor\n"
     "has (default: the widest it has)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) { O.Simd = OneOf(Option, V, SimdNames); }},

    {osCompare, "--peers", nullptr, nullptr,
     "after each test, the same work in Qt's raster engine,\n"
     "pixman and Cairo (and memcpy for the flips and a 1:1\n"
     "copy), each peer's every call for it, round by round;\n"
     "one line per peer with the rate of its best call and\n"
     "ours as a multiple of it (default off)",
     [](TCliOptions& O, const std::string&, const std::string&) { O.Peers = true; }},
    {osCompare, "--list-peers", nullptr, nullptr, "print the table of equivalent work, then exit",
     [](TCliOptions& O, const std::string&, const std::string&) { O.ListPeers = true; }},
    {osCompare, "--no-warm-up", nullptr, nullptr,
     "time each test's first run, as the window does (default:\n"
     "one unlogged run first, so cold code and caches are not\n"
     "timed)",
     [](TCliOptions& O, const std::string&, const std::string&) { O.WarmUp = false; }},
    {osCompare, "--min-time", nullptr, "SECONDS",
     "double each test's count until one run lasts that long;\n"
     "a \"Test Cycles\" line names a count that changed (default 0:\n"
     "the count as set)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       // ParseNumber has already refused infinities and NaN. A NaN would slip through the range
       // test below, as both its comparisons would be false.
       const long double seconds = ParseNumber(Option, V);
       // An hour a run is far beyond any use and keeps the doubling finite.
       if (seconds < 0 || seconds > 3600)
         throw ECommandLineError(Option + ": '" + V + "' is not a time from 0 to 3600 seconds");
       O.MinTime = seconds;
     }},
    {osCompare, "--sweep", nullptr, "INPUT=V1,...",
     "run the tests once per value of an input named as its\n"
     "option without the dashes, e.g. dst-size=32,64,128\n"
     "(default: none)",
     [](TCliOptions& O, const std::string&, const std::string& V) { O.Sweeps.push_back(ParseSweep(V)); }},
    {osCompare, "--plot", nullptr, "FILE",
     "draw into FILE.svg or FILE.png: with --peers our rate\n"
     "over the best peer's per test, else the rates (a bar\n"
     "chart, or rate against the swept value) (default: none)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       // The field is set before the ending is checked; that does no harm, because a throw
       // discards the whole TCliOptions that Parse is filling.
       O.PlotFile = RequiredFile(Option, V);
       if (!EndsWith(V, ".svg") && !EndsWith(V, ".png"))
         throw ECommandLineError(Option + ": '" + V + "' ends neither in .svg nor in .png");
     }},
    {osCompare, "--plot-rates", nullptr, nullptr, "with --peers, plot the rates of every side instead",
     [](TCliOptions& O, const std::string&, const std::string&) { O.PlotRates = true; }},
    {osCompare, "--baseline", nullptr, "FILE",
     "compare with an earlier --format json run (with --history:\n"
     "'last', this machine's latest run, or a run id): per test\n"
     "the ratio of the medians new/old with its 95 % bootstrap\n"
     "interval, the Mann-Whitney U p-value (five samples or\n"
     "more in each run) and the verdict slower, faster or no\n"
     "change",
     [](TCliOptions& O, const std::string& Option, const std::string& V) { O.BaselineFile = RequiredFile(Option, V); }},
    {osCompare, "--noise", nullptr, "PERCENT",
     "the change a verdict of slower or faster needs: the whole\n"
     "interval beyond it, and p below 0.05 (default 3)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       O.NoisePercent = ParseNumber(Option, V);
       // 0 is allowed and 100 is not: 99.9 passes, 100 is refused.
       if (O.NoisePercent < 0 || O.NoisePercent >= 100)
         throw ECommandLineError(Option + ": '" + V + "' is not a percentage from 0 to below 100");
     }},
    {osCompare, "--fail-above", nullptr, "PERCENT",
     "with --baseline: exit 3 when a test's verdict is slower\n"
     "and its median lost more than PERCENT",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       O.FailAbove = ParseNumber(Option, V);
       // Zero is a usable limit. ParseCommandLine takes a value of 0 or more to mean that the
       // option was given, so a negative one must not get through.
       if (O.FailAbove < 0) throw ECommandLineError(Option + ": '" + V + "' is below 0");
     }},

    {osKeep, "--report", nullptr, "FILE.html",
     "write one self-contained page: the machine, the log, a\n"
     "chart per page with the peers, the sweeps with their\n"
     "fitted costs, the comparison and every sample",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       O.ReportFile = RequiredFile(Option, V);
       if (!EndsWith(V, ".html")) throw ECommandLineError(Option + ": '" + V + "' does not end in .html");
     }},
    {osKeep, "--history", nullptr, "FILE",
     "append the run, every sample of it, to an SQLite run\n"
     "history (made where it does not exist)",
     [](TCliOptions& O, const std::string& Option, const std::string& V) { O.HistoryFile = RequiredFile(Option, V); }},
    {osKeep, "--trend", nullptr, "FILE",
     "with --history: draw each test's median over the runs,\n"
     "per machine and page, into FILE.svg or FILE.html;\n"
     "without --page, --test, --sweep, --report or --baseline\n"
     "nothing runs",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       O.TrendFile = RequiredFile(Option, V);
       if (!EndsWith(V, ".svg") && !EndsWith(V, ".html"))
         throw ECommandLineError(Option + ": '" + V + "' ends neither in .svg nor in .html");
     }},
    {osKeep, "--cpu", nullptr, "N",
     "pin the run, peers included, to processor N (default:\n"
     "not pinned). Every run checks the machine first and warns\n"
     "on stderr where the governor, boost, the load or a busy\n"
     "core sibling may spoil the figures",
     [](TCliOptions& O, const std::string& Option, const std::string& V) {
       // Starts at -1, outside the accepted range. With MaxProcessors at 1024 the numbers 0 to
       // 1023 pass, and 1024 is refused.
       int cpu = -1;
       const auto [end, error] = std::from_chars(V.data(), V.data() + V.size(), cpu);
       if (V.empty() || error != std::errc() || end != V.data() + V.size() || cpu < 0 || cpu >= MaxProcessors)
         throw ECommandLineError(Option + ": '" + V + "' is not a processor number from 0 to " +
                                 std::to_string(MaxProcessors - 1));
       O.Cpu = cpu;
     }},
    {osKeep, "--help", "-h", nullptr, "show this text and exit",
     [](TCliOptions& O, const std::string&, const std::string&) { O.Help = true; }},
    {osKeep, "--version", "-v", nullptr, "show the version and exit",
     [](TCliOptions& O, const std::string&, const std::string&) { O.Version = true; }},
};

struct TPageName {
  const char* Name;
  TBenchPage Page;
};
// ListText prints entry p as the name of page number p, so the first entries must follow the
// numbering of TBenchPage. Further spellings such as "misc." belong after them; only the search in
// ResolveRuns finds those.
constexpr TPageName PageNames[] = {
    {"pixels", bpPixels}, {"lines", bpLines}, {"transfer", bpTransfer}, {"misc", bpMisc}, {"misc.", bpMisc}};

// Ignores case, so "lineas" finds the caption LineAS. Used for page names and captions, not for
// option names or their values.
bool SameText(const std::string& A, const std::string& B) { return strcasecmp(A.c_str(), B.c_str()) == 0; }

// "12", "-3.5" or "1e6"; the limits' own notation.
std::string NumberText(long double Value) {
  std::ostringstream out;
  // A new stream takes the global locale, which could bring digit grouping or a decimal comma; the
  // classic one keeps the output in the notation that ParseNumber reads.
  out.imbue(std::locale::classic());
  // The default of 6 digits would print 1234567 as 1.23457e+06; with 17 it stays 1234567.
  out.precision(17);
  out << Value;
  return out.str();
}

// Limits with the minimum at or above the maximum count as none, so a box with 0 and 0 reads "no
// limits" rather than "0 to 0".
std::string LimitsText(const TValueBox& Box) {
  if (Box.MinValue() >= Box.MaxValue()) return "no limits";
  return NumberText(Box.MinValue()) + " to " + NumberText(Box.MaxValue());
}

// Splits at the first '=' and then at each comma. For "dst-size=32,64" the name is "dst-size" and
// the values start at 9; the comma at 11 yields "32", and the rest from 12 yields "64".
TCliOptions::TSweep ParseSweep(const std::string& Text) {
  const std::size_t equals = Text.find('=');
  // Without an '=' the position is npos and the name becomes the whole text; the test below
  // refuses that case even if the text happens to be a valid input name.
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
  // Leaves only after a value has been stored, so a sweep holds at least one. An empty piece, as
  // in "dst-size=" or "dst-size=32,", goes to ParseNumber and is refused there as not a number.
  while (true) {
    const std::size_t comma = Text.find(',', start);
    // For the last value comma is npos; npos - start is still larger than what remains, so substr
    // takes the text to its end.
    sweep.Values.push_back(ParseNumber("--sweep " + name, Text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return sweep;
}

// ---------------------------------------------------------------------------
// The parser over the tables.

// Arguments are bytes (a file name need not be UTF-8); Latin-1 carries each
// byte through QString and back unchanged.
QString ToQt(const std::string& Text) { return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())); }
// The way back from ToQt. Both must use the same encoding, or a file name with bytes above 127
// would come out changed.
std::string FromQt(const QString& Text) { return Text.toLatin1().toStdString(); }

// The name the parser keeps: the option without its dashes.
QString ParserName(const std::string& Option) { return ToQt(Option.substr(Option.find_first_not_of('-'))); }

// What the parser remembers of an option, whichever table it came from. An alias gets its own copy
// with the same Option.
struct TKnownOption {
  // The long name with dashes, also for an alias. Messages print it, and Parse counts the values
  // it has handed out under it.
  std::string Option;
  bool TakesValue;
  // A std::function, unlike TApplyOption, because the lambdas made in the constructor capture the
  // table row they serve.
  std::function<void(TCliOptions&, const std::string& Value)> Apply;
};

// Wraps QCommandLineParser and ties each name it knows to an action on TCliOptions. The
// constructor registers every table through Add, so a name the parser accepts is also a key of
// FKnown; Parse and ErrorText rely on that when they call FKnown.at.
class TOptionParser {
public:
  TOptionParser() {
    // By default Qt reads "-page" as the bundled letters p, a, g and e. In this mode a single dash
    // works like two, so "-page" means "--page".
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The lambdas keep a reference to the table row itself, not to a copy made for the loop.
    // Iterating by value would leave them with a dangling reference.
    for (const TOptionRow& row : OptionRows)
      Add(row.Option, row.Short, row.ValueName != nullptr,
          [&row](TCliOptions& O, const std::string& V) { row.Apply(O, row.Option, V); });
    for (const TInputOption& input : InputOptions)
      Add(input.Option, nullptr, true, [&input](TCliOptions& O, const std::string& V) {
        // Only the form of the number is checked here. Its range depends on the box, which
        // ApplyOptions looks at later.
        O.Values.push_back({input.Control, input.Option, ParseNumber(input.Option, V)});
      });
    for (const TCheckOption& check : CheckOptions) {
      Add(check.Option, nullptr, false, [&check](TCliOptions& O, const std::string&) {
        O.Checks.push_back({check.Control, true});
      });
      Add(check.Negated, nullptr, false, [&check](TCliOptions& O, const std::string&) {
        O.Checks.push_back({check.Control, false});
      });
    }
  }

  TCliOptions Parse(const std::vector<std::string>& Arguments) {
    // Qt takes the first entry for the program name and skips it. Arguments comes without one, so
    // the first real argument would be lost if none were put in front.
    QStringList arguments{"tesrabench-cli"};
    for (const std::string& argument : Arguments) arguments << ToQt(argument);
    // parse() reports a fault by returning false, whereas process() would print its own message
    // and end the program.
    if (!FParser.parse(arguments)) throw ECommandLineError(ErrorText(Arguments));
    const QStringList positional = FParser.positionalArguments();
    if (!positional.isEmpty())
      throw ECommandLineError("unexpected argument '" + FromQt(positional.front()) +
                              "' (tests are chosen with --page or --test)");
    // In the order given, so that the runs keep their order and the last of
    // a repeated value counts.
    TCliOptions options;
    // How many values of each option have been used. values() returns all values of an option at
    // once, so each occurrence has to pick its own by position.
    std::map<std::string, int> taken;
    // A repeated option appears here once per occurrence. For "--page lines --repeat 2 --page
    // misc" the names are page, repeat, page; values("page") is lines, misc, so the first page
    // takes index 0 and the second index 1.
    for (const QString& name : FParser.optionNames()) {
      const TKnownOption& known = FKnown.at(name);
      // A switch has no values, so it must not be asked for one; its action gets an empty string.
      const std::string value =
          known.TakesValue ? FromQt(FParser.values(name).at(taken[known.Option]++)) : std::string();
      known.Apply(options, value);
    }
    return options;
  }

private:
  // Registers the option with Qt under its long name and alias, and stores its action under both.
  // Names are kept without dashes, the form in which optionNames() returns them.
  void Add(const std::string& Option, const char* Short, bool TakesValue,
           std::function<void(TCliOptions&, const std::string&)> Apply) {
    QStringList names{ParserName(Option)};
    if (Short != nullptr) names << ParserName(Short);
    // A non-empty value name is what tells Qt that the option takes a value. The word itself is
    // not shown, as HelpText writes the help.
    FParser.addOption(TakesValue ? QCommandLineOption(names, QString(), QStringLiteral("value"))
                                 : QCommandLineOption(names));
    // Apply is moved just once, into this entry, and then copied for each name. Moving it inside
    // the loop would leave the alias with an empty function.
    const TKnownOption known{Option, TakesValue, std::move(Apply)};
    for (const QString& name : names) FKnown.emplace(name, known);
  }

  // The first fault in our words; the parser's own texts are a user's
  // translation away from any we could test.
  std::string ErrorText(const std::vector<std::string>& Arguments) const {
    // Yields the bare name of an argument: for "--dst-size=64" the start is 2 and the '=' is at
    // 10, so 8 characters, "dst-size", are taken. For an argument of dashes alone the search gives
    // npos; std::min turns that into the size, so substr returns an empty text instead of
    // throwing.
    auto nameOf = [](const std::string& Argument) {
      const std::size_t start = std::min(Argument.find_first_not_of('-'), Argument.size());
      return Argument.substr(start,
                             Argument.find('=') == std::string::npos ? std::string::npos : Argument.find('=') - start);
    };
    // Relies on the state that the failed parse() left in FParser. The tests go from unknown names
    // to missing values to values given to a switch; the first that matches supplies the message.
    const QStringList unknown = FParser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const std::string name = FromQt(unknown.front());
      std::string spelling = "--" + name;
      // Looks up how the user typed the option, since Qt returns the name without dashes: "-foo=1"
      // is reported as '-foo'. If nothing matches, the spelling with two dashes stays.
      for (const std::string& argument : Arguments) {
        if (argument == "--") break;
        if (argument.size() > 1 && argument[0] == '-' && nameOf(argument) == name) {
          spelling = argument.substr(0, argument.find('='));
          break;
        }
      }
      return "unknown option '" + spelling + "' (see --help)";
    }
    // An option that ends the line without its value is among the names but adds nothing to
    // values(). "--page lines --page" has two names against one value, so --page is reported as
    // needing a value.
    std::map<QString, qsizetype> found;
    for (const QString& name : FParser.optionNames()) ++found[name];
    for (const auto& [name, count] : found) {
      const TKnownOption& known = FKnown.at(name);
      if (known.TakesValue && FParser.values(name).size() < count) return known.Option + " needs a value";
    }
    for (const std::string& argument : Arguments) {
      if (argument == "--") break;
      const auto known = FKnown.find(ToQt(nameOf(argument)));
      // The case of "--peers=1": a known switch with a value attached by '='.
      if (argument.find('=') != std::string::npos && known != FKnown.end() && !known->second.TakesValue)
        return known->second.Option + " takes no value";
    }
    return FromQt(FParser.errorText());
  }

  QCommandLineParser FParser;
  // Keyed by the name without dashes; an option with an alias has two entries.
  std::map<QString, TKnownOption> FKnown;
};

// The help's two columns: the option, then its text from column 24.
constexpr std::size_t HelpColumn = 23;

std::string HelpHead(const std::string& Option) {
  std::string head = "  " + Option;
  // Pads to the help column but leaves at least one blank. "  --sweep INPUT=V1,..." is 22
  // characters and gets exactly one; a longer head pushes its text to the right instead of being
  // cut, because the size asked for is never below its own.
  head.resize(std::max(head.size() + 1, HelpColumn), ' ');
  return head;
}

std::string HelpBody(const std::string& Text) {
  std::string out;
  // Every line break is followed by the indent, so later lines start under the first. The caller
  // must already have written the head or the indent of the first line.
  for (char c : Text) out += c == '\n' ? "\n" + std::string(HelpColumn, ' ') : std::string(1, c);
  return out + "\n";
}

// What the box commits for Value, checked as the runner needs it: the box
// refuses what does not fit 64 bits; the tests' counts and sizes are 32-bit.
// A copy of the box is set, so that nothing changes on the pages.
long double CheckedCommit(const TValueBox& Box, const std::string& Option, long double Value) {
  TValueBox trial = Box;
  // The copy also carries the page's handler; without this the trial value would be announced to
  // the page as a real change.
  trial.OnChange = nullptr;
  try {
    trial.SetValue(Value);
  } catch (const EInvalidOp&) {
    throw ECommandLineError(Option + ": " + NumberText(Value) + " is out of range");
  }
  // The range test applies to what the box commits, not to what was typed. In a box limited to 1
  // to 1000, 5e9 commits 1000 and passes; in one without limits it stays 5e9 and is refused.
  const long double committed = trial.Value();
  if (committed < std::numeric_limits<int>::min() || committed > std::numeric_limits<int>::max())
    throw ECommandLineError(Option + ": " + NumberText(Value) + " is out of range (" +
                            std::to_string(std::numeric_limits<int>::min()) + " to " +
                            std::to_string(std::numeric_limits<int>::max()) + ")");
  return committed;
}

} // namespace

// rfind with position 0 can match only at the start, which makes it a prefix test. A name without
// dashes comes back unchanged.
std::string SweepName(const std::string& Option) { return Option.rfind("--", 0) == 0 ? Option.substr(2) : Option; }

long double ParseNumber(const std::string& Option, const std::string& Text) {
  const char* first = Text.data();
  const char* last = Text.data() + Text.size();
  auto fail = [&] { return ECommandLineError(Option + ": '" + Text + "' is not a number"); };
  // from_chars accepts a minus but no plus, so the plus is skipped by hand. The second sign must
  // then be refused here, or "+-5" would be read as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) throw fail();
  }
  long double value = 0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // The end test refuses leftovers: "12x" stops at the x, and so does "0x10", read as 0.
  // from_chars also accepts "inf" and "nan", which the finite test turns away.
  if (error != std::errc() || end != last || !std::isfinite(value)) throw fail();
  return value;
}

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
  // The combinations are checked only after everything has been applied, so the order on the
  // command line does not matter: --trend may stand before --history.
  TCliOptions options = TOptionParser().Parse(Arguments);
  if (options.FailAbove >= 0 && options.BaselineFile.empty()) throw ECommandLineError("--fail-above needs --baseline");
  if (options.Sweeps.size() > 1) throw ECommandLineError("--sweep: one input at a time");
  if (!options.TrendFile.empty() && options.HistoryFile.empty()) throw ECommandLineError("--trend needs --history");
  if (options.PlotRates && options.PlotFile.empty()) throw ECommandLineError("--plot-rates needs --plot");
  // 'last' alone would be read as a json file of that name; a user who
  // wrote it meant a history's run.
  if (options.HistoryFile.empty() && options.BaselineFile == "last" && !std::filesystem::exists("last"))
    throw ECommandLineError("--baseline: 'last' needs --history (or is a file that does not exist)");
  // With a history the baseline names a run in it, not a file, so its form can be checked without
  // opening anything.
  if (!options.HistoryFile.empty() && !options.BaselineFile.empty()) {
    // At most 18 digits, so an id fits a signed 64-bit number, whose largest value has 19. A text
    // with no character other than '0' is refused, while "007" passes.
    const std::string& run = options.BaselineFile;
    // Run ids count from 1.
    if (run != "last" && (run.find_first_not_of("0123456789") != std::string::npos || run.size() > 18 ||
                          run.find_first_not_of('0') == std::string::npos))
      throw ECommandLineError("--baseline: with --history, '" + run + "' is neither 'last' nor a run id");
  }
  return options;
}

// Follows the order of Pages.Inputs(), not that of the command line. With "--line-length 300
// --line-size 1000" the side is set first, so the length meets the new cap of 1000 / 2 - 1 = 499
// instead of the one from the old side.
void ApplyOptions(const TCliOptions& Options, TBenchPages& Pages) {
  const std::vector<TBenchPages::TInputEntry> inputs = Pages.Inputs();
  for (const TBenchPages::TInputEntry& entry : inputs) {
    // Searches from the back, so the last setting of a control wins: after "--pixel-count 5
    // --pixel-count 9" only the 9 reaches the box.
    const auto setting = std::find_if(Options.Values.rbegin(), Options.Values.rend(),
                                      [&](const TCliOptions::TValueSetting& s) { return s.Control == entry.Name; });
    if (setting == Options.Values.rend()) continue;
    // Called for its throw alone; a value that fails leaves this box as it was, though boxes
    // earlier in the order have already been set.
    CheckedCommit(*entry.Input, setting->Option, setting->Value);
    entry.Input->SetValue(setting->Value);
  }
  // Every swept value passes the option's own check before anything runs,
  // against the limits the values above leave.
  for (const TCliOptions::TSweep& sweep : Options.Sweeps) {
    // Used below without a test for a miss. ParseSweep takes Control from InputOptions, so this
    // holds as long as each control in that table exists on the pages.
    const auto entry = std::find_if(inputs.begin(), inputs.end(),
                                    [&](const TBenchPages::TInputEntry& e) { return sweep.Control == e.Name; });
    for (long double value : sweep.Values) CheckedCommit(*entry->Input, sweep.Option, value);
  }
  for (const TBenchPages::TCheckEntry& entry : Pages.Checks()) {
    // The last switch wins here too: "--blend --no-blend" turns the box off. A box that no switch
    // names keeps its state.
    const auto setting = std::find_if(Options.Checks.rbegin(), Options.Checks.rend(),
                                      [&](const TCliOptions::TCheckSetting& s) { return s.Control == entry.Name; });
    if (setting != Options.Checks.rend()) entry.Check->SetChecked(setting->Checked);
  }
}

// Returns the runs in the order requested; a request given twice runs twice. The items point at
// the commands of Pages, so they are of use only while those exist.
std::vector<TRunItem> ResolveRuns(const TCliOptions& Options, TBenchPages& Pages) {
  std::vector<TRunItem> items;
  const std::vector<TBenchPages::TCommandEntry> commands = Pages.Commands();
  // A page runs as its run-all button does; a page without one, every test.
  auto addPage = [&](TBenchPage Page) {
    // The same flag then serves as the filter. If the page has a run-all command, only entries
    // with RunAll set match; if not, the flag is false and every command of the page matches.
    const bool runAll = std::any_of(commands.begin(), commands.end(),
                                    [&](const TBenchPages::TCommandEntry& c) { return c.Page == Page && c.RunAll; });
    for (const TBenchPages::TCommandEntry& c : commands)
      if (c.Page == Page && c.RunAll == runAll) items.push_back({c.Page, c.Command, c.RunAll});
  };
  // With neither --page nor --test all pages run, in the order of their numbers.
  if (Options.Runs.empty()) {
    for (int page = 0; page < BenchPageCount; ++page) addPage(static_cast<TBenchPage>(page));
    return items;
  }
  for (const TCliOptions::TRunRequest& request : Options.Runs) {
    if (request.Page) {
      const auto page = std::find_if(std::begin(PageNames), std::end(PageNames),
                                     [&](const TPageName& p) { return SameText(request.Name, p.Name); });
      if (page == std::end(PageNames))
        throw ECommandLineError("--page: unknown page '" + request.Name + "' (pixels, lines, transfer, misc)");
      addPage(page->Page);
      continue;
    }
    // Takes the first command whose caption matches. A run-all caption gives an item with RunAll
    // set, the same as asking for its page.
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const TBenchPages::TCommandEntry& c) {
      return SameText(request.Name, c.Command->Caption());
    });
    if (command == commands.end())
      throw ECommandLineError("--test: no test is called '" + request.Name + "' (see --list)");
    items.push_back({command->Page, command->Command, command->RunAll});
  }
  return items;
}

// Needs the pages for the inputs' defaults and limits. What it prints as the default is the
// present value of the box, so it has to be called before ApplyOptions changes any.
std::string HelpText(TBenchPages& Pages) {
  std::ostringstream out;
  out << "Usage: tesrabench-cli [OPTION]...\n"
         "Runs the Tesra benchmark in the terminal and prints the results log the\n"
         "window shows. Without --page or --test it runs every page: the pixel, line\n"
         "and transfer sequences, then FlipHorz and FlipVert.\n";
  const std::vector<TBenchPages::TInputEntry> inputs = Pages.Inputs();
  // Counts through the enumerators, so osRun must remain the first section and osKeep the last for
  // all of them to be printed.
  for (int section = osRun; section <= osKeep; ++section) {
    out << "\n" << SectionHeadings[section];
    for (const TOptionRow& row : OptionRows) {
      if (row.Section != section) continue;
      std::string names = row.Short != nullptr ? std::string(row.Short) + ", " + row.Option : row.Option;
      if (row.ValueName != nullptr) names += std::string(" ") + row.ValueName;
      out << HelpHead(names) << HelpBody(row.Help);
    }
    if (section != osInputs) continue;
    for (const TInputOption& option : InputOptions) {
      // The result is used without a test, so an InputOptions row whose control is not on the
      // pages must not exist.
      const auto entry = std::find_if(inputs.begin(), inputs.end(), [&](const TBenchPages::TInputEntry& e) {
        return std::string(e.Name) == option.Control;
      });
      out << HelpHead(option.Option + std::string(" N"))
          << HelpBody(std::string(option.Control) + ": " + option.Help + "\n(default " +
                      NumberText(entry->Input->Value()) + "; " + LimitsText(*entry->Input) + ")");
    }
    // The two switches get a line of their own and the text starts on the next: "  --randomize,
    // --no-randomize" takes 29 characters, more than the column leaves.
    for (const TCheckOption& option : CheckOptions)
      out << "  " << option.Option << ", " << option.Negated << "\n"
          << std::string(HelpColumn, ' ') << HelpBody(std::string(option.Control) + ": " + option.Help);
  }
  out << "\n"
         "Exit status: 0 when every test ran, 1 when a test, the save, the plot, the\n"
         "report, the trend or appending to the history failed, 2 for a command\n"
         "line, a baseline, a history or an output file (its folder missing) that\n"
         "cannot be used, 3 when --fail-above found a slower test.\n";
  return out.str();
}

// Lists each page with its inputs, check boxes and commands, filtering the full lists by page.
// Values are those the boxes hold at the time of the call.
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
      // The reverse of the search in HelpText, from the control to its option. Each input on the
      // pages therefore needs a row in InputOptions, and likewise each check box one in
      // CheckOptions.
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
      // Compares addresses, so the note follows the command itself and does not depend on its
      // caption.
      if (entry.Command == &Pages.Command("bStretchGDI"))
        out << " (logs Canvas.StretchDraw, or AlphaBlend with --blend)";
      out << "\n";
    }
  }
  return out.str();
}

} // namespace tesrabench
