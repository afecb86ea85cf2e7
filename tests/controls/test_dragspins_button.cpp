// The spin button and its popup driven by real Qt events on the offscreen
// platform: clicks with auto-repeat, drags, the right button, the popup.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <vector>

#include "controls/DragSpins.h"
#include "test_dragspins_support.h"

using namespace controls;
using namespace dragspins_test;

namespace {

// A button of one kind in a shown window, recording its events.
struct ButtonFixture {
  // Clicks and drag totals share one list so that their order is kept. Clicks are recorded as 1000
  // or -1000, far outside the step totals these tests produce, so the two cannot be confused.
  explicit ButtonFixture(TDragBtnKind Kind, int W = 16, int H = 20) {
    App();
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 200, 80);
    Button = new TDragSpinButton(Window.get());
    Button->setGeometry(50, 10, W, H);
    Button->SetKind(Kind);
    Button->OnClickUp = [this](QObject*) { Events.push_back(+1000); };
    Button->OnClickDown = [this](QObject*) { Events.push_back(-1000); };
    Button->OnShiftStart = [this](QObject*) { ++ShiftStarts; };
    Button->OnShift = [this](QObject*, std::int32_t D) { Events.push_back(D); };
    Window->show();
  }
  // The override cursor belongs to the application, not to the window. Restoring it here keeps a
  // test that an ASSERT ends in mid-drag from handing a hidden pointer to the next one.
  ~ButtonFixture() { RestoreDragCursor(); }

  std::unique_ptr<QWidget> Window;
  // Owned by Window as its child widget, so the fixture does not delete it.
  TDragSpinButton* Button;
  std::vector<int> Events;
  int ShiftStarts = 0;
};

TEST(DragSpinButton, HeldArrowClicksSevenTimesInOnePointSevenSeconds) {
  for (TDragArea Area : {daUp, daDown}) {
    ButtonFixture F(bkUpDown);
    const int Row = Area == daUp ? 3 : 16;
    std::vector<int> Times;
    // The press itself clicks once, at time 0, before any tick. Row 3 of the 20 lies in the up
    // arrow and row 16 in the down arrow.
    Press(F.Button, {8, Row});
    Times.push_back(0);
    QTimer* Timer = F.Button->RepeatTimer();
    ASSERT_NE(Timer, nullptr);
    ASSERT_TRUE(Timer->isActive());
    // A fake clock: each tick happens one interval after the previous one,
    // and a changed interval counts from the tick that changed it.
    int Now = 0;
    for (;;) {
      // The interval is read before every tick because a tick may change it. No real time passes:
      // RepeatTick is called by hand.
      Now += Timer->interval();
      if (Now > 1700) break;
      // A tick need not produce a click, so a time is noted only when the event list has grown.
      const std::size_t Before = F.Events.size();
      F.Button->RepeatTick();
      if (F.Events.size() > Before) Times.push_back(Now);
    }
    // The gaps shrink from 800 to 200 and then to 75 milliseconds, which makes seven clicks within
    // 1700, counting the one from the press.
    EXPECT_EQ(Times, (std::vector<int>{0, 800, 1000, 1200, 1400, 1600, 1675}));
    EXPECT_EQ(F.Events, std::vector<int>(7, Area == daUp ? 1000 : -1000));
    // Moving off the arrow keeps the zone pressed first.
    Move(F.Button, {8, Area == daUp ? 16 : 3});
    F.Button->RepeatTick();
    EXPECT_EQ(F.Events.size(), 8u);
    Release(F.Button, {8, Row});
    EXPECT_FALSE(Timer->isActive());
    EXPECT_EQ(F.Button->PressedArea, daNone);
  }
}

// The left button is still down when the right one is pressed. The repeat stops at once and the
// right press adds no click, so the single event is the one from the first press.
TEST(DragSpinButton, RightPressEndsTheRepeat) {
  ButtonFixture F(bkUpDown);
  Press(F.Button, {8, 3});
  Press(F.Button, {8, 3}, Qt::RightButton, Qt::LeftButton);
  EXPECT_FALSE(F.Button->RepeatTimer()->isActive());
  EXPECT_EQ(F.Button->PressedArea, daNone);
  EXPECT_EQ(F.Events, std::vector<int>{1000});
}

// Because the pointer is put back after each move, the same position twice means the same distance
// again. Reported holds the running total of steps after each change, not the increments.
struct DragCase {
  const char* Name;
  TDragBtnKind Kind;
  std::vector<QPoint> Moves; // pointer positions, each measured from the press point
  std::vector<int> Reported;
};

TEST(DragSpinButton, DragReportsTotalStepsWithThePointerHiddenAndPinned) {
  const QPoint PressAt{8, 10};
  // The totals match the distance travelled divided by ten, halves going to the even number. In
  // the first case the travel is 4, 8, 15 and 5 pixels up, giving 0, 1, 2 and 0 steps; the first 0
  // changes nothing and is not reported.
  const DragCase Cases[] = {
      {"up 4, 4, 7 then down 10", bkCenter, {{8, 6}, {8, 6}, {8, 3}, {8, 20}}, {1, 2, 0}},
      {"up 35", bkCenter, {{8, -25}}, {4}},
      {"down 30 in three moves", bkCenter, {{8, 20}, {8, 20}, {8, 20}}, {-1, -2, -3}},
      {"sideways moves do nothing for bkCenter", bkCenter, {{30, 10}, {-30, 10}}, {}},
      {"right 15 then left 30", bkLeftRight, {{23, 10}, {-22, 10}}, {2, -2}},
  };
  for (const DragCase& C : Cases) {
    ButtonFixture F(C.Kind);
    Press(F.Button, PressAt);
    // The start is announced by the press, before the pointer has moved.
    EXPECT_EQ(F.ShiftStarts, 1) << C.Name;
    EXPECT_EQ(F.Button->PressedArea, daCenter) << C.Name;
    for (QPoint P : C.Moves) {
      Move(F.Button, P);
      // overrideCursor() returns null when no cursor is set, so the ASSERT guards the dereference
      // on the next line.
      ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << C.Name;
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor) << C.Name;
      EXPECT_EQ(QCursor::pos(), F.Button->mapToGlobal(PressAt)) << C.Name;
    }
    EXPECT_EQ(F.Events, C.Reported) << C.Name;
    Release(F.Button, PressAt);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << C.Name;
    EXPECT_EQ(F.Button->PressedArea, daNone) << C.Name;
  }
}

// A window system that keeps programs from moving the pointer.
class UnpinnedButton : public TDragSpinButton {
public:
  using TDragSpinButton::TDragSpinButton;

protected:
  // Returning false tells the button that the pointer stayed where the user moved it, so the next
  // distance has to be taken from there.
  bool PutPointerBack(QPoint) override { return false; }
};

TEST(DragSpinButton, WithoutPointerWarpingMotionIsMeasuredMoveByMove) {
  App();
  QWidget Window;
  auto* Button = new UnpinnedButton(&Window);
  Button->setGeometry(50, 10, 16, 20);
  Button->SetKind(bkCenter);
  std::vector<int> Reported;
  Button->OnShift = [&](QObject*, std::int32_t D) { Reported.push_back(D); };
  Window.show();
  // The same 4, 4, 7 up and 10 down, now as a pointer that really travels.
  Press(Button, {8, 10});
  // Taken move by move the distances are 4, 4, 7 and -10. Measured from the press point they would
  // be 4, 8, 15 and 5, adding up to 4, 12, 27 and 32, and the reported totals would differ.
  for (int Y : {6, 2, -5, 5}) Move(Button, {8, Y});
  EXPECT_EQ(Reported, (std::vector<int>{1, 2, 0}));
  Release(Button, {8, 5});
  // This test does not use ButtonFixture, so nothing else would restore the cursor if the drag
  // left it changed.
  RestoreDragCursor();
}

TEST(DragSpinButton, MovesArrivingDuringADragStepAreIgnored) {
  ButtonFixture F(bkCenter);
  bool Posted = false;
  F.Button->OnShift = [&](QObject*, std::int32_t D) {
    F.Events.push_back(D);
    // A move that reaches the queue while the owner repaints: the step's
    // own processing of pending events must not take it as motion.
    if (!Posted) {
      // postEvent takes ownership of the event, hence the new without a delete. Row -90 is 100
      // pixels above the press point, far enough for the total to show if it were counted.
      QCoreApplication::postEvent(F.Button, new QMouseEvent(QEvent::MouseMove, QPointF(8, -90),
                                                            QPointF(F.Button->mapToGlobal(QPoint(8, -90))),
                                                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
      Posted = true;
    }
  };
  Press(F.Button, {8, 10});
  Move(F.Button, {8, 0});
  EXPECT_TRUE(Posted);
  EXPECT_FALSE(F.Button->InShift);
  EXPECT_EQ(F.Events, std::vector<int>{1});
  // The 10 pixels of the real move and nothing from the queued one. The whole distance stays in
  // the accumulator after a step has been reported.
  EXPECT_EQ(F.Button->Drag.DragAccum, 10);
  Release(F.Button, {8, 10});
}

TEST(DragSpinButton, RightPressEndsADrag) {
  ButtonFixture F(bkCenter);
  Press(F.Button, {8, 10});
  Move(F.Button, {8, -10});
  // The right press ends the drag while the left button is down: the cursor is given back and the
  // pointer stands at the press point. The later move and release must add nothing to the 2 steps
  // from the 20 pixels travelled.
  Press(F.Button, {8, 10}, Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QCursor::pos(), F.Button->mapToGlobal(QPoint(8, 10)));
  Move(F.Button, {8, -40});
  Release(F.Button, {8, 10});
  EXPECT_EQ(F.Events, std::vector<int>{2});
}

TEST(DragSpinButton, GripCursorOverTheCentreZone) {
  ButtonFixture F(bkCenter);
  // No button is held, so this is plain hovering. The grip is set as an override cursor and has to
  // be taken off again when the pointer enters the arrow zone, as a null override shows.
  Move(F.Button, {8, 10}, Qt::NoButton);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitVCursor);
  Move(F.Button, {8, 2}, Qt::NoButton);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(DragSpinButton, AButtonDestroyedMidDragGivesTheCursorBack) {
  auto F = std::make_unique<ButtonFixture>(bkCenter);
  Press(F->Button, {8, 10});
  Move(F->Button, {8, 0});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  // Deleting a child widget removes it from its parent, so Window does not delete it a second
  // time. The fixture's destructor does not touch the Button pointer either.
  delete F->Button;
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(DragSpinButton, PressGivesTheFocusToTheFocusControl) {
  ButtonFixture F(bkUpDown);
  auto* Target = new QWidget(F.Window.get());
  Target->setFocusPolicy(Qt::StrongFocus);
  Target->show();
  F.Button->SetFocusControl(Target);
  F.Window->activateWindow();
  Press(F.Button, {8, 3});
  Release(F.Button, {8, 3});
  // The window's own focusWidget() is asked, which does not depend on the window being the active
  // one.
  EXPECT_EQ(F.Window->focusWidget(), Target);
  // The button must notice that its focus control is gone, or a later press would use a dangling
  // pointer.
  delete Target;
  EXPECT_EQ(F.Button->FocusControl(), nullptr);
}

TEST(DragSpinButton, KindFromTheFormByNameOrNumber) {
  App();
  TDragSpinButton Button;
  EXPECT_EQ(Button.Kind(), bkNative);
  // setProperty returns true only for a declared property that accepts the value, so these checks
  // also prove that the properties exist under these names.
  EXPECT_TRUE(Button.setProperty("Kind", QStringLiteral("bkCenter")));
  EXPECT_EQ(Button.Kind(), bkCenter);
  EXPECT_TRUE(Button.setProperty("Kind", 4));
  EXPECT_EQ(Button.Kind(), bkPopup);
  EXPECT_TRUE(Button.setProperty("ShiftSensitivity", 5));
  EXPECT_EQ(Button.ShiftSensitivity, 5);
  EXPECT_TRUE(Button.setProperty("Ctl3D", true));
  EXPECT_TRUE(Button.Ctl3D());
}

// ---------------------------------------------------------------------------
// The popup
// ---------------------------------------------------------------------------

struct PopupFixture : ButtonFixture {
  explicit PopupFixture(std::int32_t Max = 100, std::int32_t Start = 30) : ButtonFixture(bkPopup) {
    // The button asks its owner for both values as it opens, through the references. Max and Start
    // are captured by copy because they are constructor arguments and gone when the handler runs.
    Button->OnPosChanging = [Max, Start](QObject*, std::int32_t& Position, std::int32_t& MaxPosition) {
      Position = Start;
      MaxPosition = Max;
    };
    Button->OnPosChange = [this](QObject*, std::int32_t P) { Changes.push_back(P); };
    Button->OnPosChangeEnd = [this](QObject*, std::int32_t P, bool Cancelled) { Ends.push_back({P, Cancelled}); };
  }
  // The event goes straight to the popup and is handled before the call returns. A popup must
  // exist, so this is for use after an opening press.
  void Key(int Code) {
    QKeyEvent Down(QEvent::KeyPress, Code, Qt::NoModifier);
    QApplication::sendEvent(Button->Popup(), &Down);
  }
  std::vector<int> Changes;
  std::vector<std::pair<int, bool>> Ends;
};

TEST(PositionPopup, OpensRightAlignedBelowTheButton) {
  PopupFixture F;
  Press(F.Button, {8, 10});
  TPositionPopup* Popup = F.Button->Popup();
  ASSERT_NE(Popup, nullptr);
  EXPECT_TRUE(F.Button->PopupShown);
  EXPECT_EQ(F.Button->PressedArea, daCenter);
  EXPECT_TRUE(Popup->isVisible());
  EXPECT_TRUE(Popup->isWindow());
  EXPECT_EQ(Popup->size(), QSize(115, 18));
  // The corner just past the button's last pixel. With the window's contents at 100, 100 it is
  // 166, 130, so the popup starts at 51, 130 and touches the button's lower edge.
  const QPoint ButtonBottomRight = F.Button->mapToGlobal(QPoint(F.Button->width(), F.Button->height()));
  EXPECT_EQ(Popup->pos(), QPoint(ButtonBottomRight.x() - 115, ButtonBottomRight.y()));
  EXPECT_TRUE(Popup->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Popup->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Popup->Position(), 30);
  EXPECT_EQ(Popup->MaxPosition(), 100);
  EXPECT_EQ(QWidget::mouseGrabber(), Popup);
  EXPECT_EQ(QWidget::keyboardGrabber(), Popup);
  // The grab is the popup's; a release over the button leaves it open.
  Release(Popup, Popup->mapFromGlobal(F.Button->mapToGlobal(QPoint(8, 10))));
  EXPECT_TRUE(F.Button->PopupShown);
  // Opening moved the thumb from where it stood to the owner's position.
  EXPECT_EQ(F.Changes, std::vector<int>{30});
}

TEST(PositionPopup, ClicksAndKeysMoveTheThumbAndEscapeCancels) {
  PopupFixture F;
  Press(F.Button, {8, 10});
  TPositionPopup* Popup = F.Button->Popup();
  // Ends the press that opened the popup, above its top edge and without a move onto the scale, so
  // the popup stays open and the clicks that follow are separate ones.
  Release(Popup, {60, -8});
  struct {
    int X;
    int Position;
  } Clicks[] = {{57, 50}, {0, 0}, {114, 100}};
  // The expected positions match X - 7 held within 0 to 100: 57 gives 50, while 0 and 114 fall
  // beyond the ends and are held at 0 and 100.
  for (const auto& C : Clicks) {
    Press(Popup, {C.X, 10});
    Release(Popup, {C.X, 10});
    EXPECT_EQ(Popup->Position(), C.Position) << "X " << C.X;
    EXPECT_TRUE(F.Button->PopupShown) << "a click on the scale keeps it open";
  }
  F.Key(Qt::Key_Right);
  EXPECT_EQ(Popup->Position(), 100);
  F.Key(Qt::Key_Left);
  EXPECT_EQ(Popup->Position(), 99);
  // 100 appears once: the Right key at the maximum changed nothing and so reported nothing.
  EXPECT_EQ(F.Changes, (std::vector<int>{30, 50, 0, 100, 99}));
  F.Key(Qt::Key_Escape);
  EXPECT_FALSE(F.Button->PopupShown);
  EXPECT_FALSE(Popup->isVisible());
  EXPECT_EQ(F.Button->PressedArea, daNone);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  // A cancelled popup hands back 30, the position it opened with, not the 99 reached last, so the
  // owner can restore it.
  EXPECT_EQ(F.Ends, (std::vector<std::pair<int, bool>>{{30, true}}));
}

TEST(PositionPopup, PressDraggedOntoTheScaleSetsAndCloses) {
  PopupFixture F;
  Press(F.Button, {8, 10});
  TPositionPopup* Popup = F.Button->Popup();
  // Still above the scale: the thumb waits.
  Move(Popup, {57, 2});
  EXPECT_EQ(Popup->Position(), 30);
  Move(Popup, {57, 10});
  EXPECT_EQ(Popup->Position(), 50);
  Move(Popup, {32, 2}); // once moved, every row counts
  EXPECT_EQ(Popup->Position(), 25);
  Release(Popup, {32, 2});
  EXPECT_FALSE(F.Button->PopupShown);
  // The end event carries the opening position here too, with the flag false. The new position,
  // 25, was left by the last move and is not what this event reports.
  EXPECT_EQ(F.Ends, (std::vector<std::pair<int, bool>>{{30, false}}));
}

TEST(PositionPopup, ClosingKeysAndAClickOutsideCancel) {
  // The value -1 stands for a press outside the popup instead of a key. Return, Enter and Space
  // are expected to cancel just as Escape does.
  for (int Code : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), -1}) {
    PopupFixture F;
    Press(F.Button, {8, 10});
    TPositionPopup* Popup = F.Button->Popup();
    Release(Popup, {60, -8});
    if (Code < 0)
      Press(Popup, {-20, 40});
    else
      F.Key(Code);
    EXPECT_FALSE(F.Button->PopupShown) << Code;
    EXPECT_EQ(F.Ends, (std::vector<std::pair<int, bool>>{{30, true}})) << Code;
    // It opens again on the next press, from the position its owner gives.
    Release(F.Button, {8, 10});
    Press(F.Button, {8, 10});
    EXPECT_TRUE(F.Button->PopupShown) << Code;
    EXPECT_EQ(F.Button->Popup(), Popup) << "kept for later openings";
    // Closes the reopened popup, so it does not still hold the mouse and keyboard when the fixture
    // is torn down.
    F.Key(Qt::Key_Escape);
  }
}

TEST(PositionPopup, StaysClosedWithoutAPositiveMaximum) {
  for (int Max : {0, -5}) {
    PopupFixture F(Max);
    Press(F.Button, {8, 10});
    EXPECT_FALSE(F.Button->PopupShown);
    EXPECT_EQ(F.Button->Popup(), nullptr);
    Release(F.Button, {8, 10});
    EXPECT_EQ(F.Button->PressedArea, daNone);
  }
  // With no OnPosChanging handler nobody supplies a maximum, and the popup stays closed as it does
  // for 0 and -5.
  ButtonFixture Unhandled(bkPopup);
  Press(Unhandled.Button, {8, 10});
  EXPECT_FALSE(Unhandled.Button->PopupShown);
}

TEST(PositionPopup, ChangingTheKindFreesAnOpenPopup) {
  PopupFixture F;
  Press(F.Button, {8, 10});
  ASSERT_NE(F.Button->Popup(), nullptr);
  // The popup is open and holds the mouse at this point, so the change of kind has to release the
  // grab as well as free the popup. No repeat timer exists afterwards, as no arrow has been
  // pressed.
  F.Button->SetKind(bkUpDown);
  EXPECT_EQ(F.Button->Popup(), nullptr);
  EXPECT_FALSE(F.Button->PopupShown);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(F.Button->RepeatTimer(), nullptr);
}

} // namespace
