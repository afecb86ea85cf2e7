#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <fstream>
#include <regex>

#include "../../support/HeadlessChromium.h"
#include "../../support/TempFolder.h"
#include "app/cli/HtmlReport.h"

namespace tesrabench {
namespace {

const std::vector<std::string> Peers = {"Qt raster", "pixman"};
const std::vector<std::string> PixelTests = {"SetPixel", "SetPixelS"};

// Five rounds of two pixel tests with both peers beside, and a transfer
// swept over four sizes whose cost per pixel doubles past 64.
std::vector<TReportRecord> Records(long double SetPixelScale) {
  std::vector<TReportRecord> records;
  for (int run = 1; run <= 5; ++run) {
    for (std::size_t t = 0; t < PixelTests.size(); ++t) {
      const long double ours = (t == 0 ? 4e8L * SetPixelScale : 1e8L) * (1 + 0.001L * run);
      TReportRecord record{"Pixels", PixelTests[t], run, 1000000, 1e6L / ours, ours, {{"Randomize1", true, 0, false}}};
      record.RatioToBestPeer = ours / (ours / 3);
      records.push_back(record);
      for (std::size_t p = 0; p < Peers.size(); ++p) {
        TReportRecord peer = record;
        peer.Peer = Peers[p];
        peer.Rate = ours / static_cast<long double>(3 + p);
        peer.RatioToBestPeer = 0;
        records.push_back(peer);
      }
    }
    for (long double side : {32.0L, 64.0L, 128.0L, 256.0L}) {
      const long double pixels = side * side;
      // 1 µs a call plus 1 ns a pixel up to 64 x 64, 2 ns beyond.
      const long double seconds = 1e-6L + pixels * (side <= 64 ? 1e-9L : 2e-9L) - (side > 64 ? 4096e-9L : 0);
      TReportRecord sweep{"Transfer",  "StretchTransfer (Nearest)", run, 100, seconds * 100,
                          1 / seconds, {{"Blend", true, 0, false}}};
      sweep.SweepInput = "dst-size";
      sweep.SweepValue = side;
      sweep.PixelsPerSecond = pixels / seconds;
      records.push_back(sweep);
    }
  }
  return records;
}

THtmlReportInput Input() {
  THtmlReportInput input;
  input.Facts = {"1.5", "Tesra v1.5, MMX-accelerated", true, true, "sse2", "Some <fast> CPU", 5};
  input.Facts.Versions = {{"Qt raster", "6.4.2"}, {"pixman", "0.42.2"}};
  input.Facts.Date = "2027-01-02T12:00:00Z";
  input.Facts.Features = "mmx sse2 avx2";
  TMachineCheck check;
  check.Cpu = 2;
  check.Pinned = true;
  check.Governor = "powersave";
  check.Warnings = {"the frequency governor of processor 2 is 'powersave', not 'performance'"};
  input.Facts.Machine = check;
  input.Arguments = "--peers --repeat 5";
  input.Log = {"Tesra v1.5, MMX-accelerated", " ", "*** Pixel Tests ***", "SetPixel\t400,000,000"};
  input.Records = Records(1);
  input.BaselineName = "old.json";
  // The old run was 25 % faster at SetPixel; the rest is as now.
  input.Baseline = CompareRuns(Summarize(Records(1.25L)), Summarize(input.Records), DefaultNoiseThreshold);
  return input;
}

TEST(HtmlReportTest, SelfContainedWithEveryPart) {
  const std::string html = HtmlReport(Input());
  // Nothing to fetch: no scripts, styles or images from elsewhere; the
  // only URL is the SVG namespace.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(std::regex_replace(html, std::regex("http://www\\.w3\\.org/2000/svg"), "").find("http"), std::string::npos);
  for (const char* part :
       {"id=\"machine\"", "id=\"log\"", "class=\"page\" data-page=\"Pixels\"", "class=\"sweep\" data-page=\"Transfer\"",
        "id=\"baseline\"", "<details>", "Every sample (" /* 5 runs x (2 tests x 3 + 4 sizes) */ "50)"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  // Text is escaped wherever it comes from.
  EXPECT_NE(html.find("Some &lt;fast&gt; CPU"), std::string::npos);
  EXPECT_NE(html.find("powersave"), std::string::npos);
  // The machine's facts carry the names the log's machine line gives them.
  EXPECT_NE(html.find("<th>Instruction sets</th><td>mmx sse2 avx2</td>"), std::string::npos);
  EXPECT_NE(html.find("<th>SIMD level</th><td>sse2</td>"), std::string::npos);
  EXPECT_NE(html.find("SetPixel\t400,000,000"), std::string::npos);
}

TEST(HtmlReportTest, RatiosToTheBestPeer) {
  const auto ratios = BestPeerRatios(Records(1));
  ASSERT_EQ(ratios.size(), 2u);
  EXPECT_NEAR(static_cast<double>(ratios[0].second), 3.0, 1e-12);
  const TBarChart chart = PageChart(Summarize(Records(1)), Records(1), "Pixels");
  EXPECT_EQ(chart.Categories, PixelTests);
  EXPECT_EQ(chart.Series, (std::vector<std::string>{"Tesra", "Qt raster", "pixman"}));
  EXPECT_EQ(chart.Notes[0], "x3.00 of the best peer");

  // A peer of one page only is left out of the others and keeps its colour.
  std::vector<TReportRecord> records = Records(1);
  records.push_back({"Misc.", "FlipHorz", 1, 1, 1, 100, {}});
  records.push_back(records.back());
  records.back().Peer = "memcpy";
  EXPECT_EQ(PageChart(Summarize(records), records, "Pixels").Series, chart.Series);
  const TBarChart misc = PageChart(Summarize(records), records, "Misc.");
  EXPECT_EQ(misc.Series, (std::vector<std::string>{"Tesra", "memcpy"}));
  EXPECT_EQ(misc.Colours, (std::vector<std::size_t>{0, 3}));
}

// The doctored sweep has a fixed cost of 1 µs a call and 1 ns a pixel up to
// 64 x 64 pixels, 2 ns beyond: the fit sees the mean cost and the slope
// change is marked at 64.
TEST(HtmlReportTest, SweepFitFindsCostsAndTheSlopeChange) {
  const std::vector<TSweepFit> fits = SweepFits(Summarize(Records(1)), "Transfer");
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_TRUE(fits[0].PerPixel);
  ASSERT_TRUE(fits[0].Fit.Valid);
  EXPECT_GT(fits[0].Fit.Slope, 1e-9L);
  EXPECT_LT(fits[0].Fit.Slope, 2.1e-9L);
  EXPECT_EQ(fits[0].Changes, std::vector<long double>{64});
  ASSERT_EQ(fits[0].Points.size(), 4u);
  EXPECT_EQ(fits[0].Points[0].first, 32);
}

TEST(HtmlReportTest, SweepFitRecoversAStraightCost) {
  std::vector<TReportRecord> records;
  for (long double side : {16.0L, 32.0L, 64.0L, 128.0L}) {
    const long double seconds = 1e-6L + side * side * 1e-9L;
    TReportRecord r{"Transfer", "StretchTransfer (Linear)", 1, 1, seconds, 1 / seconds, {}};
    r.SweepInput = "dst-size";
    r.SweepValue = side;
    r.PixelsPerSecond = side * side / seconds;
    records.push_back(r);
  }
  const std::vector<TSweepFit> fits = SweepFits(Summarize(records), "Transfer");
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(fits[0].Series, "Tesra");
  EXPECT_NEAR(static_cast<double>(fits[0].Fit.Intercept), 1e-6, 1e-15);
  EXPECT_NEAR(static_cast<double>(fits[0].Fit.Slope), 1e-9, 1e-18);
  EXPECT_TRUE(fits[0].Changes.empty());
}

// The page as Chromium shows it: every test, peer and verdict in the DOM,
// and the colour of each bar where the bar should be.
TEST(HtmlReportTest, ChromiumShowsEveryTestPeerVerdictAndBar) {
  const std::string browser = tesratest::FindChromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is not on PATH (scripts/install-deps installs it)";
  tesratest::TempFolder folder;
  const std::string page = folder.File("report.html");
  std::string html = HtmlReport(Input());
  // The test's copy measures each bar after layout and writes the boxes
  // into hidden elements, which --dump-dom then shows; the page itself has
  // no script.
  html.insert(html.rfind("</body>"), R"(<script>
for (const bar of document.querySelectorAll('rect.bar')) {
  const box = bar.getBoundingClientRect(), mark = document.createElement('i');
  mark.hidden = true; mark.className = 'box';
  mark.textContent = [bar.getAttribute('fill'), box.left, box.top, box.width, box.height].join(' ');
  document.body.appendChild(mark);
}
</script>)");
  std::ofstream(page) << html;
  tesratest::HeadlessChromium chromium(browser, folder.Path());
  // The same window for the layout the DOM reports and for the screenshot.
  constexpr int Width = 1200, Height = 2400;
  const std::string dom = chromium.DumpDom(page, Width, Height);
  ASSERT_FALSE(dom.empty()) << "chromium gave no DOM";

  for (const std::string& test : PixelTests) {
    EXPECT_NE(dom.find("data-test=\"" + test + "\""), std::string::npos) << test;
  }
  EXPECT_NE(dom.find("data-test=\"StretchTransfer (Nearest)\""), std::string::npos);
  for (const std::string& peer : Peers) EXPECT_NE(dom.find("data-series=\"" + peer + "\""), std::string::npos) << peer;
  const std::regex slower("<tr data-test=\"SetPixel\">.*<td class=\"verdict slower\">slower</td></tr>");
  const std::regex same("<tr data-test=\"SetPixelS\">.*<td class=\"verdict no-change\">no change</td></tr>");
  EXPECT_TRUE(std::regex_search(dom, slower));
  EXPECT_TRUE(std::regex_search(dom, same));

  const std::regex boxPattern("<i hidden=\"\" class=\"box\">(#[0-9a-f]{6}) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) "
                              "([-0-9.e]+)</i>");
  struct TBox {
    QColor Fill;
    double X, Y, W, H;
  };
  std::vector<TBox> boxes;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), boxPattern); it != std::sregex_iterator(); ++it)
    boxes.push_back({QColor(QString::fromStdString((*it)[1])), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4]), std::stod((*it)[5])});
  // Two tests, each with ours and both peers' bars.
  ASSERT_EQ(boxes.size(), 6u);
  for (const TBox& box : boxes) ASSERT_LT(box.Y + box.H, Height);
  const std::string png = folder.File("report.png");
  ASSERT_TRUE(chromium.Screenshot(page, png, Width, Height));
  const QImage shot(QString::fromStdString(png));
  ASSERT_FALSE(shot.isNull());
  for (const TBox& box : boxes) {
    SCOPED_TRACE(box.Fill.name().toStdString() + " at " + std::to_string(box.X) + "," + std::to_string(box.Y));
    ASSERT_GT(box.W, 2);
    ASSERT_EQ(shot.width(), Width);
    // Inside the bar, clear of its anti-aliased edges.
    for (double fx : {0.25, 0.5, 0.75}) {
      const QColor pixel = shot.pixelColor(static_cast<int>(box.X + box.W * fx), static_cast<int>(box.Y + box.H / 2));
      EXPECT_NE(pixel, QColor(Qt::white));
      EXPECT_LE(std::abs(pixel.red() - box.Fill.red()) + std::abs(pixel.green() - box.Fill.green()) +
                    std::abs(pixel.blue() - box.Fill.blue()),
                12);
    }
  }
}

} // namespace
} // namespace tesrabench
