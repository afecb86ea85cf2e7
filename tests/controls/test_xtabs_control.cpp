// The tab strip as a widget: picks with the mouse, the veto, the hover
// highlight and its timer, the tabs' colours and the form's property names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

#include "controls/XTabs.h"
#include "test_xtabs_app.h"
#include "ui_test_xtabs_form.h"

namespace {

using controls::TXTabControl;
using platform::TColor;
using tesra::TRect;

// Builds nothing: it hands back the running application through qApp, so the test main must have
// made one before a test calls this.
QApplication& App() { return XTabsTestApp(); }

// The pointer's position is whatever the test says it is: the hover poll is
// driven directly rather than by moving a real cursor.
class TestTabs : public TXTabControl {
public:
  using TXTabControl::TXTabControl;
  // The answer UnderCursor gives. Tests clear it before calling TabHoverCheck to play a pointer
  // that has left the control.
  bool PointerInside = true;

protected:
  bool UnderCursor() const override { return PointerInside; }
};

// Integer division rounds down: {0, 4, 237, 21} gives the point (118, 12).
QPoint CentreOf(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A shown strip of four tabs, 237 by 21, that records what its two events report. The handlers
// capture this, so a Strip must stay where it was built: a moved one would leave them pointing at
// the old object. The tests keep it as a local for that reason.
struct Strip {
  Strip() {
    App();
    Tabs = std::make_unique<TestTabs>();
    Tabs->resize(237, 21);
    Tabs->SetTabHeight(17);
    Tabs->SetTabCaptions({"Pixels", "Lines", "Transfer", "Misc."});
    // Veto is read when the event fires, not here, so a test may set it after construction. The
    // tab number is recorded before the answer is given, so refused picks are in Asked too.
    Tabs->OnChanging = [this](QObject* Sender, int NewTab, bool& Allow) {
      EXPECT_EQ(Sender, Tabs.get());
      Asked.push_back(NewTab);
      Allow = !Veto;
    };
    Tabs->OnChange = [this](QObject* Sender) {
      EXPECT_EQ(Sender, Tabs.get());
      ++Changes;
    };
    Tabs->show();
    // An EXPECT rather than an ASSERT, because gtest's fatal assertions return from the function
    // and cannot be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Tabs.get()));
  }
  // Asks for the rectangle on each call, so the point follows the layout of the moment.
  QPoint At(int Tab) { return CentreOf(Tabs->TabRect(Tab)); }

  std::unique_ptr<TestTabs> Tabs;
  // The tabs OnChanging was asked about, in order, whether or not they were allowed.
  std::vector<int> Asked;
  int Changes = 0;
  bool Veto = false;
};

// A press on another enabled tab asks OnChanging and then fires OnChange even when the answer was
// no. In the veto row tab 3 is asked for, the index stays 0 and Changes is still 1, so a handler
// must read TabIndex rather than assume it moved.
TEST(XTabsControl, MousePickAlwaysReportsItself) {
  struct Case {
    const char* Name;
    int Target; // a tab, or -1 for a point outside every tab
    Qt::MouseButton Button;
    bool Veto;
    // The tab to disable before the click, or -1 to leave them all enabled.
    int DisabledTab;
    std::vector<int> Asked;
    int TabIndex;
    int Changes;
  };
  const Case cases[] = {
      {"pick another tab", 2, Qt::LeftButton, false, -1, {2}, 2, 1},
      {"any button picks", 1, Qt::RightButton, false, -1, {1}, 1, 1},
      {"veto keeps the tab, change still fires", 3, Qt::LeftButton, true, -1, {3}, 0, 1},
      {"the selected tab again", 0, Qt::LeftButton, false, -1, {}, 0, 0},
      {"a disabled tab", 1, Qt::LeftButton, false, 1, {}, 0, 0},
      {"outside every tab", -1, Qt::LeftButton, false, -1, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh strip for each row, so Asked and Changes start empty and tab 0 is selected again.
    Strip s;
    s.Veto = c.Veto;
    if (c.DisabledTab >= 0) s.Tabs->Tabs()[c.DisabledTab].SetEnabled(false);
    // (234, 12) is still inside the 237 pixel wide control but to the right of the last tab.
    const QPoint p = c.Target >= 0 ? s.At(c.Target) : QPoint(234, 12);
    QTest::mouseClick(s.Tabs.get(), c.Button, {}, p);
    EXPECT_EQ(s.Asked, c.Asked) << c.Name;
    EXPECT_EQ(s.Tabs->TabIndex(), c.TabIndex) << c.Name;
    EXPECT_EQ(s.Changes, c.Changes) << c.Name;
  }
}

// The strip keeps its clicks, as a window of its own would.
TEST(XTabsControl, ClicksStopAtTheStrip) {
  App();
  // Counts the presses that reach the parent. Qt passes a mouse event on to the parent widget when
  // the child ignores it, so a count above zero after clicking the strip would mean the strip let
  // one through.
  struct Panel : QWidget {
    int Presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
  } panel;
  panel.resize(300, 60);
  auto* tabs = new TXTabControl(&panel);
  tabs->setGeometry(0, 0, 237, 21);
  tabs->SetTabCaptions({"Pixels", "Lines"});
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, CentreOf(tabs->TabRect(1)));
  // This click hits no tab, yet the strip must keep it as well.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(230, 10));
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(panel.Presses, 0);
  // Below the strip's 21 pixels, so it lands on the panel itself and shows that the counter does
  // count.
  QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 40));
  EXPECT_EQ(panel.Presses, 1);
}

// SetTabIndex asks OnChanging and obeys a veto, but unlike a mouse pick it leaves OnChange silent.
// Setting the index that is already selected does not even ask, as the row with tab 0 shows.
TEST(XTabsControl, CodeAsksButNeverReportsChange) {
  struct Case {
    bool Veto;
    int NewTab;
    std::vector<int> Asked;
    int TabIndex;
  };
  // The index is not range-checked: -1 and 9 select no tab.
  const Case cases[] = {
      {false, 2, {2}, 2}, {true, 2, {2}, 0}, {false, 0, {}, 0}, {false, -1, {-1}, -1}, {false, 9, {9}, 9},
  };
  for (const Case& c : cases) {
    Strip s;
    s.Veto = c.Veto;
    s.Tabs->SetTabIndex(c.NewTab);
    EXPECT_EQ(s.Asked, c.Asked) << c.NewTab;
    EXPECT_EQ(s.Tabs->TabIndex(), c.TabIndex) << c.NewTab;
    EXPECT_EQ(s.Changes, 0) << c.NewTab;
  }
}

// Walks one strip through the whole life of the highlight, so each step depends on the one before.
// TabHoverCheck is called directly, which spares the test from waiting for the 100 ms timer.
TEST(XTabsControl, HoverFollowsEnabledTabsAndThePollClearsIt) {
  Strip s;
  s.Tabs->Tabs()[2].SetEnabled(false);
  auto& timer = s.Tabs->TabHoverTimer();
  EXPECT_EQ(timer.interval(), 100);
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(s.Tabs->HotTab(), -1);

  QTest::mouseMove(s.Tabs.get(), s.At(1));
  EXPECT_EQ(s.Tabs->HotTab(), 1);
  EXPECT_TRUE(timer.isActive());

  // A disabled tab clears the highlight; the poll goes on.
  QTest::mouseMove(s.Tabs.get(), s.At(2));
  EXPECT_EQ(s.Tabs->HotTab(), -1);
  QTest::mouseMove(s.Tabs.get(), s.At(3));
  EXPECT_EQ(s.Tabs->HotTab(), 3);

  // The poll keeps the highlight while the pointer is over the control ...
  s.Tabs->TabHoverCheck();
  EXPECT_EQ(s.Tabs->HotTab(), 3);
  EXPECT_TRUE(timer.isActive());
  // ... and clears it, stopping, once the pointer has left.
  s.Tabs->PointerInside = false;
  s.Tabs->TabHoverCheck();
  EXPECT_EQ(s.Tabs->HotTab(), -1);
  EXPECT_FALSE(timer.isActive());

  // Moving off the tabs inside the control clears the highlight too.
  s.Tabs->PointerInside = true;
  // The pointer counts as inside again, so the clearing below comes from the move off the tabs and
  // not from a poll that finds the pointer gone.
  QTest::mouseMove(s.Tabs.get(), s.At(0));
  EXPECT_EQ(s.Tabs->HotTab(), 0);
  QTest::mouseMove(s.Tabs.get(), QPoint(234, 12));
  EXPECT_EQ(s.Tabs->HotTab(), -1);
}

// The window's form through uic: its two strips in plain panels, whose tabs
// take the button face, and a strip with every other property set.
TEST(XTabsControl, FormBuiltByUicSetsTheStrips) {
  App();
  QWidget form;
  Ui::XTabsForm ui;
  ui.setupUi(&form);
  EXPECT_EQ(ui.Tabs->TabCaptions(), (QStringList{"Pixels", "Lines", "Transfer", "Misc."}));
  EXPECT_EQ(ui.Tabs->TabHeight(), 17);
  EXPECT_FALSE(ui.Tabs->BoldSelection());
  EXPECT_EQ(ui.Tabs->TabIndex(), 0);
  // A tab height of 17 ending at the lower edge, 21, puts the top of the row at 4.
  EXPECT_EQ(ui.Tabs->TabArea(), (TRect{0, 4, 237, 21}));
  EXPECT_EQ(ui.Tabs2->TabCaptions(), QStringList{"Resuts"});
  for (TXTabControl* strip : {ui.Tabs, ui.Tabs2}) {
    EXPECT_EQ(strip->Color(), platform::clBtnFace);
    for (int i = 0; i < strip->Tabs().Count(); ++i) EXPECT_EQ(strip->Tabs()[i].Color(), platform::clBtnFace);
  }
  TXTabControl& other = *ui.Other;
  EXPECT_EQ(other.Color(), 0x808080);
  EXPECT_FALSE(other.ParentColor());
  EXPECT_EQ(other.Tabs()[0].Color(), 0x808080);
  EXPECT_EQ(other.BgColor(), 0x604020);
  EXPECT_EQ(other.FontColor(), 0x000080);
  EXPECT_EQ(other.LineColor(), 0x0000FF);
  EXPECT_EQ(other.BorderWidth(), 1);
  EXPECT_EQ(other.MarginLeft(), 5);
  EXPECT_EQ(other.MarginRight(), 9);
  EXPECT_TRUE(other.StretchTabs());
  EXPECT_TRUE(other.BoldSelection());
  EXPECT_EQ(other.TabPosition(), controls::tpBottom);
  EXPECT_EQ(other.TabIndex(), 2);
  // Stretched over 300 - 5 - 9 = 286 pixels.
  EXPECT_EQ(other.TabRect(0).Left, 5);
  // The last edge is exactly 291, so stretching loses no pixel to rounding.
  EXPECT_EQ(other.TabRect(2).Right, 5 + 286);
}

// A tab copies the control's colour when it is added and keeps it: "first" stays clBtnFace after
// the control turns white. Code that wants its tabs in a colour must set that colour before adding
// them.
TEST(XTabsControl, NewTabsTakeTheControlsColourOfTheMoment) {
  App();
  TXTabControl tabs;
  EXPECT_EQ(tabs.Color(), platform::clWindow);
  tabs.SetColor(platform::clBtnFace);
  tabs.Tabs().Add("first");
  tabs.SetColor(platform::clWhite);
  tabs.Tabs().Add("second");
  EXPECT_EQ(tabs.Tabs()[0].Color(), platform::clBtnFace);
  EXPECT_EQ(tabs.Tabs()[1].Color(), platform::clWhite);
}

// Setting a colour explicitly switches ParentColor off. Switching it on again takes the parent's
// colour at once and drops the explicit one, here 0x123456.
TEST(XTabsControl, ParentColorFollowsThePlainParent) {
  App();
  QWidget panel;
  auto* tabs = new TXTabControl(&panel);
  EXPECT_TRUE(tabs->ParentColor());
  EXPECT_EQ(tabs->Color(), platform::clBtnFace);
  tabs->SetColor(0x123456);
  EXPECT_FALSE(tabs->ParentColor());
  EXPECT_EQ(tabs->Color(), 0x123456);
  tabs->SetParentColor(true);
  EXPECT_EQ(tabs->Color(), platform::clBtnFace);
}

TEST(XTabsControl, FormSetsEveryPublishedPropertyByName) {
  App();
  TXTabControl tabs;
  struct Case {
    const char* Name;
    QVariant Value;
  };
  // TabIndex comes before Tabs, so 2 is stored while the strip has no tabs yet. That works because
  // the index is not range-checked.
  const Case cases[] = {
      {"Color", int(platform::clBtnFace)},
      {"ParentColor", false},
      {"BgColor", 0x00FF00},
      {"BoldSelection", true},
      {"BorderWidth", 2},
      {"LineColor", 0x0000FF},
      {"MarginLeft", 5},
      {"MarginRight", 7},
      {"StretchTabs", true},
      {"TabHeight", 17},
      {"TabIndex", 2},
      {"TabPosition", int(controls::tpBottom)},
      {"Tabs", QStringList{"Pixels", "Lines", "Transfer", "Misc."}},
  };
  for (const Case& c : cases) {
    // setProperty returns true only for a property the class declares. A misspelt name would
    // become a dynamic property and still read back equal, so this check is the one that catches
    // it.
    EXPECT_TRUE(tabs.setProperty(c.Name, c.Value)) << c.Name;
    EXPECT_EQ(tabs.property(c.Name), c.Value) << c.Name;
  }
  EXPECT_EQ(tabs.Tabs().Count(), 4);
  EXPECT_EQ(tabs.Tabs()[3].Caption(), "Misc.");
  EXPECT_EQ(tabs.TabPosition(), controls::tpBottom);
}

TEST(XTabsControl, ChangesReLayOutTheRow) {
  App();
  TXTabControl tabs;
  tabs.resize(400, 21);
  tabs.SetTabCaptions({"Pixels", "Lines"});
  // The regular-weight rectangle, kept as the baseline that undoing each change must restore.
  const TRect plain = tabs.TabRect(0);

  // Bold measures the selected caption wider.
  tabs.SetBoldSelection(true);
  EXPECT_GT(tabs.TabRect(0).Right, plain.Right);
  tabs.SetBoldSelection(false);
  EXPECT_EQ(tabs.TabRect(0), plain);

  // A caption change reaches the layout through the collection.
  tabs.Tabs()[0].SetCaption("Pixels and more");
  EXPECT_GT(tabs.TabRect(0).Right, plain.Right);
  tabs.Tabs()[0].SetCaption("Pixels");
  EXPECT_EQ(tabs.TabRect(0), plain);

  tabs.SetMarginLeft(10);
  EXPECT_EQ(tabs.TabRect(0).Left, 10);
  // A negative height is stored as 0. Zero does not collapse the row: its area still starts at 2,
  // not at the lower edge.
  tabs.SetTabHeight(-4);
  EXPECT_EQ(tabs.TabHeight(), 0);
  EXPECT_EQ(tabs.TabArea().Top, 2);
  tabs.SetTabHeight(17);
  tabs.SetTabPosition(controls::tpBottom);
  // With tpBottom the row hangs from the control's top edge, so growing to 30 leaves it at 0 to
  // 17. With tpTop it stands on the lower edge, and 30 - 17 = 13 becomes its top.
  EXPECT_EQ(tabs.TabArea(), (TRect{0, 0, 400, 17}));
  tabs.resize(400, 30);
  EXPECT_EQ(tabs.TabArea(), (TRect{0, 0, 400, 17}));
  tabs.SetTabPosition(controls::tpTop);
  EXPECT_EQ(tabs.TabArea(), (TRect{0, 13, 400, 30}));

  // Moving and removing tabs re-lays-out as well.
  tabs.Tabs().Move(1, 0);
  EXPECT_EQ(tabs.Tabs()[0].Caption(), "Lines");
  EXPECT_LT(tabs.TabRect(0).Right, tabs.TabRect(1).Right);
  tabs.Tabs().Delete(0);
  EXPECT_EQ(tabs.TabRect(0).Left, 10);
  // A tab owns its left edge but not its right one, so neighbouring tabs do not both claim the
  // same pixel.
  EXPECT_EQ(tabs.HitTestTab(tabs.TabRect(0).Left, 20), 0);
  EXPECT_EQ(tabs.HitTestTab(tabs.TabRect(0).Right, 20), -1);
}

// Each tab is 13 pixels plus its caption's width, so the empty caption gives 13 alone. "&&" is
// measured as a single ampersand, and only the selected tab, "Lines", is measured in bold.
TEST(XTabsControl, TabsAreMeasuredInTheControlsFont) {
  App();
  TXTabControl tabs;
  QFont font(QString::fromLatin1(platform::DefaultFontName));
  font.setPixelSize(15);
  tabs.setFont(font);
  tabs.resize(600, 21);
  tabs.SetTabCaptions({"", "&&", "Lines", "&Misc."});
  tabs.SetTabIndex(2);
  tabs.SetBoldSelection(true);

  // The one-pixel image is there just to give the canvas something to measure on. Only the font
  // size is set on it, so its typeface must already match the one given to the control.
  QImage scratch(1, 1, QImage::Format_RGB32);
  platform::TCanvas canvas(&scratch);
  canvas.Font().SetPixelSize(15);
  const int amp = canvas.TextWidth("&");
  const int misc = canvas.TextWidth("&Misc.");
  // Bold must come after the two measurements above, which belong to unselected tabs in regular
  // weight.
  canvas.Font().SetStyle(platform::fsBold);
  const int boldLines = canvas.TextWidth("Lines");
  const int expected[] = {13, 13 + amp, 13 + boldLines, 13 + misc};
  for (int i = 0; i < 4; ++i) {
    const TRect r = tabs.TabRect(i);
    EXPECT_EQ(r.Right - r.Left, expected[i]) << i;
  }
}

TEST(XTabsControl, RightAlignedChildrenNarrowTheRow) {
  App();
  TXTabControl tabs;
  tabs.resize(200, 21);
  tabs.SetTabIndex(1);
  tabs.SetTabCaptions({"A long first caption", "B", "Another long caption"});
  auto* child = new QWidget(&tabs);
  // A plain QWidget has no such property, so this adds a dynamic one, which the strip reads to
  // place the child.
  child->setProperty("Align", "alRight");
  child->resize(60, 5);
  child->show();
  tabs.SetBorderWidth(2);
  // The child keeps its width of 60 but loses its height of 5: it fills the strip between the
  // borders, 21 - 4 = 17, with its left edge at 138.
  EXPECT_EQ(child->geometry(), QRect(200 - 2 - 60, 2, 60, 21 - 4));
  // Budget 200 - 60 - 2 - 6 = 132, shared by three tabs.
  EXPECT_EQ(tabs.TabRect(2).Right, 3 + 132);
}

// Assigning replaces the target's tabs rather than adding to them, so "old" is gone and the count
// is 2. The copies bring their own colour, tag and enabled state but belong to the target's
// collection. A tab without a caption shows "TXTab" as its display name.
TEST(XTabsControl, AssigningTabsCopiesTheItems) {
  App();
  TXTabControl from, to;
  from.SetColor(0x010203);
  from.Tabs().Add("one").SetTag(7);
  from.Tabs().Add("two").SetEnabled(false);
  to.Tabs().Add("old");
  to.SetTabs(from.Tabs());
  ASSERT_EQ(to.Tabs().Count(), 2);
  EXPECT_EQ(to.Tabs()[0].Caption(), "one");
  EXPECT_EQ(to.Tabs()[0].Tag(), 7);
  EXPECT_EQ(to.Tabs()[0].Color(), 0x010203);
  EXPECT_FALSE(to.Tabs()[1].Enabled());
  EXPECT_EQ(to.Tabs()[1].Collection(), &to.Tabs());
  EXPECT_EQ(to.Tabs()[1].DisplayName(), "two");
  to.Tabs()[1].SetCaption("");
  EXPECT_EQ(to.Tabs()[1].DisplayName(), "TXTab");
}

} // namespace

namespace {

// The real pointer query: the offscreen platform keeps a cursor position
// that QCursor::setPos moves, and the poll asks which widget lies under it.
TEST(XTabsControl, PollAsksForTheWidgetUnderThePointer) {
  App();
  // The control itself rather than TestTabs, so that UnderCursor runs its real query.
  TXTabControl tabs;
  tabs.SetTabCaptions({"Pixels", "Lines"});
  tabs.setGeometry(50, 50, 200, 21);
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  const TRect r = tabs.TabRect(1);
  const QPoint inside((r.Left + r.Right) / 2, 12);
  QCursor::setPos(tabs.mapToGlobal(inside));
  if (QCursor::pos() != tabs.mapToGlobal(inside)) GTEST_SKIP() << "this platform cannot move the pointer";
  QTest::mouseMove(&tabs, inside);
  // Must hold before the poll is tried: without a highlight the checks below would prove nothing.
  ASSERT_EQ(tabs.HotTab(), 1);
  tabs.TabHoverCheck();
  EXPECT_EQ(tabs.HotTab(), 1);
  // Far outside the 200 by 21 strip, so the query no longer finds it and the poll clears the
  // highlight and stops its timer.
  QCursor::setPos(tabs.mapToGlobal(QPoint(400, 400)));
  tabs.TabHoverCheck();
  EXPECT_EQ(tabs.HotTab(), -1);
  EXPECT_FALSE(tabs.TabHoverTimer().isActive());
}

} // namespace

namespace {

// The keyboard's pick: the next or previous enabled tab, round the ends,
// asked of OnChanging and reported by OnChange as a press would be.
TEST(XTabsKeyboard, PickNeighbourSkipsDisabledTabsAndGoesRound) {
  Strip s;
  s.Tabs->Tabs().Items(2).SetEnabled(false);
  struct Step {
    int Direction;
    int Selected;
  };
  // The steps share one strip, each starting where the last ended. Forward goes from 0 to 1, skips
  // the disabled 2 to reach 3, then wraps to 0; backward retraces the same tabs.
  for (const Step& step : {Step{1, 1}, Step{1, 3}, Step{1, 0}, Step{-1, 3}, Step{-1, 1}, Step{-1, 0}}) {
    s.Tabs->PickNeighbour(step.Direction);
    EXPECT_EQ(s.Tabs->TabIndex(), step.Selected);
  }
  EXPECT_EQ(s.Changes, 6);
  EXPECT_EQ(s.Asked, (std::vector<int>{1, 3, 0, 3, 1, 0}));
  // With every other tab disabled, nothing is picked.
  for (int i : {1, 3}) s.Tabs->Tabs().Items(i).SetEnabled(false);
  s.Tabs->PickNeighbour(1);
  EXPECT_EQ(s.Tabs->TabIndex(), 0);
  EXPECT_EQ(s.Changes, 6);
}

} // namespace
