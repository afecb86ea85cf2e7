#include "app/cli/Plot.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "app/cli/peers/PeerTable.h"
#include "app/core/BenchFiles.h"

namespace tesrabench {

namespace {

constexpr const char* OurSeries = "Tesra";

std::string SeriesName(const TSummary& Summary) { return Summary.Peer.empty() ? OurSeries : Summary.Peer; }

} // namespace

// In a sweep a point is (input value, rate); otherwise it is (index into Categories, median rate).
// One summary with a SweepInput is enough to select the sweep shape for all of them.
TPlotData PlotDataOf(const std::vector<TSummary>& Summaries) {
  TPlotData data;
  data.Sweep = std::any_of(Summaries.begin(), Summaries.end(), [](const TSummary& s) { return !s.SweepInput.empty(); });
  // Finds a series by name or appends it. The reference holds only until the next series is
  // appended, so it is used at once and not kept.
  auto seriesOf = [&](const std::string& Name) -> TPlotData::TSeries& {
    for (TPlotData::TSeries& series : data.Series)
      if (series.Name == Name) return series;
    data.Series.push_back({Name, {}});
    return data.Series.back();
  };
  if (data.Sweep) {
    // front() exists here: Sweep is set only when some summary was found.
    data.XTitle = Summaries.front().SweepInput;
    data.Title = "Rate against " + data.XTitle;
    const bool pixels =
        std::any_of(Summaries.begin(), Summaries.end(), [](const TSummary& s) { return s.PixelsPerSecond > 0; });
    data.YTitle = pixels ? "operations per second (transfers: destination pixels per second), log scale"
                         : "operations per second, log scale";
    for (const TSummary& summary : Summaries) {
      const long double y = summary.PixelsPerSecond > 0 ? summary.PixelsPerSecond : summary.Median;
      // SweepChart splits this name again to choose colour and dash, so the " / " must stay the
      // same in both places: "LineAS / pixman" is test "LineAS", library "pixman".
      seriesOf(summary.Label + " / " + SeriesName(summary))
          .Points.emplace_back(static_cast<double>(summary.SweepValue), static_cast<double>(y));
    }
    return data;
  }
  data.Title = "Operations per second, Tesra and its peers";
  data.YTitle = "operations per second, log scale";
  // Ours first, then the peers in the order they appear.
  seriesOf(OurSeries);
  for (const TSummary& summary : Summaries) {
    auto category = std::find(data.Categories.begin(), data.Categories.end(), summary.Label);
    // insert returns an iterator into the grown vector, so the index computed below is right for a
    // new label as well as a known one.
    if (category == data.Categories.end()) category = data.Categories.insert(data.Categories.end(), summary.Label);
    seriesOf(SeriesName(summary))
        .Points.emplace_back(static_cast<double>(category - data.Categories.begin()),
                             static_cast<double>(summary.Median));
  }
  return data;
}

TPlotData RatioPlotDataOf(const std::vector<TSummary>& Summaries) {
  TPlotData data;
  data.Ratios = true;
  data.Title = "Tesra's rate as a multiple of the best peer's, per test (medians)";
  data.YTitle = "our rate / the peer's, log scale (above 1: Tesra is faster)";
  data.Marks = {{1.0, "level"}, {PeerGoal, "goal x" + RatioText(PeerGoal)}};
  data.Series = {{"over the best peer", {}}, {"over memcpy", {}}};
  struct TTest {
    long double Ours = 0;
    long double BestPeer = 0;
    long double Limit = 0;
  };
  std::map<std::string, TTest> tests;
  for (const TSummary& summary : Summaries) {
    if (std::find(data.Categories.begin(), data.Categories.end(), summary.Label) == data.Categories.end())
      data.Categories.push_back(summary.Label);
    TTest& test = tests[summary.Label];
    if (summary.Peer.empty())
      test.Ours = summary.Median;
    else if (PeerIsLimit(summary.Peer))
      test.Limit = std::max(test.Limit, summary.Median);
    else
      test.BestPeer = std::max(test.BestPeer, summary.Median);
  }
  for (std::size_t i = 0; i < data.Categories.size(); ++i) {
    const TTest& test = tests[data.Categories[i]];
    if (test.Ours <= 0) continue;
    if (test.BestPeer > 0) data.Series[0].Points.emplace_back(i, static_cast<double>(test.Ours / test.BestPeer));
    if (test.Limit > 0) data.Series[1].Points.emplace_back(i, static_cast<double>(test.Ours / test.Limit));
  }
  return data;
}

namespace {

// Charts are widgets: they need an application object, on the offscreen
// platform unless the caller chose one, so that no display is needed. It
// lives for one plot: Qt's objects must be gone before the program's
// static objects are destroyed.
// Without a session (a CI job, a terminal under su) Qt remarks that it has
// no runtime folder; the plot needs none, so the remark would only alarm.
QtMessageHandler PreviousHandler = nullptr;
// Drops that one remark and passes every other message on, to the handler that was there before or
// else to stderr.
void QuietRuntimeFolder(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")) return;
  if (PreviousHandler)
    PreviousHandler(Type, Context, Message);
  else
    std::fprintf(stderr, "%s\n", qUtf8Printable(Message));
}

// Returns null when an application already exists, so the caller owns and ends only one that was
// made here.
std::unique_ptr<QApplication> EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  static bool quiet = false;
  // Installed once only: a second call would return QuietRuntimeFolder itself as the previous
  // handler, and it would then call itself without end.
  if (!quiet) PreviousHandler = qInstallMessageHandler(QuietRuntimeFolder);
  quiet = true;
  // Qt reads the platform when the application is constructed, so this has to come first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps referring to argc and argv for as long as it lives, hence static storage
  // instead of locals.
  static int argc = 1;
  static char name[] = "tesrabench-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

QString Text(const std::string& S) { return QString::fromStdString(S); }

// The log axis needs positive values; a missing bar sits at its floor.
double Floor(const TPlotData& Data) {
  // 0 stands for "no positive value seen yet".
  double low = 0;
  for (const auto& series : Data.Series)
    for (const auto& point : series.Points)
      if (point.second > 0 && (low == 0 || point.second < low)) low = point.second;
  // Rounds down to a power of ten: a lowest rate of 3200 gives 1000. Without any positive rate the
  // floor is 1, which a log axis can still show.
  return low > 0 ? std::pow(10.0, std::floor(std::log10(low))) : 1.0;
}

double Ceiling(const TPlotData& Data) {
  double high = 1;
  for (const auto& series : Data.Series)
    for (const auto& point : series.Points) high = std::max(high, point.second);
  // Rounds up to a power of ten: 45,000 gives 100,000. Starting high at 1 keeps the logarithm
  // defined when there are no points.
  return std::pow(10.0, std::ceil(std::log10(high)));
}

// The tests down the left side of a horizontal bar chart, in run order from
// the top (the bars are appended in reverse for that).
void AttachTestAxis(QChart* Chart, QAbstractBarSeries* Bars, const TPlotData& Data) {
  auto* tests = new QBarCategoryAxis;
  QStringList categories;
  for (auto category = Data.Categories.rbegin(); category != Data.Categories.rend(); ++category)
    categories << Text(*category);
  tests->append(categories);
  Chart->addAxis(tests, Qt::AlignLeft);
  Bars->attachAxis(tests);
}

QChart* BarChart(const TPlotData& Data, double Low) {
  auto* chart = new QChart;
  auto* bars = new QHorizontalBarSeries;
  for (const auto& series : Data.Series) {
    auto* set = new QBarSet(Text(series.Name));
    // The category axis counts from the bottom; reversed, the tests read
    // top to bottom in run order.
    const std::size_t last = Data.Categories.size() - 1;
    std::vector<double> values(Data.Categories.size(), Low);
    for (const auto& point : series.Points)
      if (point.second > 0) values[last - static_cast<std::size_t>(point.first)] = point.second;
    for (double v : values) *set << v;
    bars->append(set);
  }
  chart->addSeries(bars);
  AttachTestAxis(chart, bars, Data);
  auto* rates = new QLogValueAxis;
  rates->setBase(10);
  rates->setLabelFormat("%.0e");
  rates->setTitleText(Text(Data.YTitle));
  chart->addAxis(rates, Qt::AlignBottom);
  bars->attachAxis(rates);
  // After attaching, which fits the axis to the data: a missing bar at the
  // floor then has no length.
  rates->setRange(Low, Ceiling(Data));
  return chart;
}

// Our rate over the peers', per test: a log scale of base 2, so that twice
// as fast and half as fast lie as far from level; each bar says its value,
// and lines mark level and the goal.
QChart* RatioChart(const TPlotData& Data) {
  double low = 1, high = 1;
  for (const auto& series : Data.Series)
    for (const auto& point : series.Points) {
      low = std::min(low, point.second);
      high = std::max(high, point.second);
    }
  for (const auto& mark : Data.Marks) high = std::max(high, mark.first);
  low = std::pow(2.0, std::floor(std::log2(low / 1.2)));
  high = std::pow(2.0, std::ceil(std::log2(high * 1.2)));
  auto* chart = new QChart;
  auto* bars = new QHorizontalBarSeries;
  const std::size_t count = Data.Categories.size();
  // The first series as bars, reversed so that the tests read top to
  // bottom in run order (a test without this ratio keeps a bar at the
  // floor, which has no length).
  auto* set = new QBarSet(Text(Data.Series.front().Name));
  set->setLabelColor(Qt::black);
  std::vector<double> values(count, low);
  for (const auto& point : Data.Series.front().Points)
    values[count - 1 - static_cast<std::size_t>(point.first)] = point.second;
  for (double v : values) *set << v;
  bars->append(set);
  bars->setLabelsVisible(true);
  bars->setLabelsFormat("@value");
  bars->setLabelsPrecision(3);
  bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  chart->addSeries(bars);
  AttachTestAxis(chart, bars, Data);
  auto* ratios = new QLogValueAxis;
  ratios->setBase(2);
  ratios->setLabelFormat("%g");
  ratios->setTitleText(Text(Data.YTitle));
  chart->addAxis(ratios, Qt::AlignBottom);
  bars->attachAxis(ratios);
  // The other series as labelled marks above their test's bar, and the
  // marks of level and goal as lines across, on an axis of their own,
  // hidden, that spans the categories.
  auto* across = new QValueAxis;
  across->setRange(-0.5, static_cast<double>(count) - 0.5);
  across->setVisible(false);
  chart->addAxis(across, Qt::AlignRight);
  for (std::size_t i = 1; i < Data.Series.size(); ++i) {
    auto* marks = new QScatterSeries;
    marks->setName(Text(Data.Series[i].Name));
    marks->setMarkerSize(9);
    marks->setPointLabelsVisible(true);
    marks->setPointLabelsFormat("@xPoint");
    marks->setPointLabelsClipping(false);
    for (const auto& point : Data.Series[i].Points)
      marks->append(std::round(point.second * 100) / 100, static_cast<double>(count - 1) - point.first + 0.3);
    chart->addSeries(marks);
    marks->attachAxis(ratios);
    marks->attachAxis(across);
  }
  for (const auto& [value, name] : Data.Marks) {
    auto* line = new QLineSeries;
    line->setName(Text(name));
    QPen pen(value == 1.0 ? QColor(0x40, 0x40, 0x40) : QColor(0xd6, 0x27, 0x28));
    pen.setWidthF(1.5);
    pen.setStyle(value == 1.0 ? Qt::SolidLine : Qt::DashLine);
    line->setPen(pen);
    line->append(value, -0.5);
    line->append(value, static_cast<double>(count) - 0.5);
    chart->addSeries(line);
    line->attachAxis(ratios);
    line->attachAxis(across);
  }
  ratios->setRange(low, high);
  return chart;
}

// One colour per library, whatever the test, so that a sweep's many lines
// read as families; the tests differ by their dash pattern.
QColor SeriesColor(const std::string& Library) {
  // Looked up by the exact name: a library spelled differently here is drawn in black.
  static const std::pair<const char*, QColor> colors[] = {{OurSeries, QColor(0x1f, 0x77, 0xb4)},
                                                          {"Qt raster", QColor(0x2c, 0xa0, 0x2c)},
                                                          {"pixman", QColor(0xff, 0x7f, 0x0e)},
                                                          {"Cairo", QColor(0x94, 0x67, 0xbd)},
                                                          {"memcpy", QColor(0x7f, 0x7f, 0x7f)}};
  for (const auto& [name, color] : colors)
    if (Library == name) return color;
  return Qt::black;
}

QChart* SweepChart(const TPlotData& Data, double Low) {
  auto* chart = new QChart;
  auto* xAxis = new QLogValueAxis;
  xAxis->setBase(2);
  xAxis->setLabelFormat("%g");
  xAxis->setTitleText(Text(Data.XTitle));
  auto* yAxis = new QLogValueAxis;
  yAxis->setBase(10);
  yAxis->setLabelFormat("%.0e");
  yAxis->setTitleText(Text(Data.YTitle));
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  std::vector<std::string> tests;
  for (const auto& series : Data.Series) {
    auto* line = new QLineSeries;
    line->setName(Text(series.Name));
    // "test / library"
    const std::size_t slash = series.Name.rfind(" / ");
    const std::string test = series.Name.substr(0, slash);
    const std::string library = slash == std::string::npos ? series.Name : series.Name.substr(slash + 3);
    // A test's position in this list picks its dash, so all libraries of one test share a pattern.
    auto known = std::find(tests.begin(), tests.end(), test);
    if (known == tests.end()) known = tests.insert(tests.end(), test);
    static const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    QPen pen(SeriesColor(library));
    pen.setWidthF(1.5);
    // Five patterns are used in turn: the sixth test has index 5, and 5 % 5 = 0 makes it solid
    // again.
    pen.setStyle(dashes[static_cast<std::size_t>(known - tests.begin()) % std::size(dashes)]);
    line->setPen(pen);
    // Both axes are logarithmic, so a point with a zero or negative coordinate has no place and is
    // left out.
    for (const auto& point : series.Points)
      if (point.first > 0 && point.second > 0) line->append(point.first, point.second);
    line->setPointsVisible(true);
    // A series must belong to the chart before it can be attached to the chart's axes.
    chart->addSeries(line);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
  }
  // Set after all the lines are attached, since attaching may fit the axis to the data again.
  yAxis->setRange(Low, Ceiling(Data));
  return chart;
}

// The size is compared first, so the subtraction cannot wrap for a text shorter than the tail.
bool EndsWith(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

} // namespace

void WritePlot(const std::string& File, const TPlotData& Data) {
  const std::unique_ptr<QApplication> application = EnsureApplication();
  const double low = Floor(Data);
  const int width = 1200;
  // A bar chart grows with its tests, so that every label keeps its line.
  // A sweep's legend keeps a line per series.
  const int height =
      Data.Sweep
          ? std::max(800, 120 + static_cast<int>(Data.Series.size()) * 22)
          : std::max(600, 160 + static_cast<int>(Data.Categories.size() * Data.Series.size()) * (Data.Ratios ? 14 : 9));
  QGraphicsScene scene;
  QChart* chart = Data.Sweep ? SweepChart(Data, low) : Data.Ratios ? RatioChart(Data) : BarChart(Data, low);
  chart->setTitle(Text(Data.Title));
  chart->legend()->setAlignment(Data.Sweep ? Qt::AlignRight : Qt::AlignTop);
  chart->setAnimationOptions(QChart::NoAnimation);
  scene.addItem(chart);
  chart->setGeometry(0, 0, width, height);
  const QRectF area(0, 0, width, height);

  // The image is made in memory and written by the same writer as the
  // log's Save: Qt's own file output drops the errors of a full disk, and
  // would wait for ever on a pipe with no reader.
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  if (EndsWith(File, ".svg")) {
    QSvgGenerator svg;
    svg.setOutputDevice(&bytes);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(Text(Data.Title));
    QPainter painter;
    if (!painter.begin(&svg)) throw EPlotError("cannot draw the plot for " + File);
    scene.render(&painter, area, area);
    painter.end();
  } else {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      scene.render(&painter, area, area);
    }
    if (!image.save(&bytes, "PNG")) throw EPlotError("cannot encode the plot for " + File);
  }
  try {
    WriteFileSafely(File, bytes.data().toStdString());
  } catch (const EFileError& e) {
    throw EPlotError("cannot write the plot to " + File + ": " + e.what());
  }
}

} // namespace tesrabench
