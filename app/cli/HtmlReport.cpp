/*
 * Builds the HTML report as one string, with its charts as SVG and its styles in the head.
 * HtmlReport summarizes the records once and joins the markup that the section functions return.
 * The summaries supply the medians and the raw records the ratios to the best peer. Our summary
 * and a peer's of one test are paired by their key without its last part, and pages and peers keep
 * the order in which they first appear. SweepFits prepares the lines, fits and slope changes that
 * the sweep sections draw and tabulate.
 */
#include "app/cli/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/core/BenchHarness.h"

namespace tesrabench {

namespace {

// The key of a summary without its peer: ours and the peers' runs of one
// test share it.
std::string TestKey(const std::string& Key) { return Key.substr(0, Key.rfind('|')); }

// With Sweep false it takes summaries without a sweep input, with Sweep true those with one: the
// != compares two truth values. A page that has both kinds appears in both lists, once in each.
std::vector<std::string> PagesOf(const std::vector<TSummary>& Summaries, bool Sweep) {
  std::vector<std::string> pages;
  for (const TSummary& s : Summaries)
    if (s.SweepInput.empty() != Sweep && std::find(pages.begin(), pages.end(), s.Page) == pages.end())
      pages.push_back(s.Page);
  return pages;
}

// The peers in the order they first ran: their colours follow it.
std::vector<std::string> PeersOf(const std::vector<TSummary>& Summaries) {
  std::vector<std::string> peers;
  for (const TSummary& s : Summaries)
    if (!s.Peer.empty() && std::find(peers.begin(), peers.end(), s.Peer) == peers.end()) peers.push_back(s.Peer);
  return peers;
}

// The peers that measured something on Page outside a sweep.
std::vector<std::string> PeersOn(const std::vector<TSummary>& Summaries, const std::string& Page) {
  std::vector<std::string> peers;
  for (const std::string& peer : PeersOf(Summaries))
    if (std::any_of(Summaries.begin(), Summaries.end(),
                    [&](const TSummary& s) { return s.Peer == peer && s.Page == Page && s.SweepInput.empty(); }))
      peers.push_back(peer);
  return peers;
}

// Colour 0 is ours and peers count from 1: with peers {A, B}, B gets 2. A name missing from Peers
// would give 3, one past the last.
std::size_t ColourOf(const std::vector<std::string>& Peers, const std::string& Peer) {
  if (Peer.empty()) return 0;
  return static_cast<std::size_t>(std::find(Peers.begin(), Peers.end(), Peer) - Peers.begin()) + 1;
}

// Text is escaped here, so callers pass it raw; Class goes into the attribute as it stands and has
// to be a plain class name.
std::string Cell(const std::string& Text, const std::string& Class = "") {
  return "<td" + (Class.empty() ? "" : " class=\"" + Class + "\"") + ">" + EscapeXml(Text) + "</td>";
}

std::string HeaderRow(const std::vector<std::string>& Names) {
  std::string row = "<tr>";
  for (const std::string& name : Names) row += "<th>" + EscapeXml(name) + "</th>";
  return row + "</tr>\n";
}

std::string Rate(long double Value) { return FormatRate(Value, ","); }

// Seconds in the unit that keeps three figures: "12.3 ns", "4.56 µs".
std::string Duration(long double Seconds) {
  const char* units[] = {"s", "ms", "µs", "ns", "ps"};
  std::size_t unit = 0;
  long double v = Seconds;
  // 0.0000000123 s is multiplied by 1000 three times and ends as 12.3 ns. Zero stays in seconds,
  // ps is the last unit, and the absolute value is compared because a fitted cost can come out
  // negative.
  while (unit + 1 < std::size(units) && v != 0 && std::fabs(v) < 1) {
    v *= 1000;
    ++unit;
  }
  return ShortNumber(v) + " " + units[unit];
}

std::string FactsSection(const THtmlReportInput& Input) {
  const TReportFacts& f = Input.Facts;
  std::vector<std::pair<std::string, std::string>> rows = {
      {"Date (UTC)", f.Date},
      {"Library", f.Banner + " (version " + f.LibraryVersion + ")"},
      {"Processor", f.Processor},
      // Named as the log's machine line names them.
      {"Instruction sets", f.Features},
      {"SIMD level", f.SimdLevel},
      {"Compiler", f.Compiler},
      {"Compiler flags", f.CompilerFlags},
      {"Build type", f.BuildType},
      {"Runs per test", std::to_string(f.Repeat)},
      {"Minimum time per run", ReportNumber(f.MinTime) + " s"},
      {"Command line", Input.Arguments},
  };
  std::string peers;
  for (const auto& [name, version] : f.Versions) peers += (peers.empty() ? "" : ", ") + name + " " + version;
  rows.push_back({"Peers", peers});
  // The check is optional: without it both its row and the list of warnings are left out.
  const std::optional<TMachineCheck>& check = Input.Facts.Machine;
  if (check) rows.push_back({"Machine check", MachineCheckText(*check)});
  std::string out = "<section id=\"machine\"><h2>Machine and build</h2>\n<table class=\"facts\">\n";
  for (const auto& [name, value] : rows) out += "<tr><th>" + EscapeXml(name) + "</th>" + Cell(value) + "</tr>\n";
  out += "</table>\n";
  if (check && !check->Warnings.empty()) {
    out += "<ul class=\"warnings\">\n";
    for (const std::string& warning : check->Warnings) out += "<li>" + EscapeXml(warning) + "</li>\n";
    out += "</ul>\n";
  }
  return out + "</section>\n";
}

std::string LogSection(const std::vector<std::string>& Log) {
  std::string out = "<section id=\"log\"><h2>Log</h2>\n<pre class=\"log\">";
  for (const std::string& line : Log) out += EscapeXml(line) + "\n";
  return out + "</pre></section>\n";
}

// Writes a section per page with a bar chart and a table of the same tests. The rows are our
// summaries outside sweeps; a peer has a column but no row of its own, so a test that only peers
// measured does not show.
std::string PagesSection(const std::vector<TSummary>& Summaries, const std::vector<TReportRecord>& Records) {
  std::string out;
  const auto ratios = BestPeerRatios(Records);
  for (const std::string& page : PagesOf(Summaries, false)) {
    const std::vector<std::string> peers = PeersOn(Summaries, page);
    const TBarChart chart = PageChart(Summaries, Records, page);
    out += "<section class=\"page\" data-page=\"" + EscapeXml(page) + "\"><h2>" + EscapeXml(page) + "</h2>\n";
    out += BarChartSvg(chart);
    // The headings must match the cells written below: three fixed ones, one per peer, and the
    // ratio only where the page has peers.
    std::vector<std::string> head = {"Test", "Tesra", "Spread"};
    for (const std::string& peer : peers) head.push_back(peer);
    if (!peers.empty()) head.push_back("Tesra / best peer");
    out += "<table class=\"rates\">\n" + HeaderRow(head);
    for (const TSummary& ours : Summaries) {
      if (ours.Page != page || !ours.Peer.empty() || !ours.SweepInput.empty()) continue;
      out += "<tr data-test=\"" + EscapeXml(ours.Label) + "\">" + Cell(ours.Label) + Cell(Rate(ours.Median), "num") +
             Cell(PercentText(ours.Spread()) + " %", "num");
      for (const std::string& peer : peers) {
        // TestKey cuts a key at its last '|', so "x|y|" and "x|y|A" both become "x|y" and the
        // peer's summary is found from ours.
        const auto theirs = std::find_if(Summaries.begin(), Summaries.end(), [&](const TSummary& s) {
          return s.Peer == peer && TestKey(s.Key) == TestKey(ours.Key);
        });
        out += Cell(theirs == Summaries.end() ? "n/a" : Rate(theirs->Median), "num");
      }
      if (!peers.empty()) {
        const auto ratio =
            std::find_if(ratios.begin(), ratios.end(), [&](const auto& r) { return r.first == ours.Key; });
        out += Cell(ratio == ratios.end() ? "n/a" : RatioText(ratio->second), "num");
      }
      out += "</tr>\n";
    }
    out += "</table></section>\n";
  }
  return out;
}

std::string SweepsSection(const std::vector<TSummary>& Summaries) {
  std::string out;
  for (const std::string& page : PagesOf(Summaries, true)) {
    const std::vector<TSweepFit> fits = SweepFits(Summaries, page);
    // fits.front() is read below and needs at least one entry.
    if (fits.empty()) continue;
    std::string input;
    for (const TSummary& s : Summaries)
      if (s.Page == page && !s.SweepInput.empty()) input = s.SweepInput;
    out += "<section class=\"sweep\" data-page=\"" + EscapeXml(page) + "\"><h2>" +
           EscapeXml(page + ": sweep of " + input) + "</h2>\n";
    // A chart per test, ours and the peers' lines in it: all tests of a page
    // in one chart are too many lines to follow.
    std::vector<std::string> tests;
    for (const TSweepFit& fit : fits)
      if (std::find(tests.begin(), tests.end(), fit.Test) == tests.end()) tests.push_back(fit.Test);
    for (const std::string& test : tests) {
      TLineChart chart;
      chart.Title = test;
      chart.XTitle = input;
      chart.YTitle = fits.front().PerPixel ? "destination pixels per second" : "calls per second";
      // The fits of one test become the lines of one chart. Their changes are values of the swept
      // input, the same scale as the X axis.
      for (const TSweepFit& fit : fits)
        if (fit.Test == test) chart.Lines.push_back({fit.Series, fit.Points, fit.Colour, fit.Changes});
      out += LineChartSvg(chart);
    }
    const std::string unit = fits.front().PerPixel ? "pixel" : input;
    out += "<table class=\"fits\">\n" +
           HeaderRow({"Test", "Fixed cost per call", "Cost per " + unit, "Slope changes at " + input});
    for (const TSweepFit& fit : fits) {
      std::string changes;
      for (long double c : fit.Changes) changes += (changes.empty() ? "" : ", ") + ReportNumber(c);
      // Intercept and slope are in seconds, since SweepFits fits the time of a call. Where the fit
      // is not valid, both read n/a.
      out += "<tr data-test=\"" + EscapeXml(fit.Name) + "\">" + Cell(fit.Name) +
             Cell(fit.Fit.Valid ? Duration(fit.Fit.Intercept) : "n/a", "num") +
             Cell(fit.Fit.Valid ? Duration(fit.Fit.Slope) : "n/a", "num") + Cell(changes.empty() ? "none" : changes) +
             "</tr>\n";
    }
    out += "</table>\n<p class=\"note\">Time per call fitted by least squares as fixed cost + cost per " +
           EscapeXml(unit) + " × " + EscapeXml(unit == "pixel" ? "destination pixels" : input) +
           ", each point weighed by the inverse square of its time (timings err in proportion to their length); dashed "
           "lines mark where the cost per " +
           EscapeXml(unit) +
           " grows by more than half from one step to the next, as when a cache fills.</p></section>\n";
  }
  return out;
}

std::string BaselineSection(const std::string& Name, const TRunComparison& Comparison) {
  std::string out = "<section id=\"baseline\"><h2>Against " + EscapeXml(Name) + "</h2>\n";
  // The 95 % and the 0.05 are fixed words here, whereas the noise threshold is the one the
  // comparison was made with; new limits in the statistics need a new text.
  out += "<p class=\"note\">Ratio of the medians, new over old (above 1 is faster), with its 95 % bootstrap "
         "interval; the Mann-Whitney U test's p-value; \"slower\" or \"faster\" only where the whole interval lies "
         "beyond the noise threshold of " +
         PercentText(Comparison.Noise) + " % and p is below 0.05.</p>\n";
  out += "<table class=\"comparison\">\n" +
         HeaderRow({"Test", "Old rate", "New rate", "New / old [95 % interval]", "p-value", "Verdict"});
  for (const TComparisonRow& row : Comparison.Rows) {
    const std::string verdict = VerdictText(row.Stats.Verdict);
    // A space would split the attribute into two classes, so "no change" becomes "no-change". The
    // style colours td.slower and td.faster, which ties it to the words of VerdictText.
    std::string css = verdict;
    std::replace(css.begin(), css.end(), ' ', '-');
    out += "<tr data-test=\"" + EscapeXml(row.Label) + "\">" + Cell(row.Label) + Cell(Rate(row.Old), "num") +
           Cell(Rate(row.New), "num") + Cell(IntervalText(row.Stats.Ratio), "num") + Cell(PValueText(row.Stats)) +
           Cell(verdict, "verdict " + css) + "</tr>\n";
  }
  // Six columns less the label leave the 5 for colspan.
  for (const std::string& label : Comparison.New)
    out += "<tr>" + Cell(label) + "<td colspan=\"5\">not in the baseline</td></tr>\n";
  return out + "</table></section>\n";
}

// Lists the raw records instead of the summaries, peers and sweep points included, inside a
// details element that starts folded.
std::string SamplesSection(const std::vector<TReportRecord>& Records) {
  std::string out =
      "<section id=\"samples\"><h2>Samples</h2>\n<details><summary>Every sample (" + std::to_string(Records.size()) +
      ")</summary>\n<table class=\"samples\">\n" +
      HeaderRow({"Page", "Test", "Peer", "Sweep", "Run", "Count", "Seconds", "Rate", "Pixels per second", "Settings"});
  for (const TReportRecord& r : Records) {
    std::string settings;
    for (const TReportSetting& s : r.Settings)
      settings += (settings.empty() ? "" : ", ") + s.Name + "=" +
                  (s.IsCheck ? std::string(s.Checked ? "on" : "off") : ReportNumber(s.Value));
    // These are ten cells for the ten headings above. A pixel rate that is not positive leaves its
    // cell blank.
    out += "<tr>" + Cell(r.Page) + Cell(RecordLabel(r)) + Cell(r.Peer.empty() ? "Tesra" : r.Peer) +
           Cell(r.SweepInput.empty() ? "" : r.SweepInput + "=" + ReportNumber(r.SweepValue)) +
           Cell(std::to_string(r.Run), "num") + Cell(std::to_string(r.Count), "num") +
           Cell(ReportNumber(r.Seconds), "num") + Cell(ReportNumber(r.Rate), "num") +
           Cell(r.PixelsPerSecond > 0 ? ReportNumber(r.PixelsPerSecond) : "", "num") + Cell(settings) + "</tr>\n";
  }
  return out + "</table></details></section>\n";
}

// Goes into the head unescaped. The selectors depend on class names that the sections write, such
// as num, facts, warnings and note, so a renamed class has to change in both places.
constexpr const char* Style = R"css(
body { font-family: sans-serif; margin: 16px 24px; color: #222; background: #ffffff; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 28px; }
table { border-collapse: collapse; margin: 8px 0; }
th, td { border: 1px solid #ccc; padding: 3px 8px; text-align: left; font-size: 13px; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
table.facts th { background: #f3f3f3; }
pre.log { background: #f7f7f7; border: 1px solid #ddd; padding: 8px; tab-size: 8; font-size: 12px; overflow: auto;
  max-height: 320px; max-width: 940px; }
ul.warnings li { color: #9a3b00; }
td.slower { color: #b00020; font-weight: bold; } td.faster { color: #1b7a33; font-weight: bold; }
p.note { font-size: 12px; color: #555; max-width: 900px; }
svg.chart { display: block; margin: 8px 0; }
)css";

} // namespace

// Takes our records with a positive ratio, groups them by key and reduces each group to its
// median: 1.2, 1.5 and 1.1 give 1.2. This is a median of ratios, so it can differ from our median
// rate divided by a peer's. A key without such a record is missing from the result, and callers
// have to handle that.
std::vector<std::pair<std::string, long double>> BestPeerRatios(const std::vector<TReportRecord>& Records) {
  std::vector<std::pair<std::string, std::vector<long double>>> byKey;
  for (const TReportRecord& r : Records) {
    if (!r.Peer.empty() || !(r.RatioToBestPeer > 0)) continue;
    const std::string key = RecordKey(r);
    auto found = std::find_if(byKey.begin(), byKey.end(), [&](const auto& e) { return e.first == key; });
    // insert returns an iterator to the new entry; the old one is invalid once the vector has
    // grown.
    if (found == byKey.end()) found = byKey.insert(byKey.end(), {key, {}});
    found->second.push_back(r.RatioToBestPeer);
  }
  std::vector<std::pair<std::string, long double>> ratios;
  for (const auto& [key, values] : byKey) ratios.push_back({key, Median(values)});
  return ratios;
}

// Builds parallel lists: Categories, Notes and each row of Values have one entry per test of ours,
// while Series, Colours and Values have one per series, ours at 0 and peer p at p + 1.
TBarChart PageChart(const std::vector<TSummary>& Summaries, const std::vector<TReportRecord>& Records,
                    const std::string& Page) {
  TBarChart chart;
  chart.Title = Page + ": rates";
  chart.Unit = "per second";
  chart.Series = {"Tesra"};
  chart.Colours = {0};
  const std::vector<std::string> peers = PeersOn(Summaries, Page);
  for (const std::string& peer : peers) {
    chart.Series.push_back(peer);
    // The colour comes from the peers of the whole report, not of this page: with {A, B, C}
    // overall and C alone here, C keeps colour 3 and looks the same from page to page.
    chart.Colours.push_back(ColourOf(PeersOf(Summaries), peer));
  }
  chart.Values.resize(chart.Series.size());
  const auto ratios = BestPeerRatios(Records);
  for (const TSummary& ours : Summaries) {
    if (ours.Page != Page || !ours.Peer.empty() || !ours.SweepInput.empty()) continue;
    chart.Categories.push_back(ours.Label);
    chart.Values[0].push_back(ours.Median);
    for (std::size_t p = 0; p < peers.size(); ++p) {
      const auto theirs = std::find_if(Summaries.begin(), Summaries.end(), [&](const TSummary& s) {
        return s.Peer == peers[p] && TestKey(s.Key) == TestKey(ours.Key);
      });
      // A peer without this test gets 0; leaving the entry out would shift its later bars to the
      // wrong tests.
      chart.Values[p + 1].push_back(theirs == Summaries.end() ? 0 : theirs->Median);
    }
    const auto ratio = std::find_if(ratios.begin(), ratios.end(), [&](const auto& r) { return r.first == ours.Key; });
    chart.Notes.push_back(ratio == ratios.end() ? "" : "x" + RatioText(ratio->second) + " of the best peer");
  }
  return chart;
}

// Collects the sweep points of a page into one fit per test and peer, then sorts each group,
// computes the time per call and fits a line to it. A median of zero or below keeps its point out
// of both chart and fit.
std::vector<TSweepFit> SweepFits(const std::vector<TSummary>& Summaries, const std::string& Page) {
  const std::vector<std::string> peers = PeersOf(Summaries);
  // One fit per test and peer, named as the chart's legend names it.
  std::vector<TSweepFit> fits;
  // Runs parallel to fits: the same index holds the points of that fit, so both must grow
  // together. The pointers lead into Summaries.
  std::vector<std::vector<const TSummary*>> members;
  for (const TSummary& s : Summaries) {
    if (s.Page != Page || s.SweepInput.empty()) continue;
    const std::string name = s.Label + (s.Peer.empty() ? "" : " (" + s.Peer + ")");
    auto found = std::find_if(fits.begin(), fits.end(), [&](const TSweepFit& f) { return f.Name == name; });
    if (found == fits.end()) {
      TSweepFit fit;
      fit.Name = name;
      fit.Test = s.Label;
      fit.Series = s.Peer.empty() ? "Tesra" : s.Peer;
      fit.Colour = ColourOf(peers, s.Peer);
      found = fits.insert(fits.end(), fit);
      members.emplace_back();
    }
    members[static_cast<std::size_t>(found - fits.begin())].push_back(&s);
  }
  for (std::size_t i = 0; i < fits.size(); ++i) {
    TSweepFit& fit = fits[i];
    std::vector<const TSummary*>& points = members[i];
    // The sweep values may have been given in any order; the line and the steps between neighbours
    // need them rising.
    std::sort(points.begin(), points.end(),
              [](const TSummary* A, const TSummary* B) { return A->SweepValue < B->SweepValue; });
    // One point without a pixel rate is enough to put the whole fit on the swept value, since a
    // line cannot mix the two measures.
    fit.PerPixel = std::all_of(points.begin(), points.end(), [](const TSummary* s) { return s->PixelsPerSecond > 0; });
    std::vector<long double> work, seconds, swept;
    for (const TSummary* s : points) {
      if (!(s->Median > 0)) continue;
      fit.Points.push_back({s->SweepValue, fit.PerPixel ? s->PixelsPerSecond : s->Median});
      // Pixels per second over calls per second is pixels per call: 2,000,000 over 500 gives
      // 4,000, and a call takes 1 / 500 = 0.002 s. The entries of work, seconds and swept belong
      // together by index.
      work.push_back(fit.PerPixel ? s->PixelsPerSecond / s->Median : s->SweepValue);
      seconds.push_back(1.0L / s->Median);
      swept.push_back(s->SweepValue);
    }
    fit.Fit = FitLine(work, seconds, true);
    for (long double at : SlopeChanges(work, seconds)) {
      // SlopeChanges reports places in work, but the chart's X axis is the swept value, so the
      // position found in work is used in swept. With work {1024, 4096, 16384} and swept {32, 64,
      // 128}, a change at 4096 becomes 64. The search is for exact equality, so the numbers must
      // come back unaltered.
      const auto where = std::find(work.begin(), work.end(), at);
      fit.Changes.push_back(swept[static_cast<std::size_t>(where - work.begin())]);
    }
  }
  return fits;
}

std::string HtmlReport(const THtmlReportInput& Input) {
  const std::vector<TSummary> summaries = Summarize(Input.Records);
  // The texts hold characters beyond ASCII, such as µ and ×, so the charset has to be declared.
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>TesraBench " +
                     EscapeXml(Input.Facts.Date) + "</title>\n<style>" + Style + "</style>\n</head>\n<body>\n";
  html += "<h1>TesraBench: " + EscapeXml(Input.Facts.Banner) + "</h1>\n";
  html += FactsSection(Input);
  html += LogSection(Input.Log);
  html += PagesSection(summaries, Input.Records);
  html += SweepsSection(summaries);
  if (Input.Baseline) html += BaselineSection(Input.BaselineName, *Input.Baseline);
  html += SamplesSection(Input.Records);
  return html + "</body>\n</html>\n";
}

} // namespace tesrabench
