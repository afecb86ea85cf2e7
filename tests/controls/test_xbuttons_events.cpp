// The glyph buttons driven by mouse and key events on Qt's offscreen
// platform: event order, hover, repeat, groups, drop-down menus, enable
// changes, mnemonics, modal results and the action link. Timers are ticked
// directly; nothing waits for real time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "controls/XButtons.h"
#include "platform/ThemeNotifier.h"

namespace {

using namespace controls;

// Three buttons in one window whose events all go into a single Log, so a test can check the order
// of events across buttons as well as on one. SetUp leaves the pointer away from the buttons, and
// each test then moves it with Hover, Drag or Away and calls the timer handlers itself.
class XButtonEvents : public ::testing::Test {
protected:
  void SetUp() override {
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 300, 120);
    for (int i = 0; i < 3; ++i) {
      auto* b = new TXToolBtn(Window.get());
      // The buttons start at 10, 70 and 130 with gaps of 10 between them. They are 21 high, so the
      // point (5, 40) used by the drag tests lies below its button, on the bare window.
      b->setGeometry(10 + 60 * i, 10, 50, 21);
      b->SetCaption(QString("B%1").arg(i));
      Record(b, std::string(1, char('a' + i)));
      Buttons.push_back(b);
    }
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // The cursor may still stand where an earlier test left it; moving it off the buttons keeps a
    // leftover hover out of the first checks.
    Away();
  }
  void TearDown() override {
    // Destroys the buttons while Log still exists. Left to the destructor, Log would go first,
    // being declared last, and a handler fired by a dying button would write to it.
    Window.reset();
    QCoreApplication::processEvents();
  }

  // Each event appends "<name>.<event>" to Log.
  void Record(TXCustomBitBtn* B, const std::string& Name) {
    // Name is captured by value because the caller passes a temporary string that is gone long
    // before the first event.
    B->OnMouseDown = [this, Name](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      Log.push_back(Name + ".down");
    };
    B->OnMouseUp = [this, Name](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      Log.push_back(Name + ".up");
    };
    B->OnMouseEnter = [this, Name](QObject*) { Log.push_back(Name + ".enter"); };
    B->OnMouseExit = [this, Name](QObject*) { Log.push_back(Name + ".exit"); };
    B->OnClick = [this, Name](QObject*) { Log.push_back(Name + ".click"); };
  }
  int Count(const std::string& Entry) const { return static_cast<int>(std::count(Log.begin(), Log.end(), Entry)); }

  // The pointer moved onto a point of B with no button held.
  void Hover(QWidget* B, QPoint P = {5, 5}) { QTest::mouseMove(B, P); }
  // The pointer dragged, with the left button held, to P of B's client area
  // (the held button keeps receiving the moves).
  void Drag(QWidget* B, QPoint P) {
    // The real cursor is moved as well, so that code asking for the cursor position and code
    // reading the event see the same place. P may lie outside B.
    QCursor::setPos(B->mapToGlobal(P));
    QCoreApplication::processEvents();
    QTest::mouseMove(B, P);
  }
  void Away() {
    // The point (290, 110) is inside the 300x120 window but clear of every button. No button is
    // told here that the pointer left; tests call HoverCheck for that.
    QCursor::setPos(Window->mapToGlobal(QPoint(290, 110)));
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QWidget> Window;
  // Not owning: the window is their parent and deletes them.
  std::vector<TXToolBtn*> Buttons;
  std::vector<std::string> Log;
};

TEST_F(XButtonEvents, ClickAfterHoverFiresDownUpExitClickEnterAndEndsHot) {
  TXToolBtn* a = Buttons[0];
  Hover(a);
  EXPECT_EQ(Log, (std::vector<std::string>{"a.enter"}));
  EXPECT_EQ(a->State(), xsHot);
  EXPECT_EQ(TXCustomBitBtn::HotButton(), a);
  Log.clear();
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(a->State(), xsPressed);
  EXPECT_TRUE(a->Tracking());
  QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 5});
  // The hover ends before OnClick runs and begins again after it, although the pointer never
  // moved. That is the reason for the exit and the second enter around the click.
  EXPECT_EQ(Log, (std::vector<std::string>{"a.down", "a.up", "a.exit", "a.click", "a.enter"}));
  EXPECT_EQ(a->State(), xsHot);
  EXPECT_TRUE(a->MouseInside());
}

TEST_F(XButtonEvents, PressDragOutAndReleaseOutsideGivesNoClick) {
  TXToolBtn* a = Buttons[0];
  Hover(a);
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  Drag(a, {5, 40});
  // The look drops to normal while the button is held outside, yet the press is still tracked, as
  // the way back in shows.
  EXPECT_EQ(a->State(), xsNormal);
  Drag(a, {6, 6});
  EXPECT_EQ(a->State(), xsPressed) << "back inside while tracking";
  Drag(a, {5, 40});
  QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 40});
  EXPECT_EQ(Count("a.click"), 0);
  EXPECT_FALSE(a->MouseInside());
  EXPECT_FALSE(a->Tracking());
  EXPECT_EQ(a->State(), xsNormal);
  // The exit is the last thing reported: the release outside adds neither a click nor a new enter.
  EXPECT_EQ(Log.back(), "a.exit");
}

TEST_F(XButtonEvents, HoverMovesFromButtonToButtonAndEndsOnTheTimerTick) {
  TXToolBtn *a = Buttons[0], *b = Buttons[1];
  Hover(a);
  // The timer and the hot button are static, shared by all buttons, so at most one button is
  // watched at a time.
  ASSERT_NE(TXCustomBitBtn::HoverTimer(), nullptr);
  EXPECT_TRUE(TXCustomBitBtn::HoverTimer()->isActive());
  EXPECT_EQ(TXCustomBitBtn::HoverTimer()->interval(), 125);
  Hover(b);
  EXPECT_EQ(TXCustomBitBtn::HotButton(), b);
  EXPECT_EQ(a->State(), xsNormal);
  EXPECT_EQ(b->State(), xsHot);
  // The old button's exit comes before the new one's enter, without a timer tick in between.
  EXPECT_EQ(Log, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
  // The pointer leaves for the window's background: the next poll ends the hover.
  Away();
  // Stands in for a tick of the 125 ms timer, so the test need not wait.
  b->HoverCheck();
  EXPECT_EQ(b->State(), xsNormal);
  EXPECT_EQ(TXCustomBitBtn::HotButton(), nullptr);
  EXPECT_FALSE(TXCustomBitBtn::HoverTimer()->isActive());
  EXPECT_EQ(Log.back(), "b.exit");
}

// A click ends the hover and lets the timer go; the button turns hot again
// at its end while the pointer is still over it. The timer must watch it
// again, so that moving straight off it (no move event reaches it) ends
// its hover on the next tick, and hovering another leaves one hot button.
TEST_F(XButtonEvents, AButtonHotAgainAfterItsClickStopsBeingHotOnceThePointerLeaves) {
  TXToolBtn *a = Buttons[0], *b = Buttons[1];
  Hover(a);
  QTest::mouseClick(a, Qt::LeftButton, {}, {5, 5});
  ASSERT_EQ(Count("a.click"), 1);
  EXPECT_EQ(a->State(), xsHot);
  EXPECT_EQ(TXCustomBitBtn::HotButton(), a);
  EXPECT_TRUE(TXCustomBitBtn::HoverTimer()->isActive());
  Away();
  // The timer's tick.
  if (TXCustomBitBtn::HotButton() != nullptr) TXCustomBitBtn::HotButton()->HoverCheck();
  EXPECT_EQ(a->State(), xsNormal);
  EXPECT_FALSE(a->MouseInside());
  EXPECT_FALSE(TXCustomBitBtn::HoverTimer()->isActive());

  // Clicked again and left for the next button directly.
  Hover(a);
  QTest::mouseClick(a, Qt::LeftButton, {}, {5, 5});
  // No tick is given for a here, so b has to end a's hover itself when it takes over.
  Hover(b);
  int hot = 0;
  for (TXToolBtn* button : Buttons) hot += button->State() == xsHot ? 1 : 0;
  EXPECT_EQ(hot, 1);
  EXPECT_EQ(b->State(), xsHot);
  EXPECT_EQ(a->State(), xsNormal);
}

TEST_F(XButtonEvents, RepeatingClicksAtOnceThenOnEachTickWhileInside) {
  TXToolBtn* a = Buttons[0];
  a->SetRepeating(true);
  Hover(a);
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  // A repeating button clicks on the press, unlike an ordinary one, which waits for the release.
  EXPECT_EQ(Count("a.click"), 1) << "at once";
  QTimer* timer = a->RepeatTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 400);
  // Called in place of the timer's timeout. The first tick also switches the interval from the 400
  // ms delay to the 100 ms repeat rate.
  a->RepeatTick();
  EXPECT_EQ(Count("a.click"), 2);
  EXPECT_EQ(timer->interval(), 100);
  a->RepeatTick();
  a->RepeatTick();
  EXPECT_EQ(Count("a.click"), 4);
  // Outside the clicks stop and the timer with them; back inside they resume.
  Drag(a, {5, 40});
  // A tick outside adds no click and stops the timer, so the count stays at 4 until the pointer
  // comes back.
  a->RepeatTick();
  EXPECT_EQ(Count("a.click"), 4);
  EXPECT_FALSE(timer->isActive());
  Drag(a, {5, 5});
  EXPECT_TRUE(timer->isActive());
  a->RepeatTick();
  EXPECT_EQ(Count("a.click"), 5);
  QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(Count("a.click"), 5) << "the release adds no click";
  // The release drops the timer altogether, so the local pointer to it must not be used from here
  // on.
  EXPECT_EQ(a->RepeatTimer(), nullptr);
}

TEST_F(XButtonEvents, GroupOfThreeLatchesOneAtATime) {
  // One shared nonzero index makes the three a group in which at most one button is down.
  for (TXToolBtn* b : Buttons) b->SetGroupIndex(1);
  TXToolBtn *a = Buttons[0], *b = Buttons[1], *c = Buttons[2];
  QTest::mouseClick(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->State(), xsLatched);
  QTest::mouseClick(b, Qt::LeftButton, {}, {5, 5});
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), xsNormal);
  // A second click on the button already down still reports OnClick, hence two b.click entries,
  // but leaves it latched.
  QTest::mouseClick(b, Qt::LeftButton, {}, {5, 5});
  EXPECT_TRUE(b->Down()) << "the down one stays down without AllowAllUp";
  EXPECT_EQ(Count("b.click"), 2);
  // Set on c only; the group passes it on, and the next click on b may then leave all three up.
  c->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp() && b->AllowAllUp()) << "the group shares AllowAllUp";
  QTest::mouseClick(b, Qt::LeftButton, {}, {5, 5});
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(a->Down() || c->Down());
  // Outside a group a button never goes down.
  auto* lone = new TXToolBtn(Window.get());
  // This button has no group index, so the call is ignored and the look stays normal.
  lone->SetDown(true);
  EXPECT_FALSE(lone->Down());
  EXPECT_EQ(lone->State(), xsNormal);
}

TEST_F(XButtonEvents, DropdownMenuOpensBelowTheLeftEdgeAndSwallowsTheClosingPress) {
  TXToolBtn* a = Buttons[0];
  QMenu menu;
  menu.addAction("One");
  menu.addAction("Two");
  a->SetDropdownMenu(&menu);
  EXPECT_TRUE(a->DropdownActive());
  bool shown = false;
  QPoint at;
  // Queued ahead of the press so that it runs from the event loop while the menu is open, and
  // closes it again.
  QTimer::singleShot(0, [&] {
    shown = menu.isVisible();
    at = menu.pos();
    Log.push_back("menu");
    // The press that closes the menu lands on the button itself.
    QWindow* window = Window->windowHandle();
    const QPoint p = a->mapTo(Window.get(), QPoint(5, 5));
    // Sent to the window and not to the button, so that Qt's own popup handling decides who gets
    // it. The point is (15, 15) in window coordinates: a starts at (10, 10).
    QTest::mousePress(window, Qt::LeftButton, {}, p);
    QTest::mouseRelease(window, Qt::LeftButton, {}, p);
  });
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 5});
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown);
  // The menu's top-left corner meets the button's bottom-left corner.
  EXPECT_EQ(at, a->mapToGlobal(QPoint(0, a->height())));
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(Count("a.down"), 1) << "the closing press did not press the button again";
  EXPECT_EQ(Count("a.click"), 1);
  // OnClick comes at the press, before the menu.
  const auto click = std::find(Log.begin(), Log.end(), "a.click"), shownAt = std::find(Log.begin(), Log.end(), "menu");
  // Both are iterators into the same Log, so the smaller one is the earlier entry.
  EXPECT_LT(click, shownAt);
  EXPECT_FALSE(menu.testAttribute(Qt::WA_NoMouseReplay)) << "the menu's own setting is given back";
  EXPECT_EQ(a->State(), xsNormal);
}

TEST_F(XButtonEvents, OnlyTheClosingPressOnTheButtonItselfIsSwallowed) {
  // Qt hands the press that closes a popup on to the widget under the
  // pointer unless the popup says otherwise as it closes.
  struct Case {
    int Target;
    bool RemoveClicks;
    bool Swallowed;
  };
  // The press is swallowed only when both conditions hold: it lands on the menu's own button and
  // RemoveClicks is still true. The other two cases each drop one condition.
  const Case cases[] = {{0, true, true}, {1, true, false}, {0, false, false}};
  TXToolBtn* a = Buttons[0];
  QMenu menu;
  menu.addAction("One");
  a->SetDropdownMenu(&menu);
  for (const Case& c : cases) {
    // RemoveClicks is passed by reference, so the handler's answer for this round overrides the
    // default of true.
    a->OnDropdown = [&](QObject*, bool&, bool& RemoveClicks) { RemoveClicks = c.RemoveClicks; };
    bool swallowed = false;
    auto connection =
        QObject::connect(&menu, &QMenu::aboutToHide, [&] { swallowed = menu.testAttribute(Qt::WA_NoMouseReplay); });
    QTimer::singleShot(0, [&] {
      const QPoint p = Buttons[c.Target]->mapTo(Window.get(), QPoint(5, 5));
      QTest::mousePress(Window->windowHandle(), Qt::LeftButton, {}, p);
      QTest::mouseRelease(Window->windowHandle(), Qt::LeftButton, {}, p);
    });
    // This press opens the menu; the queued pair of events above then closes it.
    QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 5});
    QCoreApplication::processEvents();
    // The lambda refers to this round's swallowed, which ends with the round, while the menu lives
    // on into the next.
    QObject::disconnect(connection);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(swallowed, c.Swallowed) << "target " << c.Target << " remove " << c.RemoveClicks;
  }
}

TEST_F(XButtonEvents, OnDropdownMayKeepTheMenuClosed) {
  TXToolBtn* a = Buttons[0];
  QMenu menu;
  menu.addAction("One");
  a->SetDropdownMenu(&menu);
  bool shown = false;
  int dropdowns = 0;
  a->OnDropdown = [&](QObject* Sender, bool& ShowMenu, bool& RemoveClicks) {
    EXPECT_EQ(Sender, a);
    // Holds for both halves of the test: true while a menu is set, false later when only
    // DropdownAlways brings the press here.
    EXPECT_EQ(ShowMenu, a->DropdownMenu() != nullptr) << "a menu is shown by default when there is one";
    EXPECT_TRUE(RemoveClicks);
    ShowMenu = false;
    ++dropdowns;
  };
  // Closes the menu if it does open, so that a failure is reported and the test is not left
  // waiting on an open menu.
  QTimer::singleShot(0, [&] {
    shown = menu.isVisible();
    menu.close();
  });
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  QCoreApplication::processEvents();
  QTest::mouseRelease(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(dropdowns, 1);
  EXPECT_FALSE(shown);
  // Keeping the menu closed does not take the click away.
  EXPECT_EQ(Count("a.click"), 1);
  // Without a menu but DropdownAlways, the press still goes through OnDropdown.
  a->SetDropdownMenu(nullptr);
  EXPECT_FALSE(a->DropdownActive());
  a->SetDropdownAlways(true);
  EXPECT_TRUE(a->DropdownActive());
  QTest::mouseClick(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(dropdowns, 2);
}

TEST_F(XButtonEvents, AMenuThatGoesAwayIsDropped) {
  TXToolBtn* a = Buttons[0];
  auto menu = std::make_unique<QMenu>();
  a->SetDropdownMenu(menu.get());
  ASSERT_TRUE(a->DropdownActive());
  // The button is not told by the test that the menu is gone; it has to notice the destruction
  // itself and fall back to having none.
  menu.reset();
  EXPECT_EQ(a->DropdownMenu(), nullptr);
  EXPECT_FALSE(a->DropdownActive());
  QTest::mouseClick(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(Count("a.click"), 1) << "an ordinary click again";
}

TEST_F(XButtonEvents, DropdownComboWidensAndSplitsArrowFromButton) {
  TXToolBtn* a = Buttons[0];
  QMenu menu;
  menu.addAction("One");
  a->SetDropdownMenu(&menu);
  a->SetDropdownCombo(true);
  // The arrow zone adds 11 pixels: 50 + 11 = 61.
  EXPECT_EQ(a->width(), 61);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = menu.isVisible();
    menu.close();
  });
  // The first column of the arrow zone, 61 - 11 = 50. Column 49, pressed further down, is the last
  // one of the button proper.
  QTest::mousePress(a, Qt::LeftButton, {}, {a->width() - 11, 5});
  QTest::mouseRelease(a, Qt::LeftButton, {}, {a->width() - 11, 5});
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Count("a.click"), 0) << "the arrow zone only opens the menu";
  QTest::mousePress(a, Qt::LeftButton, {}, {a->width() - 12, 5});
  EXPECT_EQ(Count("a.click"), 0);
  QTest::mouseRelease(a, Qt::LeftButton, {}, {a->width() - 12, 5});
  EXPECT_EQ(Count("a.click"), 1) << "left of it, an ordinary click on release";
  a->SetDropdownCombo(false);
  EXPECT_EQ(a->width(), 50);
  a->resize(5, 21);
  a->SetDropdownCombo(true);
  // Shrinks the button below the 11 pixels that turning the combo off takes away again. 5 - 11
  // would be -6, so the width stops at 1.
  a->resize(5, 21);
  a->SetDropdownCombo(false);
  EXPECT_EQ(a->width(), 1);
}

TEST_F(XButtonEvents, DisablingAPressedButtonStopsTrackingAndEnablingRestoresTheLook) {
  TXToolBtn* a = Buttons[0];
  a->SetRepeating(true);
  Hover(a);
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  ASSERT_TRUE(a->Tracking());
  // Disabled in the middle of a press, with no release to follow: tracking, hover and the repeat
  // timer must all end here.
  a->setEnabled(false);
  EXPECT_EQ(a->State(), xsDisabled);
  EXPECT_FALSE(a->Tracking());
  EXPECT_FALSE(a->MouseInside());
  EXPECT_EQ(a->RepeatTimer(), nullptr);
  EXPECT_NE(TXCustomBitBtn::HotButton(), a);
  a->setEnabled(true);
  // Normal and not hot, even though the pointer has not moved: enabling does not bring the hover
  // back.
  EXPECT_EQ(a->State(), xsNormal);
  // Down in a group comes back latched.
  a->SetRepeating(false);
  a->SetGroupIndex(2);
  // Needs the group index set before it, since a button outside a group refuses to go down. Down
  // survives the disabling, which is how the latched look returns.
  a->SetDown(true);
  a->setEnabled(false);
  EXPECT_EQ(a->State(), xsDisabled);
  a->setEnabled(true);
  EXPECT_EQ(a->State(), xsLatched);
}

TEST_F(XButtonEvents, HidingAHeldButtonEndsThePressAndTheHover) {
  TXToolBtn* a = Buttons[0];
  a->SetRepeating(true);
  Hover(a);
  QTest::mousePress(a, Qt::LeftButton, {}, {5, 5});
  // A hidden button gets no release, so hiding has to do the whole clean-up, including the exit
  // event that is checked last.
  a->hide();
  EXPECT_FALSE(a->Tracking());
  EXPECT_FALSE(a->MouseInside());
  EXPECT_EQ(a->RepeatTimer(), nullptr);
  EXPECT_EQ(a->State(), xsNormal);
  EXPECT_EQ(TXCustomBitBtn::HotButton(), nullptr);
  EXPECT_EQ(Log.back(), "a.exit");
}

TEST_F(XButtonEvents, MnemonicClicksUnlessTheButtonShowsOnlyItsGlyph) {
  TXToolBtn* a = Buttons[0];
  // The ampersand makes S the mnemonic, reached with Alt+S.
  a->SetCaption("&Save");
  Window->activateWindow();
  // Qt delivers such shortcuts only in the active window, so without this wait the key presses
  // could go nowhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(Count("a.click"), 1);
  a->SetDisplayMode(dmGlyphOnly);
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(Count("a.click"), 1);
  // With the text shown again, the mnemonic would work; only the disabling can hold back the next
  // key press.
  a->SetDisplayMode(dmTextOnly);
  a->setEnabled(false);
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(Count("a.click"), 1);
}

TEST_F(XButtonEvents, DoubleClickReportedOnlyWhileDown) {
  TXToolBtn* a = Buttons[0];
  int doubles = 0;
  a->OnDblClick = [&](QObject*) { ++doubles; };
  // An ungrouped button cannot be down, so this one must report nothing.
  QTest::mouseDClick(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(doubles, 0);
  a->SetGroupIndex(1);
  // Lets the presses of the double click unlatch the button without breaking a group rule; SetDown
  // then puts it down to start with.
  a->SetAllowAllUp(true);
  a->SetDown(true);
  QTest::mouseDClick(a, Qt::LeftButton, {}, {5, 5});
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(Count("a.down"), 2) << "each double click is a further press";
}

TEST(XButtonDialog, ModalResultClosesTheParentDialog) {
  QDialog dialog;
  auto* ok = new TXToolBtn(&dialog);
  auto* plain = new TXToolBtn(&dialog);
  // New buttons are 23 wide and start at (0, 0), so without the move the two would lie on top of
  // each other.
  plain->move(30, 0);
  ok->SetModalResult(mrOk);
  dialog.show();
  QTest::mouseClick(plain, Qt::LeftButton, {}, {5, 5});
  EXPECT_TRUE(dialog.isVisible()) << "no modal result leaves the dialog open";
  int clicks = 0;
  ok->OnClick = [&](QObject*) { ++clicks; };
  QTest::mouseClick(ok, Qt::LeftButton, {}, {5, 5});
  // The click stores the button's modal result in the dialog and closes it, and OnClick still runs
  // once.
  EXPECT_EQ(dialog.result(), mrOk);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(clicks, 1);
}

TEST(XButtonAction, LinkedValuesFollowTheActionWhileTheyAgree) {
  QWidget parent;
  auto* b = new TXToolBtn(&parent);
  // Down can follow the action's checked state only in a group, and AllowAllUp lets a lone member
  // come up again.
  b->SetGroupIndex(1);
  b->SetAllowAllUp(true);
  TCustomAction action;
  action.setText("Save");
  action.setCheckable(true);
  action.SetImageIndex(3);
  action.SetHelpContext(42);
  // Copies the action's values into the button; from then on each value follows the action for as
  // long as the two agree.
  b->SetAction(&action);
  EXPECT_EQ(b->Caption(), "Save");
  EXPECT_EQ(b->ImageIndex(), 3);
  EXPECT_EQ(b->HelpContext(), 42);
  EXPECT_FALSE(b->Down());
  action.setChecked(true);
  EXPECT_TRUE(b->Down());
  action.SetImageIndex(4);
  EXPECT_EQ(b->ImageIndex(), 4);
  action.setEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  // Also needed for the click further down, because a disabled QAction does not trigger.
  action.setEnabled(true);
  // A value the button was given apart from the action stays its own.
  b->SetHelpContext(7);
  action.SetHelpContext(43);
  EXPECT_EQ(b->HelpContext(), 7);
  EXPECT_FALSE(b->ActionLink()->IsHelpContextLinked());
  EXPECT_TRUE(b->ActionLink()->IsImageIndexLinked());
  // Without OnClick a click runs the action.
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
  b->Click();
  EXPECT_EQ(triggered, 1);
  // The button's values copied to another action.
  QAction copy;
  b->AssignTo(&copy);
  EXPECT_EQ(copy.text(), "Save");
  // Compared with Down as it stands now, not with a fixed value, because triggering a checkable
  // action also toggles it.
  EXPECT_EQ(copy.isChecked(), b->Down());
}

TEST(XButtonProperties, ConstructionDefaultsAndClamps) {
  QWidget parent;
  TXToolBtn b(&parent);
  EXPECT_EQ(b.size(), QSize(23, 22));
  EXPECT_EQ(b.Color(), platform::clBtnFace);
  EXPECT_EQ(b.BgColor(), platform::clBtnFace);
  EXPECT_EQ(b.Alignment(), taCenter);
  EXPECT_EQ(b.Spacing(), 4);
  EXPECT_EQ(b.Margin(), -1);
  EXPECT_EQ(b.Layout(), blGlyphLeft);
  EXPECT_TRUE(b.DropdownArrow());
  EXPECT_EQ(b.RepeatDelay(), 400);
  EXPECT_EQ(b.RepeatInterval(), 100);
  EXPECT_EQ(b.DisplayMode(), dmBoth);
  EXPECT_EQ(b.EdgeDistance(), 0);
  b.SetMargin(-5);
  EXPECT_EQ(b.Margin(), -1) << "values below -1 are ignored";
  // Starting from 2 tells ignoring apart from clamping: a clamp would turn -2 into -1, while the
  // button keeps 2.
  b.SetMargin(2);
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), 2);
  // Here values are clamped and not ignored: 0 becomes 1, and 9 becomes 5.
  b.SetNumGlyphs(0);
  EXPECT_EQ(b.NumGlyphs(), 1);
  b.SetNumGlyphs(9);
  EXPECT_EQ(b.NumGlyphs(), 5);
  // The form sets properties by name.
  EXPECT_TRUE(b.setProperty("DisplayMode", QVariant::fromValue(controls::dmTextOnly)));
  EXPECT_EQ(b.DisplayMode(), dmTextOnly);
  EXPECT_TRUE(b.setProperty("Rounding", 3));
  EXPECT_TRUE(b.setProperty("EdgeDistance", 1));
  EXPECT_TRUE(b.setProperty("Color", 0xFFFFFF));
  EXPECT_TRUE(b.setProperty("Caption", QString("Copy")));
  EXPECT_EQ(b.Rounding(), 3);
  EXPECT_EQ(b.EdgeDistance(), 1);
  EXPECT_EQ(b.Color(), platform::clWhite);
  EXPECT_EQ(b.Caption(), "Copy");
}

TEST(XButtonProperties, HoverTimerLivesWhileAnyButtonDoes) {
  // The count is static and may include buttons made elsewhere in the program, so the test
  // measures against it and not against zero.
  const int before = TXCustomBitBtn::ButtonCount();
  {
    auto first = std::make_unique<TXToolBtn>();
    auto second = std::make_unique<TXToolBtn>();
    EXPECT_EQ(TXCustomBitBtn::ButtonCount(), before + 2);
    EXPECT_NE(TXCustomBitBtn::HoverTimer(), nullptr);
    // One of the two buttons is still there, so the shared timer must stay.
    first.reset();
    EXPECT_NE(TXCustomBitBtn::HoverTimer(), nullptr);
  }
  EXPECT_EQ(TXCustomBitBtn::ButtonCount(), before);
  // The timer goes with the last button, which can be seen only if no others existed at the start.
  if (before == 0) {
    EXPECT_EQ(TXCustomBitBtn::HoverTimer(), nullptr);
  }
}

TEST(XButtonProperties, SystemColourChangeRebuildsTheCurrentPicture) {
  TXToolBtn b;
  platform::TBitmap glyph;
  glyph.SetPixelFormat(platform::pf24bit);
  glyph.SetWidth(16);
  glyph.SetHeight(16);
  b.SetGlyph(&glyph);
  // Has a picture built for a state the button is not in, so that there is something to let go
  // when the colours change.
  b.ButtonGlyph().PrepareStateImage(xsHot);
  b.ButtonGlyph().PrepareStateImage(xsNormal);
  // The checks follow with no event processing in between, so the rebuild has to happen within
  // this call. A slot of -1 means that no picture is held for the state.
  platform::ThemeChangeNotifier().Notify(platform::tcPalette);
  EXPECT_NE(b.ButtonGlyph().StateSlot(1, xsNormal), -1) << "the current state's picture is built at once";
  EXPECT_EQ(b.ButtonGlyph().StateSlot(1, xsHot), -1) << "the others were let go";
}

} // namespace
