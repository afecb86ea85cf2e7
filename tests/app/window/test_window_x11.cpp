// The program as a person uses it, on a private X server: start
// tesrabench, click a test, switch pages by clicking their tabs, type a
// count, run a page, press Copy, and read the clipboard and the screen.
// Skips with a message where Xvfb, xdotool, xclip or ImageMagick's import
// is missing or no server starts.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>

#include "../../support/XvfbServer.h"

namespace {

using tesratest::XvfbServer;

// Each wait ends as soon as its condition holds; the bound is for a machine
// loaded many times over.
constexpr int WaitMs = 60000;

class WindowX11Test : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "xclip", "import"})
      if (!tesratest::HaveProgram(tool)) GTEST_SKIP() << "skipped: " << tool << " is not installed";
    if (!XvfbServer::Get().Ready()) GTEST_SKIP() << "skipped: " << XvfbServer::Get().Why();
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("DISPLAY", QString::fromStdString(XvfbServer::Get().Display()));
    Environment.insert("QT_QPA_PLATFORM", "xcb");
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(TESRABENCH_PATH), {});
    ASSERT_TRUE(Program.waitForStarted(WaitMs)) << "tesrabench did not start";
    // Only a mapped window: the program's hidden top-level windows (the
    // spin boxes' popups) carry the application's name too.
    ASSERT_TRUE(WaitFor([&] {
      Window = Run("xdotool", {"search", "--onlyvisible", "--name", "^Tesra Bench$"}).trimmed().split('\n').value(0);
      return !Window.isEmpty();
    })) << "no window named Tesra Bench appeared";
    // Where the window's client area lies on the screen.
    const QString shell = Run("xdotool", {"getwindowgeometry", "--shell", Window});
    for (const QString& line : shell.split('\n')) {
      if (line.startsWith("X=")) Origin.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) Origin.setY(line.mid(2).toInt());
    }
  }
  void TearDown() override {
    if (Program.state() != QProcess::NotRunning) {
      Program.terminate();
      if (!Program.waitForFinished(WaitMs)) Program.kill();
      Program.waitForFinished(WaitMs);
    }
  }

  QString Run(const char* Tool, const QStringList& Arguments) {
    QProcess p;
    p.setProcessEnvironment(Environment);
    p.start(QString::fromLatin1(Tool), Arguments);
    p.waitForFinished(WaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static bool WaitFor(const std::function<bool()>& Condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Condition()) return true;
      QThread::msleep(50);
    }
    return false;
  }
  // A click at (X, Y) of the window's client area.
  void Click(int X, int Y) {
    Run("xdotool", {"mousemove", "--window", Window, QString::number(X), QString::number(Y), "click", "1"});
  }
  // A program that does not answer leaves the clipboard empty after 10 s.
  QString Clipboard() { return Run("timeout", {"10", "xclip", "-o", "-selection", "clipboard"}); }
  // Presses Copy until the clipboard holds Text (the window is busy while a test runs).
  bool CopyShows(const QString& Text) {
    return WaitFor([&] {
      Click(CopyX, CopyY);
      return Clipboard().contains(Text);
    });
  }
  QImage Screenshot() {
    QTemporaryDir dir;
    const QString file = dir.filePath("screen.png");
    Run("import", {"-window", "root", file});
    return QImage(file);
  }
  QRgb At(const QImage& Screen, int X, int Y) { return Screen.pixel(Origin.x() + X, Origin.y() + Y); }
  // Clicks a page tab and waits until the notebook below shows another page:
  // on a loaded machine the click may still be queued when the next one comes.
  bool ShowPage(int TabX) {
    const QImage before = Screenshot();
    Click(TabX, 2 + 10);
    return WaitFor([&] {
      const QImage now = Screenshot();
      for (int y = 23; y < 23 + 344; y += 3)
        for (int x = 0; x < 237; x += 3)
          if (At(before, x, y) != At(now, x, y)) return true;
      return false;
    });
  }

  // The centres of the controls, in window coordinates of the design: the
  // page's origin is (0, 23); the tool strip's (239, 23) with its border of 1.
  static constexpr int CopyX = 239 + 171 + 25, CopyY = 23 + 1 + 10;

  QProcess Program;
  QProcessEnvironment Environment;
  QString Window;
  QPoint Origin;
};

TEST_F(WindowX11Test, TestsRunFromTheWindowAndTheLogReachesTheClipboard) {
  // The banner, then SetPixel on the Pixels page.
  ASSERT_TRUE(CopyShows("All numbers are in operations/second")) << Clipboard().toStdString();
  const QImage first = Screenshot();
  ASSERT_FALSE(first.isNull());
  Click(8 + 52, 23 + 120 + 12);
  ASSERT_TRUE(CopyShows("SetPixel                      \t")) << Clipboard().toStdString();

  // The Lines tab, a count typed into its box, and the page's run-all button.
  ASSERT_TRUE(ShowPage(57)) << "the Lines page did not appear";
  Click(84 + 30, 23 + 16 + 10);
  // The box selects its text when the click gives it the focus; typing
  // goes to the focused window (events sent to a window are not trusted).
  Run("xdotool", {"type", "50"});
  Run("xdotool", {"key", "Tab"});
  Click(6 + 108, 23 + 312 + 12);
  ASSERT_TRUE(CopyShows("LineToS")) << Clipboard().toStdString();
  const QString log = Clipboard();
  EXPECT_TRUE(log.contains("*** Line Tests ***")) << log.toStdString();
  EXPECT_TRUE(log.contains("Test Cycles: 50")) << log.toStdString();

  // The Misc. tab shows its page: its buttons run the flips.
  ASSERT_TRUE(ShowPage(150)) << "the Misc. page did not appear";
  Click(16 + 100, 23 + 88 + 12);
  ASSERT_TRUE(CopyShows("FlipHorz")) << Clipboard().toStdString();

  const QImage screen = Screenshot();
  ASSERT_FALSE(screen.isNull());
  // Each tool button shows its glyph: a colour of its artwork inside its bounds.
  struct Glyph {
    int Left, Width;
    QRgb Colour;
  };
  for (const Glyph& g : {Glyph{239 + 67, 52, qRgb(220, 60, 60)}, Glyph{239 + 119, 52, qRgb(0, 96, 160)},
                         Glyph{239 + 171, 50, qRgb(0, 0, 160)}}) {
    bool found = false;
    for (int y = 23 + 1; y < 23 + 22 && !found; ++y)
      for (int x = g.Left; x < g.Left + g.Width && !found; ++x) found = At(screen, x, y) == g.Colour;
    EXPECT_TRUE(found) << "no glyph colour in the tool button at " << g.Left;
  }
  // The selected tab moved from "Pixels" to "Misc.": both tabs look different now.
  auto differs = [&](int From, int To) {
    for (int y = 2; y < 2 + 21; ++y)
      for (int x = From; x < To; ++x)
        if (At(first, x, y) != At(screen, x, y)) return true;
    return false;
  };
  EXPECT_TRUE(differs(3, 37)) << "the Pixels tab looks as it did while selected";
  EXPECT_TRUE(differs(135, 168)) << "the Misc. tab looks as it did before it was selected";
}

// A test that would run for many minutes: two thousand million anti-aliased
// lines. Meanwhile the window names the test in its caption, still answers
// for the clipboard it owns and repaints once it is shown again.
TEST_F(WindowX11Test, DuringALongTestTheWindowAnswersAndRepaints) {
  ASSERT_TRUE(CopyShows("All numbers are in operations/second")) << Clipboard().toStdString();
  ASSERT_TRUE(ShowPage(57)) << "the Lines page did not appear";
  Click(84 + 30, 23 + 16 + 10);
  Run("xdotool", {"type", "2000000000"});
  Run("xdotool", {"key", "Tab"});
  // LineAS.
  Click(120 + 52, 23 + 184 + 12);
  ASSERT_TRUE(WaitFor([&] {
    return Run("xdotool", {"getwindowname", Window}).contains("Running LineAS");
  })) << Run("xdotool", {"getwindowname", Window}).toStdString();

  EXPECT_TRUE(Clipboard().contains("All numbers are in operations/second"));
  // Unmapped and mapped again, the window draws itself anew: the log's
  // white and the panels' face, not the black of an unpainted window.
  Run("xdotool", {"windowunmap", Window});
  Run("xdotool", {"windowmap", Window});
  EXPECT_TRUE(WaitFor([&] {
    const QImage screen = Screenshot();
    return !screen.isNull() && At(screen, 239 + 200, 23 + 21 + 300) == qRgb(255, 255, 255) &&
           At(screen, 5, 360) != qRgb(0, 0, 0);
  })) << "the window did not repaint while the test ran";
}

} // namespace

namespace {

// From a terminal without any display, help and version print and end at
// once, and anything else ends with a message (an unknown option's first)
// instead of the window system's abort.
TEST(WindowProgram, WithoutADisplayOnlyHelpAndVersionSucceed) {
  struct Case {
    const char* Option;
    const char* Shows;
    int ExitCode;
    const char* Platform = "xcb";
  };
  for (const Case& c : {Case{"--help", "Usage:", 0}, Case{"-h", "--version", 0}, Case{"--version", "tesrabench 1.5", 0},
                        Case{"--bogus", "Unknown option 'bogus'", 1}, Case{"", "no display to open the window on", 1},
                        Case{"", "no display to open the window on", 1, "wayland;xcb:foo=1"}}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", QString::fromLatin1(c.Platform));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESRABENCH_PATH),
                  *c.Option ? QStringList{QString::fromLatin1(c.Option)} : QStringList{});
    ASSERT_TRUE(program.waitForFinished(WaitMs)) << c.Option;
    const QString out = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.Option;
    EXPECT_EQ(program.exitCode(), c.ExitCode) << c.Option << ": " << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String(c.Shows))) << c.Option << ": " << out.toStdString();
  }
}

} // namespace
