/*
 * Builds bar and line charts as SVG strings, piece by piece, without any drawing library. Both
 * chart functions first collect the values they will plot, let ScaleOver choose a linear or
 * logarithmic TScale, and then append grid, labels and data through small helpers that return
 * markup. Ticks and TScale::At must work on the same scale, as the grid and the data would
 * otherwise disagree. Elements added later paint over earlier ones, so the order of appending is
 * also the stacking order.
 */
#include "app/cli/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tesrabench {

namespace {

// Coordinates with one decimal and a point whatever the locale.
std::string Coord(double Value) {
  // A locale may make snprintf write a decimal comma, which SVG would read as a separator between
  // two numbers, so 12.34 must come out as "12.3" and not "12,3".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", Value);
  std::string out = text;
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

// A mapping from values to chart coordinates. Low and High hold exponents of ten while Log is set,
// plain values otherwise. With From 290, To 800, Low 0, High 3 and Log set, the value 100 has the
// exponent 2 and lands at 290 + 2/3 * 510 = 630. From may exceed To, which turns the axis round.
struct TScale {
  double From = 0, To = 1;
  double Low = 0, High = 1;
  bool Log = false;
  double At(long double Value) const {
    // The lower bound keeps log10 finite for zero or negative values.
    const double v = Log ? std::log10(static_cast<double>(std::max(Value, 1e-300L))) : static_cast<double>(Value);
    return High == Low ? (From + To) / 2 : From + (v - Low) / (High - Low) * (To - From);
  }
};

// A scale over Values: log where all are positive and span ten times, the
// ends widened to whole decades or to round steps.
TScale ScaleOver(const std::vector<long double>& Values, double From, double To, bool AllowLog, bool FromZero) {
  TScale scale;
  scale.From = From;
  scale.To = To;
  // The default range 0 to 1 stands for an empty chart; minmax_element would return end iterators
  // here, which must not be dereferenced.
  if (Values.empty()) return scale;
  const auto [low, high] = std::minmax_element(Values.begin(), Values.end());
  // The test for a positive minimum comes first, so the division never sees zero. Values from 20
  // to 200 turn the scale logarithmic, 20 to 199 leave it linear.
  scale.Log = AllowLog && *low > 0 && *high / *low >= 10;
  if (scale.Log) {
    // Values from 30 to 4500 have the exponents 1.48 and 3.65, so the scale runs from 1 to 4, that
    // is from 10 to 10000.
    scale.Low = std::floor(std::log10(static_cast<double>(*low)));
    scale.High = std::max(std::ceil(std::log10(static_cast<double>(*high))), scale.Low + 1);
  } else {
    scale.Low = FromZero ? std::min(0.0, static_cast<double>(*low)) : static_cast<double>(*low);
    scale.High = static_cast<double>(*high);
    // Equal ends would leave Ticks without a usable step. A lone value of 50 on a scale that does
    // not start at zero gets the range 50 to 55, and a lone 0 gets 0 to 1.
    if (scale.High <= scale.Low) scale.High = scale.Low + (scale.Low == 0 ? 1 : std::fabs(scale.Low) * 0.1);
  }
  return scale;
}

// Tick values of a scale: decades, or five round steps.
std::vector<long double> Ticks(const TScale& Scale) {
  std::vector<long double> ticks;
  if (Scale.Log) {
    // Here d is an exponent, not a value; the small tolerance keeps the last decade in.
    for (double d = Scale.Low; d <= Scale.High + 1e-9; ++d) ticks.push_back(std::pow(10.0L, d));
    return ticks;
  }
  // Needs High above Low, which ScaleOver ensures. A range of 0 to 730 gives raw 146 and magnitude
  // 100; 1 * 100 is too small and 2 * 100 suffices, so the ticks are 0, 200, 400 and 600.
  const double raw = (Scale.High - Scale.Low) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * magnitude) {
      step = m * magnitude;
      break;
    }
  // Starts at the first multiple of step not below Low. The tolerance keeps a tick that belongs on
  // High when repeated addition has drifted slightly past it.
  for (double t = std::ceil(Scale.Low / step) * step; t <= Scale.High + step * 1e-9; t += step) ticks.push_back(t);
  return ticks;
}

// Content is escaped here, so callers pass it plain; escaping it beforehand would show entities to
// the reader. Extra goes in as raw attributes.
std::string Text(double X, double Y, const std::string& Content, const std::string& Extra = "") {
  return "<text x=\"" + Coord(X) + "\" y=\"" + Coord(Y) + "\"" + (Extra.empty() ? "" : " " + Extra) + ">" +
         EscapeXml(Content) + "</text>\n";
}

// Stroke and Extra are inserted as they are, so a caller that puts a name into Extra must escape
// it first.
std::string Line(double X1, double Y1, double X2, double Y2, const std::string& Stroke, const std::string& Extra = "") {
  return "<line x1=\"" + Coord(X1) + "\" y1=\"" + Coord(Y1) + "\" x2=\"" + Coord(X2) + "\" y2=\"" + Coord(Y2) +
         "\" stroke=\"" + Stroke + "\"" + (Extra.empty() ? "" : " " + Extra) + "/>\n";
}

// Leaves the svg element open; the chart functions append the closing tag. WriteTrend inserts an
// attribute right after the first four characters, so the result must keep starting with "<svg".
// The white rectangle comes first so that it lies behind everything else.
std::string SvgOpen(double Width, double Height, const std::string& Title) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + Coord(Width) + "\" height=\"" +
         Coord(Height) + "\" viewBox=\"0 0 " + Coord(Width) + " " + Coord(Height) +
         "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\" aria-label=\"" + EscapeXml(Title) + "\">\n" +
         "<rect x=\"0\" y=\"0\" width=\"" + Coord(Width) + "\" height=\"" + Coord(Height) + "\" fill=\"#ffffff\"/>\n" +
         Text(10, 20, Title, "font-size=\"14\" font-weight=\"bold\"");
}

// The second member of an entry is a palette index, not a position. Y is the baseline of the first
// name, and the 12-unit swatch begins 10 above it to sit level with the text.
std::string Legend(const std::vector<std::pair<std::string, std::size_t>>& Entries, double X, double Y) {
  std::string out;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const double y = Y + static_cast<double>(i) * 18;
    out += "<rect x=\"" + Coord(X) + "\" y=\"" + Coord(y - 10) + "\" width=\"12\" height=\"12\" fill=\"" +
           SeriesColour(Entries[i].second) + "\"/>\n";
    out += Text(X + 18, y, Entries[i].first);
  }
  return out;
}

} // namespace

// One pass over the input, so the ampersand of an entity just written is not escaped again.
// Apostrophes stay as they are, hence attributes holding escaped text must use double quotes.
std::string EscapeXml(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

std::string SeriesColour(std::size_t Index) {
  // Far apart in hue and all dark enough to stand out on white.
  static const char* const Palette[] = {"#1f5fbf", "#d9822b", "#2e9e4f", "#a23bb5", "#c0392b", "#6b6b6b", "#138d90"};
  // Wraps round after the seventh colour: index 7 looks like index 0.
  return Palette[Index % (sizeof Palette / sizeof *Palette)];
}

std::string ShortNumber(long double Value) {
  static const char* const Suffixes[] = {"", " k", " M", " G", " T", " P"};
  long double v = Value;
  std::size_t suffix = 0;
  // The bound on suffix stops at the last entry, so larger values stay in P. For 12345 one
  // division gives 12.345 and the text "12.3 k".
  while (std::fabs(v) >= 1000 && suffix + 1 < sizeof Suffixes / sizeof *Suffixes) {
    v /= 1000;
    ++suffix;
  }
  char text[32];
  if (v != 0 && std::fabs(v) < 0.01L)
    std::snprintf(text, sizeof text, "%.2g", static_cast<double>(v));
  else
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(v));
  std::string out = text;
  std::replace(out.begin(), out.end(), ',', '.');
  return out + Suffixes[suffix];
}

// Values needs a row for each entry of Series, though a row may be shorter than Categories. The
// height is computed before drawing: three bars in two categories take 3 * 17 + 2 * 12 = 75 units,
// and the drawing loop must advance y by the same amounts.
std::string BarChartSvg(const TBarChart& Chart) {
  constexpr double Width = 960, LabelWidth = 280, PlotLeft = 290, PlotRight = 800, Top = 56, BarHeight = 14, BarGap = 3,
                   GroupGap = 12, AxisRoom = 40;
  std::vector<long double> values;
  std::size_t bars = 0;
  for (const auto& series : Chart.Values)
    for (long double v : series)
      if (v > 0) {
        values.push_back(v);
        ++bars;
      }
  const double plotHeight =
      static_cast<double>(bars) * (BarHeight + BarGap) + static_cast<double>(Chart.Categories.size()) * GroupGap;
  const double height = Top + plotHeight + AxisRoom;
  TScale scale = ScaleOver(values, PlotLeft, PlotRight, true, true);
  if (!scale.Log && scale.Low > 0) scale.Low = 0;

  std::string svg = SvgOpen(Width, height, Chart.Title);
  // A series beyond the end of Colours falls back to its own position.
  auto colour = [&](std::size_t Series) { return Series < Chart.Colours.size() ? Chart.Colours[Series] : Series; };
  std::vector<std::pair<std::string, std::size_t>> legend;
  for (std::size_t s = 0; s < Chart.Series.size(); ++s) legend.push_back({Chart.Series[s], colour(s)});
  // The legend across the top, below the title.
  for (std::size_t s = 0; s < legend.size(); ++s) svg += Legend({legend[s]}, 10 + static_cast<double>(s) * 130, 42);

  const double axisY = Top + plotHeight;
  for (long double tick : Ticks(scale)) {
    const double x = scale.At(tick);
    svg += Line(x, Top - 4, x, axisY, "#dddddd");
    svg += Text(x, axisY + 16, ShortNumber(tick), "text-anchor=\"middle\"");
  }
  svg += Line(PlotLeft, Top - 4, PlotLeft, axisY, "#333333");
  svg += Line(PlotLeft, axisY, PlotRight, axisY, "#333333");
  svg += Text((PlotLeft + PlotRight) / 2, axisY + 34, Chart.Unit + (scale.Log ? " (log scale)" : ""),
              "text-anchor=\"middle\"");

  double y = Top + GroupGap / 2;
  // A logarithmic axis has no zero, so its bars start at the left edge, the lowest decade.
  const double zero = scale.Log ? PlotLeft : scale.At(0);
  for (std::size_t c = 0; c < Chart.Categories.size(); ++c) {
    const double groupTop = y;
    for (std::size_t s = 0; s < Chart.Series.size(); ++s) {
      const long double value = c < Chart.Values[s].size() ? Chart.Values[s][c] : 0;
      // The same condition as in the counting loop above, so a skipped value takes no room;
      // written this way it skips NaN too.
      if (!(value > 0)) continue;
      // A value on the lowest decade would have no width, so a bar is at least 2 units long.
      const double end = std::max(scale.At(value), zero + 2);
      svg += "<rect class=\"bar\" data-test=\"" + EscapeXml(Chart.Categories[c]) + "\" data-series=\"" +
             EscapeXml(Chart.Series[s]) + "\" x=\"" + Coord(zero) + "\" y=\"" + Coord(y) + "\" width=\"" +
             Coord(end - zero) + "\" height=\"" + Coord(BarHeight) + "\" fill=\"" + SeriesColour(colour(s)) +
             "\"><title>" +
             EscapeXml(Chart.Categories[c] + ", " + Chart.Series[s] + ": " + ShortNumber(value) + " " + Chart.Unit) +
             "</title></rect>\n";
      std::string note = ShortNumber(value);
      if (s == 0 && c < Chart.Notes.size() && !Chart.Notes[c].empty()) note += "  " + Chart.Notes[c];
      svg += Text(end + 4, y + BarHeight - 3, note, "font-size=\"11\"");
      y += BarHeight + BarGap;
    }
    // y already stands past the gap after the last bar. Two bars from 62 leave y at 96, and (62 +
    // 96 - 3) / 2 = 77.5 is their centre.
    const double middle = (groupTop + y - BarGap) / 2;
    svg += Text(LabelWidth, middle + 4, Chart.Categories[c], "text-anchor=\"end\"");
    y += GroupGap;
  }
  return svg + "</svg>\n";
}

// The legend needs 18 units per line: up to 21 lines fit into 440, and 22 lines need 456.
// WriteTrend stacks charts by this height, so LineChartSvg must use the same one.
double LineChartHeight(const TLineChart& Chart) {
  // Room below the plot for the axis, and beside it for every line's name.
  return std::max(440.0, 40 + 10 + static_cast<double>(Chart.Lines.size()) * 18 + 10);
}

std::string LineChartSvg(const TLineChart& Chart) {
  constexpr double Width = LineChartWidth, Left = 90, Right = 700, Top = 40, Bottom = 380;
  const double Height = LineChartHeight(Chart);
  std::vector<long double> xs, ys;
  for (const auto& line : Chart.Lines)
    for (const auto& [x, y] : line.Points) {
      xs.push_back(x);
      ys.push_back(y);
    }
  // Labelled x values are run numbers, which stay evenly spaced only on a linear scale.
  const TScale sx = ScaleOver(xs, Left, Right, Chart.XLabels.empty(), false);
  // Bottom is passed as the start because y grows downwards in SVG, so larger values end up
  // higher.
  const TScale sy = ScaleOver(ys, Bottom, Top, true, true);
  std::string svg = SvgOpen(Width, Height, Chart.Title);
  if (Chart.XLabels.empty()) {
    for (long double tick : Ticks(sx)) {
      svg += Line(sx.At(tick), Top, sx.At(tick), Bottom, "#eeeeee");
      svg += Text(sx.At(tick), Bottom + 16, ShortNumber(tick), "text-anchor=\"middle\"");
    }
  } else {
    // Runs: at most a dozen labels, evenly picked.
    const std::size_t step = std::max<std::size_t>(1, (Chart.XLabels.size() + 11) / 12);
    // The step is rounded up: 30 labels give (30 + 11) / 12 = 3, so every third is drawn, ten in
    // all.
    for (std::size_t i = 0; i < Chart.XLabels.size(); i += step)
      svg += Text(sx.At(Chart.XLabels[i].first), Bottom + 16, Chart.XLabels[i].second, "text-anchor=\"middle\"");
  }
  for (long double tick : Ticks(sy)) {
    svg += Line(Left, sy.At(tick), Right, sy.At(tick), "#eeeeee");
    svg += Text(Left - 6, sy.At(tick) + 4, ShortNumber(tick), "text-anchor=\"end\"");
  }
  svg += Line(Left, Top, Left, Bottom, "#333333") + Line(Left, Bottom, Right, Bottom, "#333333");
  svg += Text((Left + Right) / 2, Bottom + 36, Chart.XTitle + (sx.Log ? " (log scale)" : ""), "text-anchor=\"middle\"");
  svg += Text(16, (Top + Bottom) / 2, Chart.YTitle + (sy.Log ? " (log scale)" : ""),
              "text-anchor=\"middle\" transform=\"rotate(-90 16 " + Coord((Top + Bottom) / 2) + ")\"");

  std::vector<std::pair<std::string, std::size_t>> legend;
  for (const auto& line : Chart.Lines) {
    const std::string colour = SeriesColour(line.Colour);
    // Points are joined in stored order without sorting, so a line must arrive in the order of its
    // x values.
    std::string points;
    for (const auto& [x, y] : line.Points)
      points += (points.empty() ? "" : " ") + Coord(sx.At(x)) + "," + Coord(sy.At(y));
    svg += "<polyline class=\"series\" data-name=\"" + EscapeXml(line.Name) + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
    // The circles also keep a line of a single point visible, as a polyline needs two points to
    // show.
    for (const auto& [x, y] : line.Points)
      svg += "<circle cx=\"" + Coord(sx.At(x)) + "\" cy=\"" + Coord(sy.At(y)) + "\" r=\"3\" fill=\"" + colour +
             "\"><title>" + EscapeXml(line.Name + ": " + ShortNumber(x) + ", " + ShortNumber(y)) +
             "</title></circle>\n";
    // Marks take no part in choosing the scale, so they should lie within the x range of the
    // points.
    for (long double mark : line.Marks) {
      svg += Line(sx.At(mark), Top, sx.At(mark), Bottom, colour,
                  "class=\"slope-change\" stroke-dasharray=\"4 3\" data-name=\"" + EscapeXml(line.Name) + "\"");
      svg += Text(sx.At(mark) + 3, Top + 12, ShortNumber(mark), "font-size=\"10\" fill=\"" + colour + "\"");
    }
    legend.push_back({line.Name, line.Colour});
  }
  svg += Legend(legend, Right + 20, Top + 10);
  return svg + "</svg>\n";
}

} // namespace tesrabench
