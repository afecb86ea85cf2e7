// The window offscreen: the form against the design tables and the layout
// of the window's design, the first show, every button, the log commands,
// the error dialog and resizing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <fstream>
#include <sstream>

#include "WindowTestSupport.h"

namespace tesrabench {
namespace {

using testing::WindowTest;

// The window's design at 96 dpi: every control with its kind, parent,
// bounds and place in the tab order of its page (-1: none).
struct TLayoutRow {
  // The object name, looked up through the whole form and not just in Parent, so it has to be
  // unique across the pages.
  const char* Name;
  // Compared with the class name from the meta-object, so it has to be spelled with its namespace,
  // and a subclass with its own meta-object does not match.
  const char* Kind;
  const char* Parent;
  // Left, top, width and height within Parent, not within the form. For a label the width is not
  // compared, since it follows the text.
  QRect Bounds;
  // Only the relative order counts: the tab order test sorts by it, so the rows of a page may
  // stand in any sequence here.
  int TabOrder;
  // Set for labels only, and a non-null value is what selects the label checks. The texts of
  // buttons and check boxes are compared with the design tables instead.
  const char* Caption;
};

// The outer panels tile the form: 237 + 2 + 222 = 461 across and 2 + 365 = 367 down, so a change
// to one width or height has to be balanced in its neighbours and in the expected form size. The
// four pages have no rows of their own; they appear as parents, and their names and order are
// checked through the notebook.
const TLayoutRow LayoutRows[] = {
    {"Panel1", "QFrame", "TForm1", {0, 0, 461, 2}, -1, nullptr},
    {"Panel2", "QFrame", "TForm1", {0, 2, 237, 365}, -1, nullptr},
    {"Tabs", "controls::TXTabControl", "Panel2", {0, 0, 237, 21}, -1, nullptr},
    {"Notebook1", "QStackedWidget", "Panel2", {0, 21, 237, 344}, -1, nullptr},
    {"Panel4", "QFrame", "TForm1", {237, 2, 2, 365}, -1, nullptr},
    {"Panel3", "QFrame", "TForm1", {239, 2, 222, 365}, -1, nullptr},
    {"Tabs2", "controls::TXTabControl", "Panel3", {0, 0, 222, 21}, -1, nullptr},
    {"Panel5", "QFrame", "Panel3", {0, 21, 222, 23}, -1, nullptr},
    {"Clear", "controls::TXToolBtn", "Panel5", {67, 1, 52, 21}, -1, nullptr},
    {"Save", "controls::TXToolBtn", "Panel5", {119, 1, 52, 21}, -1, nullptr},
    {"Copy", "controls::TXToolBtn", "Panel5", {171, 1, 50, 21}, -1, nullptr},
    {"LogMemo", "tesrabench::TLogMemo", "Panel3", {0, 44, 222, 321}, -1, nullptr},
    {"Label1", "QLabel", "pPixels", {12, 18, 33, 13}, -1, "Count:"},
    {"Label2", "QLabel", "pPixels", {12, 46, 58, 13}, -1, "Bitmap Size:"},
    {"Randomize1", "QCheckBox", "pPixels", {8, 80, 137, 17}, 0, nullptr},
    {"bSetPixel", "QPushButton", "pPixels", {8, 120, 105, 25}, 1, nullptr},
    {"bSetPixelS", "QPushButton", "pPixels", {120, 120, 105, 25}, 2, nullptr},
    {"bSetPixelTS", "QPushButton", "pPixels", {120, 152, 105, 25}, 3, nullptr},
    {"bSetPixelT", "QPushButton", "pPixels", {8, 152, 105, 25}, 4, nullptr},
    {"bBitmapCanvasPixel", "QPushButton", "pPixels", {8, 216, 217, 25}, 5, nullptr},
    {"bSetPixelF", "QPushButton", "pPixels", {8, 184, 105, 25}, 6, nullptr},
    {"Button1", "QPushButton", "pPixels", {8, 256, 217, 25}, 7, nullptr},
    {"bSetPixelFs", "QPushButton", "pPixels", {120, 184, 105, 25}, 8, nullptr},
    {"Count1", "controls::TDragSpinEdit", "pPixels", {76, 16, 93, 21}, 9, nullptr},
    {"Size1", "controls::TDragSpinEdit", "pPixels", {76, 44, 93, 21}, 10, nullptr},
    {"Label4", "QLabel", "pLines", {12, 18, 33, 13}, -1, "Count:"},
    {"Label3", "QLabel", "pLines", {12, 46, 58, 13}, -1, "Bitmap Size:"},
    {"Label5", "QLabel", "pLines", {12, 74, 37, 13}, -1, "Length:"},
    {"bDrawLine", "QPushButton", "pLines", {8, 120, 105, 25}, 0, nullptr},
    {"bDrawLineS", "QPushButton", "pLines", {120, 120, 105, 25}, 1, nullptr},
    {"bDrawLineTS", "QPushButton", "pLines", {120, 152, 105, 25}, 2, nullptr},
    {"bDrawLineT", "QPushButton", "pLines", {8, 152, 105, 25}, 3, nullptr},
    {"bDrawLineA", "QPushButton", "pLines", {8, 184, 105, 25}, 4, nullptr},
    {"bLineToS", "QPushButton", "pLines", {7, 248, 218, 25}, 5, nullptr},
    {"bDrawLineAS", "QPushButton", "pLines", {120, 184, 105, 25}, 6, nullptr},
    {"bCanvasLineTo", "QPushButton", "pLines", {6, 280, 218, 25}, 7, nullptr},
    {"bDrawLineFS", "QPushButton", "pLines", {119, 216, 105, 25}, 8, nullptr},
    {"Button2", "QPushButton", "pLines", {6, 312, 217, 25}, 9, nullptr},
    {"bDrawLineF", "QPushButton", "pLines", {8, 216, 105, 25}, 10, nullptr},
    {"Count2", "controls::TDragSpinEdit", "pLines", {84, 16, 93, 21}, 11, nullptr},
    {"Size2", "controls::TDragSpinEdit", "pLines", {84, 44, 93, 21}, 12, nullptr},
    {"Length2", "controls::TDragSpinEdit", "pLines", {84, 72, 93, 21}, 13, nullptr},
    {"Label8", "QLabel", "pTransfer", {12, 18, 33, 13}, -1, "Count:"},
    {"Label7", "QLabel", "pTransfer", {12, 46, 58, 13}, -1, "Source size:"},
    {"Label6", "QLabel", "pTransfer", {12, 74, 52, 13}, -1, "Dest. Size:"},
    {"bStretchSpline", "QPushButton", "pTransfer", {8, 208, 217, 25}, 0, nullptr},
    {"Blend", "QCheckBox", "pTransfer", {8, 112, 97, 17}, 1, nullptr},
    {"bStretchGDI", "QPushButton", "pTransfer", {8, 240, 217, 25}, 2, nullptr},
    {"bStretchNearest", "QPushButton", "pTransfer", {7, 144, 217, 25}, 3, nullptr},
    {"Button3", "QPushButton", "pTransfer", {8, 272, 217, 25}, 4, nullptr},
    {"bStretchLinear", "QPushButton", "pTransfer", {7, 176, 217, 25}, 5, nullptr},
    {"Count3", "controls::TDragSpinEdit", "pTransfer", {84, 16, 93, 21}, 6, nullptr},
    {"SrcSize", "controls::TDragSpinEdit", "pTransfer", {84, 44, 93, 21}, 7, nullptr},
    {"DstSize", "controls::TDragSpinEdit", "pTransfer", {84, 72, 93, 21}, 8, nullptr},
    {"Label9", "QLabel", "pMisc", {16, 19, 33, 13}, -1, "Count:"},
    {"Label10", "QLabel", "pMisc", {16, 51, 23, 13}, -1, "Size:"},
    {"eMiscCount", "controls::TDragSpinEdit", "pMisc", {64, 16, 81, 21}, 0, nullptr},
    {"eMiscSize", "controls::TDragSpinEdit", "pMisc", {64, 48, 81, 21}, 1, nullptr},
    {"Button4", "QPushButton", "pMisc", {16, 88, 209, 25}, 2, nullptr},
    {"Button5", "QPushButton", "pMisc", {16, 120, 209, 25}, 3, nullptr},
};

// The index is the page's place in the notebook, and the strings are matched against Parent in
// LayoutRows, so a renamed page has to change in both.
const char* const PageNames[] = {"pPixels", "pLines", "pTransfer", "pMisc"};

// Checked on a form that has not been shown, so the geometry has to be in place once the
// constructor is done.
TEST_F(WindowTest, TheFormHasTheControlsOfTheDesign) {
  EXPECT_EQ(Form.windowTitle(), QStringLiteral("Tesra Bench"));
  EXPECT_EQ(Form.size(), QSize(461, 367));
  for (const TLayoutRow& row : LayoutRows) {
    SCOPED_TRACE(row.Name);
    QWidget* w = Find(row.Name);
    // Fatal, because the checks below dereference the widget; the trace above names the row that
    // failed.
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), row.Kind);
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.Parent));
    if (row.Caption != nullptr) {
      auto* label = qobject_cast<QLabel*>(w);
      EXPECT_EQ(label->text(), QString::fromLatin1(row.Caption));
      // A label keeps its place and height and takes the width of its text.
      EXPECT_EQ(w->geometry(), QRect(row.Bounds.topLeft(), QSize(label->fontMetrics().horizontalAdvance(label->text()),
                                                                 row.Bounds.height())));
    } else {
      EXPECT_EQ(w->geometry(), row.Bounds);
    }
  }
  // The pages of the notebook, in the order of the tabs.
  QStackedWidget* notebook = Notebook();
  // Fatal, because widget(i) gives null past the last page and the loop dereferences it.
  ASSERT_EQ(notebook->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(notebook->widget(i)->objectName(), QString::fromLatin1(PageNames[i]));
  EXPECT_EQ(Tabs()->Tabs().Count(), 4);
  EXPECT_EQ(Tabs()->TabHeight(), 17);
  EXPECT_EQ(Get<controls::TXTabControl>("Tabs2")->Tabs().Count(), 1);
}

// Tests that the live controls and the design tables agree. It cannot tell which side is right
// when they differ, and the bounds are left to LayoutRows.
TEST_F(WindowTest, TheFormAgreesWithTheDesignTables) {
  for (const TInputDesign& d : InputDesigns) {
    SCOPED_TRACE(d.Name);
    controls::TDragSpinEdit* edit = Spin(d.Name);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Value(), d.Value);
    EXPECT_EQ(edit->MinValue(), d.MinValue);
    EXPECT_EQ(edit->MaxValue(), d.MaxValue);
    EXPECT_EQ(edit->Increment(), 1.0L);
    EXPECT_EQ(edit->ButtonKind(), d.Page == bpMisc ? controls::bkUpDown : controls::bkCenter);
    // Whole numbers, no decimals.
    EXPECT_EQ(edit->text(), QString::number(static_cast<long long>(d.Value)));
  }
  for (const TCheckDesign& d : CheckDesigns) {
    auto* box = Form.findChild<QCheckBox*>(QString::fromLatin1(d.Name));
    ASSERT_NE(box, nullptr) << d.Name;
    EXPECT_EQ(box->text(), QString::fromLatin1(d.Caption));
    // The design has no field for the checked state: both the test and the run-alls start from
    // boxes that are off.
    EXPECT_FALSE(box->isChecked());
  }
  for (const TCommandDesign& d : CommandDesigns) {
    QPushButton* b = Button(d.Name);
    ASSERT_NE(b, nullptr) << d.Name;
    EXPECT_EQ(b->text(), QString::fromLatin1(d.Caption)) << d.Name;
    // A dynamic property: reading one that was never set converts to 0, so a button without a Tag
    // passes only where the design's Tag is 0.
    EXPECT_EQ(b->property("Tag").toInt(), d.Tag) << d.Name;
  }
}

// Collects the ranked rows of a page, sorts them and compares neighbours along Qt's focus chain.
// The order is not the visual one: bSetPixelTS on the right (3) comes before bSetPixelT on the
// left (4).
TEST_F(WindowTest, TabOrderFollowsTheDesignWithinEachPage) {
  for (const char* page : PageNames) {
    std::vector<const TLayoutRow*> rows;
    for (const TLayoutRow& row : LayoutRows)
      if (std::string(row.Parent) == page && row.TabOrder >= 0) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](auto* A, auto* B) { return A->TabOrder < B->TabOrder; });
    // Written as i + 1 < size because size() - 1 would wrap around for a page without rows. The
    // last control has no successor to check, so the 11 ranked controls of pPixels give 10 pairs.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      QWidget* from = Find(rows[i]->Name);
      // The next focus stop after a drag spin edit's own parts.
      QWidget* next = from->nextInFocusChain();
      while (next != nullptr && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
      while (next != nullptr && next->parentWidget() == from) next = next->nextInFocusChain();
      // Compares the widgets themselves. From Count1 (9) the walk passes the box's own children
      // and has to arrive at Size1 (10).
      EXPECT_EQ(next, Find(rows[i + 1]->Name)) << page << ": after " << rows[i]->Name;
    }
  }
}

TEST_F(WindowTest, FirstShowSelectsThePixelsPageAndShowsTheBanner) {
  Form.show();
  EXPECT_EQ(Notebook()->currentWidget()->objectName(), QStringLiteral("pPixels"));
  EXPECT_EQ(Tabs()->TabIndex(), 0);
  const QStringList lines = LogLines();
  // Fatal, because both lines are indexed below. The banner has no trailing newline, which would
  // count as a third, empty line.
  ASSERT_EQ(lines.size(), 2);
  // Either text is accepted, so the result does not depend on whether the machine reports MMX.
  EXPECT_TRUE(lines[0] == QStringLiteral("Tesra v1.5, MMX-accelerated") ||
              lines[0] == QStringLiteral("Tesra v1.5, no MMX detected"));
  EXPECT_EQ(lines[1], QStringLiteral("All numbers are in operations/second"));
}

// A result line with the longest rate a test reaches (ten digits) keeps
// its rate beside its name within the log's design width; a longer line
// wraps instead of running past the edge.
TEST_F(WindowTest, AResultLineFitsTheLogAndALongerOneWraps) {
  Form.show();
  QPlainTextEdit* memo = Memo();
  // Appended straight to the memo, without running a test, so the rates are fixed: ten digits here
  // and sixteen in the line after it.
  memo->appendPlainText(QString::fromStdString(ResultLine("SetPixelTS", 2151486880.0L, ",")));
  memo->appendPlainText(QString::fromStdString(ResultLine("StretchTransfer (Nearest)", 1e15L, ",")));
  // Lets pending events run first, so that the line counts below are read from an up-to-date
  // layout.
  QCoreApplication::processEvents();
  const QTextDocument* document = memo->document();
  // Each append adds one block, so the two lines are the last two blocks: after a banner of two
  // they are numbers 2 and 3 of 4. lineCount tells how many rows a block takes on screen, so 1
  // means that it did not wrap.
  const int blocks = document->blockCount();
  EXPECT_EQ(document->findBlockByNumber(blocks - 2).layout()->lineCount(), 1);
  EXPECT_GT(document->findBlockByNumber(blocks - 1).layout()->lineCount(), 1);
}

TEST_F(WindowTest, EveryTestButtonAppendsOneLineWithItsCaption) {
  QuickCounts();
  for (const TCommandDesign& d : CommandDesigns) {
    // The run-all buttons append a header and several lines, and have their own test below.
    if (d.RunAll) continue;
    // LogLines counts an empty log as one line, so growth by exactly one can be expected only
    // because the banner is already there.
    const int before = LogLines().size();
    // The click goes to the button itself, so buttons on pages that are not in front are reached
    // without switching tabs.
    Press(d.Name);
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), before + 1) << d.Name;
    // The logged name is the button's caption except for bStretchGDI. The name is made a
    // std::string because comparing two char pointers would compare addresses.
    const QString expected =
        std::string(d.Name) == "bStretchGDI" ? QStringLiteral("Canvas.StretchDraw") : QString::fromLatin1(d.Caption);
    EXPECT_EQ(NameOf(lines.back()), expected);
  }
  // The fixture collects error texts in a list instead of opening a dialog, so a failure ends up
  // here and does not block the run.
  EXPECT_TRUE(Errors.empty());
}

TEST_F(WindowTest, RunAllButtonsAppendTheirHeaderAndLines) {
  QuickCounts();
  struct Case {
    const char* Button;
    const char* Header;
    int Lines; // header block and results
  };
  // The pixel run adds 4 header lines and one result for each of the page's 7 test buttons, 11 in
  // all; the transfer run adds 5 + 10 = 15. A 0 means that the number of lines is not checked.
  const Case cases[] = {{"Button1", "*** Pixel Tests ***", 4 + 7},
                        {"Button2", "*** Line Tests ***", 0},
                        {"Button3", "*** Transfer Tests ***", 5 + 2 * 5}};
  for (const Case& c : cases) {
    const int before = LogLines().size();
    Press(c.Button);
    const QStringList lines = LogLines();
    // The old line count is the index of the first new line. With a two-line banner the first run
    // starts at index 2, and after its 11 lines the second starts at 13.
    EXPECT_EQ(lines[before], QStringLiteral(" ")) << c.Button;
    EXPECT_EQ(lines[before + 1], QString::fromLatin1(c.Header));
    if (c.Lines > 0) {
      EXPECT_EQ(lines.size() - before, c.Lines) << c.Button;
    }
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(WindowTest, ClearCopyAndSave) {
  const QString banner = Memo()->toPlainText();
  Form.CopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), banner);
  // Only the lengths are compared, because selectedText separates lines with U+2029 where
  // toPlainText has a newline.
  EXPECT_EQ(Memo()->textCursor().selectedText().size(), banner.size());

  AnswerSaveDialog();
  ClickTool("Save");
  EXPECT_EQ(SaveAsked, 1);
  // The shown text does not end in a newline but the file does, so one is added before the
  // replacement: "a\\nb" becomes "a\\r\\nb\\r\\n". The file is read in binary mode, which keeps
  // the CR visible.
  QString expected = banner + QStringLiteral("\n");
  expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  EXPECT_EQ(ReadFile(SaveFile), expected.toStdString());

  // Cancel writes nothing.
  Form.ExecuteSaveDialog = [&](QWidget*) { return QString(); };
  // Removes the file of the first save, so that it can exist afterwards only if the cancelled save
  // wrote it.
  std::remove(SaveFile.toStdString().c_str());
  ClickTool("Save");
  EXPECT_FALSE(QFile::exists(SaveFile));

  ClickTool("Clear");
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
  // The harness's log has to be emptied together with the memo, so both are checked.
  EXPECT_TRUE(Form.Harness().LogMemo.Lines().empty());
}

TEST_F(WindowTest, ASaveThatFailsShowsTheErrorDialog) {
  QTemporaryDir dir;
  // The temporary folder is new and empty, so the parent of this path is sure to be missing and
  // the file cannot be created.
  const QString file = dir.filePath(QStringLiteral("no/such/folder/results.txt"));
  Form.ExecuteSaveDialog = [&](QWidget*) { return file; };
  ClickTool("Save");
  ASSERT_EQ(Errors.size(), 1u);
  // The part after the last colon is the system's own text for a missing path, not wording of the
  // window.
  EXPECT_EQ(Errors[0], QStringLiteral("Cannot create file ") + file + QStringLiteral(": No such file or directory"));
}

TEST_F(WindowTest, TabsSwitchThePage) {
  // Starting from page 0, this order makes every step a real change and goes both forwards and
  // backwards.
  for (int i : {2, 3, 1, 0}) {
    Tabs()->SetTabIndex(i);
    // Called by hand, so the test does not depend on whether SetTabIndex reports the change
    // itself.
    Form.TabChange();
    EXPECT_EQ(Notebook()->currentIndex(), i);
  }
}

TEST_F(WindowTest, ResizingKeepsTheLeftHalfAndGrowsTheLog) {
  Form.show();
  // The left half keeps its 237 pixels and the log gets the rest: 800 - 239 = 561 wide and 600 - 2
  // = 598 high. Below its tab strip and buttons the memo has 598 - 44 = 554 left.
  Form.resize(800, 600);
  EXPECT_EQ(Find("Panel2")->geometry(), QRect(0, 2, 237, 598));
  EXPECT_EQ(Find("Panel3")->geometry(), QRect(239, 2, 561, 598));
  EXPECT_EQ(Notebook()->geometry(), QRect(0, 21, 237, 577));
  EXPECT_EQ(Memo()->geometry(), QRect(0, 44, 561, 554));
  // Copy stays at the right edge, inside a border of one pixel: 561 - 1 - 50 = 510.
  EXPECT_EQ(Find("Copy")->geometry(), QRect(561 - 51, 1, 50, 21));
  // Qt holds a resize to the widget's minimum size, so the form ends up at that minimum and not at
  // 100 by 100.
  Form.resize(100, 100);
  EXPECT_EQ(Form.size(), Form.minimumSize());
  EXPECT_EQ(Find("Panel2")->width(), 237);
}

class WindowWithoutCounterTest : public WindowTest {
protected:
  // With a frequency of zero the stopwatch gives 0 for every time, so working out a rate divides
  // by zero. Inside this namespace testing means tesrabench::testing, and gtest's own has to be
  // written ::testing.
  WindowWithoutCounterTest() : WindowTest(testing::ZeroFrequencyCounter()) {}
};

// A zero time: the division error is shown, no line is written, and the
// window goes on.
TEST_F(WindowWithoutCounterTest, AZeroTimeShowsTheErrorAndWritesNothing) {
  const int before = LogLines().size();
  Spin("Count1")->SetValue(10);
  Press("bSetPixel");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], QStringLiteral("Floating point division by zero"));
  EXPECT_EQ(LogLines().size(), before);
  // A second test has to run and report its own error, which shows that the first failure did not
  // leave the window busy.
  Press("bSetPixelS");
  EXPECT_EQ(Errors.size(), 2u);
}

} // namespace
} // namespace tesrabench
