// The window as a person uses it, offscreen: the log keeps its rates beside
// their names with its scroll bar showing, follows the newest line, leaves
// later lines out of a selection, can be edited and saves what it shows;
// the layout recovers after a squeeze; Enter clicks; the labels show their
// whole text; the keyboard reaches the pages and the log commands; a
// screen reader finds every control by name.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "WindowTestSupport.h"
#include "app/window/LogMemo.h"

namespace tesrabench {
namespace {

using testing::WindowTest;

class WindowUseTest : public WindowTest {
protected:
  using WindowTest::WindowTest;
  void ShowActive() {
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  }
  void Append(const std::string& Name, long double Rate) { Form.Harness().LogMemo.Add(ResultLine(Name, Rate, ",")); }
  // The block of the log at the bottom edge of its view.
  QTextBlock BlockAtBottom() {
    QPlainTextEdit* memo = Memo();
    return memo->cursorForPosition(QPoint(4, memo->viewport()->height() - 3)).block();
  }
};

// The rates a test reaches, up to ten digits, for every name of the pixel
// page, until the lines overflow the log and its scroll bar takes its
// width: each line still shows its rate beside its name.
TEST_F(WindowUseTest, RatesStayBesideTheirNamesOnceTheScrollBarShows) {
  Form.show();
  const char* const names[] = {"SetPixel",  "SetPixelS",  "SetPixelT",    "SetPixelTS",
                               "SetPixelF", "SetPixelFS", "Canvas.Pixels"};
  const long double rates[] = {1913077415.0L, 2151486880.0L, 213077415.0L, 9999999999.0L, 12345679.0L};
  int n = 0;
  while (n < 60) {
    for (const char* name : names) Append(name, rates[n++ % std::size(rates)]);
  }
  // One line longer than the log at any tab stop.
  Append("StretchTransfer (Nearest)", 1e15L);
  QCoreApplication::processEvents();
  ASSERT_TRUE(Memo()->verticalScrollBar()->isVisible());
  const QTextDocument* document = Memo()->document();
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    if (!block.text().contains(QLatin1Char('\t'))) continue;
    const bool tooLong = block.text().startsWith(QLatin1String("StretchTransfer"));
    EXPECT_EQ(block.layout()->lineCount() > 1, tooLong) << block.text().toStdString();
  }
}

// Plain tab fitting: the design's stop while the width is whole, a
// narrower one where the scroll bar takes its part, and a line that cannot
// fit at any stop left to wrap.
TEST(LogTabStop, FollowsTheWidthThatIsLeft) {
  struct Case {
    double FullWidth, Width;
    std::vector<TTabbedLine> Lines;
    int Stop;
  };
  const Case cases[] = {
      {214, 214, {{113, 70}}, 48},            // 144 + 70 fits 214
      {214, 198, {{113, 70}}, 42},            // 126 + 70; 43 would give 129 + 70
      {214, 198, {{113, 70}, {123, 69}}, 42}, // 126 + 69
      {214, 198, {{139, 70}}, 48},            // cannot fit 198 at any stop: keeps the design's
      {214, 198, {{100, 200}}, 48},           // does not fit even the whole width
      {214, 198, {{113, 70}, {139, 10}}, 42}, // the short line fits at 42 too: 168 + 10
      {214, 100, {}, 48},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitTabStop(48, c.FullWidth, c.Width, c.Lines), c.Stop) << c.FullWidth << " " << c.Width;
    for (const TTabbedLine& line : c.Lines)
      if (TabbedLineFits(line, 48, c.FullWidth) && TabbedLineFits(line, 1, c.Width)) {
        EXPECT_TRUE(TabbedLineFits(line, c.Stop, c.Width));
      }
  }
}

// Four run-alls overflow the log: the newest result is in view. Once the
// reader scrolls up, appended lines leave the view where it is; back at the
// bottom, it follows again.
TEST_F(WindowUseTest, TheLogFollowsItsNewestLineUntilTheReaderScrollsUp) {
  Form.show();
  QuickCounts();
  // Each press handled, and the window updated, before the next.
  for (int run = 0; run < 4; ++run) {
    Press("Button1");
    QCoreApplication::processEvents();
  }
  const QTextDocument* document = Memo()->document();
  ASSERT_GE(document->blockCount(), 46);
  // Lines that just fit leave nothing to scroll to sideways.
  EXPECT_FALSE(Memo()->horizontalScrollBar()->isVisible());
  EXPECT_EQ(BlockAtBottom().blockNumber(), document->lastBlock().blockNumber()) << BlockAtBottom().text().toStdString();

  QScrollBar* bar = Memo()->verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  Press("bSetPixel");
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);

  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  Press("bSetPixelS");
  QCoreApplication::processEvents();
  EXPECT_EQ(BlockAtBottom().blockNumber(), document->lastBlock().blockNumber());
  EXPECT_TRUE(document->lastBlock().text().startsWith(QLatin1String("SetPixelS")));
}

// Copy leaves the whole log selected; a line appended afterwards is not.
TEST_F(WindowUseTest, ALineAppendedAfterCopyIsNotSelected) {
  Form.show();
  const QString banner = Memo()->toPlainText();
  ClickTool("Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), banner);
  Append("SetPixel", 1234567.0L);
  const QTextCursor cursor = Memo()->textCursor();
  EXPECT_EQ(cursor.selectionStart(), 0);
  EXPECT_EQ(cursor.selectionEnd(), banner.size());
  EXPECT_EQ(LogLines().size(), 3);
}

// The log is a text box with a caret that takes typing; Save and Copy
// write what it shows, Save in lines ended by CR LF.
TEST_F(WindowUseTest, TheLogIsEditableAndSaveAndCopyTakeWhatItShows) {
  ShowActive();
  QPlainTextEdit* memo = Memo();
  EXPECT_FALSE(memo->isReadOnly());
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, QStringLiteral("run on battery"));
  const QString shown = memo->toPlainText();
  ASSERT_TRUE(shown.endsWith(QLatin1String("\nrun on battery")));

  AnswerSaveDialog();
  ClickTool("Save");
  QString expected = shown + QStringLiteral("\n");
  expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  EXPECT_EQ(ReadFile(SaveFile), expected.toStdString());
  ClickTool("Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
}

// A window that no window manager holds to its minimum size, squeezed and
// grown again: Clear, Save and Copy are back at their design widths, flush
// with the strip's right edge.
TEST_F(WindowUseTest, TheLogCommandsComeBackAfterTheWindowWasSqueezed) {
  Form.show();
  Form.setMinimumSize(0, 0);
  Form.resize(300, 200);
  Form.resize(900, 700);
  const int strip = 900 - 239;
  EXPECT_EQ(Find("Panel5")->geometry(), QRect(0, 21, strip, 23));
  EXPECT_EQ(Find("Copy")->geometry(), QRect(strip - 1 - 50, 1, 50, 21));
  EXPECT_EQ(Find("Save")->geometry(), QRect(strip - 1 - 50 - 52, 1, 52, 21));
  EXPECT_EQ(Find("Clear")->geometry(), QRect(strip - 1 - 50 - 52 - 52, 1, 52, 21));
  EXPECT_EQ(Find("Panel2")->geometry(), QRect(0, 2, 237, 698));
}

// Enter clicks a focused test button as Space does.
TEST_F(WindowUseTest, EnterAndSpaceClickTheFocusedButton) {
  ShowActive();
  QuickCounts();
  QPushButton* button = Button("bSetPixel");
  button->setFocus();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    const int before = LogLines().size();
    QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    Form.WaitUntilIdle();
    ASSERT_EQ(LogLines().size(), before + 1) << key;
    EXPECT_EQ(NameOf(LogLines().back()), QStringLiteral("SetPixel"));
  }
}

// Every label shows its whole text from its design's left edge.
TEST_F(WindowUseTest, EveryLabelIsAsWideAsItsText) {
  Form.show();
  for (QLabel* label : Form.findChildren<QLabel*>()) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_TRUE(label->x() == 12 || label->x() == 16);
  }
}

// Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp
// to the previous one, round from the last to the first, from the log and
// from a count box alike.
TEST_F(WindowUseTest, TheKeyboardSwitchesThePages) {
  ShowActive();
  struct Step {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Page;
  };
  const Step steps[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_PageDown, Qt::ControlModifier, 2},
      {Qt::Key_PageDown, Qt::ControlModifier, 3},
      {Qt::Key_Tab, Qt::ControlModifier, 0},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
      {Qt::Key_PageUp, Qt::ControlModifier, 2},
      {Qt::Key_PageUp, Qt::ControlModifier, 1},
  };
  for (QWidget* focus : {static_cast<QWidget*>(Memo()), static_cast<QWidget*>(Spin("Count1"))}) {
    Tabs()->SetTabIndex(0);
    Form.TabChange();
    focus->setFocus();
    for (const Step& s : steps) {
      QTest::keyClick(QApplication::focusWidget(), s.Key, s.Modifiers);
      EXPECT_EQ(Tabs()->TabIndex(), s.Page) << focus->objectName().toStdString() << " key " << s.Key;
      EXPECT_EQ(Notebook()->currentIndex(), s.Page);
    }
  }
}

// Ctrl+S saves, Ctrl+Shift+C copies the whole log, Ctrl+Shift+L clears it;
// each tool tip names its key.
TEST_F(WindowUseTest, TheLogCommandsHaveShortcutsNamedInTheirToolTips) {
  ShowActive();
  Memo()->setFocus();
  struct Tool {
    const char* Name;
    const char* Key;
  };
  for (const Tool& t : {Tool{"Clear", "Ctrl+Shift+L"}, Tool{"Save", "Ctrl+S"}, Tool{"Copy", "Ctrl+Shift+C"}})
    EXPECT_TRUE(Find(t.Name)->toolTip().contains(QLatin1String(t.Key))) << t.Name;

  AnswerSaveDialog();
  const QString banner = Memo()->toPlainText();
  QTest::keyClick(Memo(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(SaveAsked, 1);
  EXPECT_TRUE(QFile::exists(SaveFile));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(Memo(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), banner);
  QTest::keyClick(Memo(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
}

// What a screen reader finds: the page tabs as a list of named tabs with
// the selection, whose press shows the page; the log commands as named
// buttons with their shortcuts; every count and size box as a spin box
// named by its label, with its value and limits.
TEST_F(WindowUseTest, AScreenReaderFindsEveryControlByName) {
  Form.show();
  QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(Tabs());
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->role(), QAccessible::PageTabList);
  ASSERT_EQ(strip->childCount(), 4);
  const char* const captions[] = {"Pixels", "Lines", "Transfer", "Misc."};
  for (int i = 0; i < 4; ++i) {
    QAccessibleInterface* tab = strip->child(i);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), QString::fromLatin1(captions[i]));
    EXPECT_EQ(tab->state().selected, i == 0);
    EXPECT_EQ(tab->parent(), strip);
    EXPECT_EQ(Notebook()->widget(i)->accessibleName(), QString::fromLatin1(captions[i]));
  }
  strip->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(Notebook()->currentIndex(), 2);
  EXPECT_TRUE(strip->child(2)->state().selected);

  for (const char* name : {"Clear", "Save", "Copy"}) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Find(name));
    EXPECT_EQ(button->role(), QAccessible::Button) << name;
    EXPECT_EQ(button->text(QAccessible::Name), QString::fromLatin1(name));
    EXPECT_FALSE(button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
  }
  QAccessibleInterface* clear = QAccessible::queryAccessibleInterface(Find("Clear"));
  clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());

  for (const TInputDesign& d : InputDesigns) {
    SCOPED_TRACE(d.Name);
    controls::TDragSpinEdit* edit = Spin(d.Name);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(edit);
    EXPECT_EQ(box->role(), QAccessible::SpinBox);
    const auto labels = box->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    auto* label = qobject_cast<QLabel*>(labels[0].first->object());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), label->text());
    QAccessibleValueInterface* value = box->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), static_cast<double>(d.Value));
    if (d.MaxValue > d.MinValue) {
      EXPECT_EQ(value->minimumValue().toDouble(), static_cast<double>(d.MinValue));
      EXPECT_EQ(value->maximumValue().toDouble(), static_cast<double>(d.MaxValue));
    }
    EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()), edit->text());
  }
  QAccessibleInterface* size = QAccessible::queryAccessibleInterface(Spin("Size1"));
  size->valueInterface()->setCurrentValue(100.0);
  EXPECT_EQ(Spin("Size1")->Value(), 100.0L);
  size->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(Spin("Size1")->Value(), 101.0L);
  size->valueInterface()->setCurrentValue(5000.0);
  EXPECT_EQ(Spin("Size1")->Value(), 512.0L);
}

// A counter that the test can hold: a read taken while it is held waits
// until the test lets it go, so a measurement stops in its timed section
// for as long as the test likes.
struct HeldCounter {
  static inline std::mutex Lock;
  static inline std::condition_variable Released;
  static inline bool Held = false;
  static inline bool Waiting = false;
  static inline std::int64_t Reads = 0;

  static std::int64_t Count() {
    std::unique_lock<std::mutex> lock(Lock);
    Waiting = Held;
    // Bounded only so that a window that runs its tests on its own thread
    // fails the test rather than hanging it.
    Released.wait_for(lock, std::chrono::seconds(20), [] { return !Held; });
    Waiting = false;
    ++Reads;
    return Reads * Reads * MinResolvedTicks;
  }
  static void Hold() {
    const std::lock_guard<std::mutex> lock(Lock);
    Held = true;
  }
  static void Release() {
    {
      const std::lock_guard<std::mutex> lock(Lock);
      Held = false;
    }
    Released.notify_all();
  }
  static bool TestWaits() {
    const std::lock_guard<std::mutex> lock(Lock);
    return Waiting;
  }
  static TPerformanceCounter Make() {
    return {[]() -> std::int64_t { return 1000000000; }, &HeldCounter::Count};
  }
};

class WindowBusyTest : public WindowUseTest {
protected:
  WindowBusyTest() : WindowUseTest((Reset(), HeldCounter::Make())) {}
  ~WindowBusyTest() override {
    HeldCounter::Release();
    Form.WaitUntilIdle();
  }
  static void Reset() {
    HeldCounter::Release();
    HeldCounter::Reads = 0;
  }
};

// While a test runs, the window answers: it paints, shows the wait cursor
// and the test's name in its caption, and takes no input, so that nothing
// else runs before the test's line is in the log.
TEST_F(WindowBusyTest, TheWindowStaysPaintedAndTakesNoInputWhileATestRuns) {
  ShowActive();
  QuickCounts();
  const QString banner = Memo()->toPlainText();
  HeldCounter::Hold();
  QTest::mouseClick(Button("bSetPixelT"), Qt::LeftButton);
  ASSERT_TRUE(Form.Busy());
  // The test's name comes from the worker through the event queue.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form.windowTitle().startsWith(QLatin1String("Running SetPixelT")); }));
  ASSERT_TRUE(QTest::qWaitFor([] { return HeldCounter::TestWaits(); }));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  // Painting goes on: the log draws its banner while the test is held.
  const QImage log = Memo()->viewport()->grab().toImage();
  EXPECT_NE(log.pixel(2, 2), log.pixel(log.width() / 3, 6)) << "no text drawn in the log";

  // Clicks, keys and the log commands' shortcuts go nowhere, and a screen
  // reader's press on Clear is ignored too.
  QTest::mouseClick(Button("bSetPixelS"), Qt::LeftButton);
  Memo()->setFocus();
  QTest::keyClicks(Memo(), QStringLiteral("typed"));
  QTest::keyClick(Memo(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  QAccessible::queryAccessibleInterface(Find("Clear"))
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::processEvents();
  EXPECT_EQ(Memo()->toPlainText(), banner);
  EXPECT_TRUE(Form.Busy());

  HeldCounter::Release();
  Form.WaitUntilIdle();
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(NameOf(lines.back()), QStringLiteral("SetPixelT"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Tesra Bench"));
  // Input reaches the window again.
  Press("bSetPixelS");
  EXPECT_EQ(NameOf(LogLines().back()), QStringLiteral("SetPixelS"));
}

// Closing the window while a test runs ends the program at once, with
// the test still held in its timed loop.
TEST_F(WindowBusyTest, ClosingTheWindowDuringATestEndsTheProgramAtOnce) {
  EXPECT_EXIT(
      {
        Form.show();
        HeldCounter::Hold();
        QTest::mouseClick(Button("bSetPixel"), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return HeldCounter::TestWaits(); })) std::_Exit(2);
        Form.close();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// What a run-all writes into the form (it turns Blend on for its second
// half) reaches the check box once the run is done; the worker reads and
// writes only its copy.
TEST_F(WindowBusyTest, ARunAllLeavesTheFormAsItsLastTestSetIt) {
  Form.show();
  QuickCounts();
  auto* blend = Get<QCheckBox>("Blend");
  ASSERT_FALSE(blend->isChecked());
  Press("Button3");
  EXPECT_TRUE(blend->isChecked());
  EXPECT_TRUE(LogLines().contains(QStringLiteral("Blending: ON")));
  EXPECT_TRUE(Errors.empty());
}

} // namespace
} // namespace tesrabench
