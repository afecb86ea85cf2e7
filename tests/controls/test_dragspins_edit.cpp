// The drag spin edit on the offscreen platform: stepping through the
// embedded button and the keys, drags, the popup range, the editor lock,
// the layout and the commit on leaving.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <string>

#include "controls/DragSpins.h"
#include "platform/ThemeNotifier.h"
#include "test_dragspins_support.h"
#include "ui_drag_spin_edit_form.h"

using namespace controls;
using namespace dragspins_test;

namespace {

// Counts the beeps instead of sounding them.
class CountingEdit : public TDragSpinEdit {
public:
  using TDragSpinEdit::TDragSpinEdit;
  // Tests read this to tell a refused action, which beeps, from one that silently did nothing.
  int Beeps = 0;

protected:
  void Beep() override { ++Beeps; }
};

// Gives each test its own shown window with one box at a fixed size, so no bound, kind or text
// carries over. Window owns Edit as its Qt child; the raw pointer must never be deleted and is
// valid only while Window lives.
struct EditFixture {
  EditFixture() {
    // Comes before the first widget, because Qt aborts when a QWidget is built without a
    // QApplication.
    App();
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 300, 80);
    Edit = new CountingEdit(Window.get());
    Edit->setGeometry(10, 10, 93, 21);
    Window->show();
  }
  QString Text() const { return Edit->text(); }
  // Delivers the key press synchronously and straight to the box, so it needs no keyboard focus.
  // Chars is the text the event carries; a typed digit needs it, while arrow keys go by Code
  // alone.
  void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Chars = {}) {
    QKeyEvent Down(QEvent::KeyPress, Code, Modifiers, Chars);
    QApplication::sendEvent(Edit, &Down);
  }
  TDragSpinButton* Button() const { return Edit->SpinButton(); }
  // Rows inside the button's upper and lower arrow zones and its middle.
  QPoint UpperArrow() const { return {Button()->width() / 2, 2}; }
  // Mirrors UpperArrow: two rows lie beyond the point at each end, so a button 17 rows high is
  // pressed at row 2 or row 14.
  QPoint LowerArrow() const { return {Button()->width() / 2, Button()->height() - 3}; }
  QPoint Middle() const { return {Button()->width() / 2, Button()->height() / 2}; }
  // The step comes with the press, and the immediate release ends it before the held-arrow repeat
  // can add another.
  void Click(QPoint P) {
    Press(Button(), P);
    Release(Button(), P);
  }

  std::unique_ptr<QWidget> Window;
  CountingEdit* Edit;
};

TEST(DragSpinEdit, CreatedWithItsDefaults) {
  EditFixture F;
  EXPECT_EQ(F.Text(), "0");
  EXPECT_TRUE(F.Edit->ArrowKeys());
  EXPECT_EQ(F.Edit->ButtonAlign(), baRight);
  EXPECT_EQ(F.Edit->ButtonKind(), bkNative);
  EXPECT_TRUE(F.Edit->EditorEnabled());
  EXPECT_EQ(F.Edit->Increment(), 1);
  EXPECT_EQ(F.Edit->ShiftSensitivity(), 10);
  EXPECT_TRUE(F.Edit->SmartIncrement());
  EXPECT_EQ(F.Button()->Color(), platform::clBtnFace);
  // This link is what lets a click on the button bring the focus to the box, as a later test
  // checks.
  EXPECT_EQ(F.Button()->FocusControl(), F.Edit);
  EXPECT_FALSE(F.Button()->Ctl3D()) << "the button keeps its own look until the box's changes";
  EXPECT_EQ(F.Button()->cursor().shape(), Qt::ArrowCursor);
}

// Starts on the upper bound, where a step up by click or by key must leave 512 rather than wrap or
// overshoot. One click and one key press down then give 511 and 510, which shows that both routes
// step by the same amount.
TEST(DragSpinEdit, IntegerBoxStepsAndClampsThroughArrowsAndKeys) {
  EditFixture F;
  F.Edit->SetMinValue(16);
  F.Edit->SetMaxValue(512);
  F.Edit->SetValue(512);
  F.Click(F.UpperArrow());
  EXPECT_EQ(F.Text(), "512");
  F.Key(Qt::Key_Up);
  EXPECT_EQ(F.Text(), "512");
  F.Click(F.LowerArrow());
  EXPECT_EQ(F.Text(), "511");
  F.Key(Qt::Key_Down);
  EXPECT_EQ(F.Text(), "510");
  // With ArrowKeys off the Up key must leave 510 alone, although 511 would be within the bounds.
  F.Edit->SetArrowKeys(false);
  F.Key(Qt::Key_Up);
  EXPECT_EQ(F.Text(), "510");
}

// With an increment of 0.25, 1.3 is 5.2 steps. A smart step goes to the next whole step in its
// direction, 6 (1.5) or 5 (1.25). 1.5 is already on step 6, so it moves a full step to 1.75 or
// 1.25. Without smart stepping the increment is simply added or subtracted: 1.55 or 1.05.
TEST(DragSpinEdit, DecimalStepsSnapToTheIncrement) {
  struct {
    const char* Start;
    bool Smart;
    bool Up;
    const char* Shown;
  } Cases[] = {
      {"1.3", true, true, "1.5"},   {"1.3", true, false, "1.25"}, {"1.5", true, true, "1.75"},
      {"1.5", true, false, "1.25"}, {"1.3", false, true, "1.55"}, {"1.3", false, false, "1.05"},
  };
  for (const auto& C : Cases) {
    EditFixture F;
    F.Edit->SetValueType(vtFloat);
    F.Edit->SetIncrement(0.25L);
    F.Edit->SetSmartIncrement(C.Smart);
    // The start goes in as text, as if typed, so it can lie off the increment's grid.
    F.Edit->setText(C.Start);
    if (C.Up)
      F.Edit->StepUp();
    else
      F.Edit->StepDown();
    EXPECT_EQ(F.Text().toStdString(), C.Shown) << C.Start << (C.Up ? " up" : " down") << (C.Smart ? " smart" : "");
  }
}

// At the default sensitivity of 10 the distance is divided by 10 and ties go to the even step: 35
// gives 3.5 and so 4 steps, 25 gives 2.5 and so 2. The decimal case first moves 1.3 to the nearest
// grid point, 1.25, and then adds one step of 0.25 to show 1.5.
TEST(DragSpinEdit, DragsSetTheValueFromTheirBase) {
  struct {
    const char* Name;
    TValueType Type;
    const char* Start;
    long double Increment;
    int Dy; // pointer rows above (negative) or below the press point
    const char* Shown;
  } Cases[] = {
      {"35 up", vtInteger, "1000", 1, -35, "1004"},
      {"25 up", vtInteger, "1000", 1, -25, "1002"},
      {"30 down", vtInteger, "1000", 1, 30, "997"},
      {"decimal base 1.25, one step up", vtFloat, "1.3", 0.25L, -10, "1.5"},
  };
  for (const auto& C : Cases) {
    EditFixture F;
    F.Edit->SetButtonKind(bkCenter);
    F.Edit->SetValueType(C.Type);
    F.Edit->SetIncrement(C.Increment);
    F.Edit->setText(C.Start);
    const QPoint P = F.Middle();
    Press(F.Button(), P);
    // The press has to land in the centre zone; in an arrow zone it would step the value, and the
    // text below would no longer measure the drag alone.
    ASSERT_EQ(F.Button()->PressedArea, daCenter) << C.Name;
    Move(F.Button(), P + QPoint(0, C.Dy));
    // The pointer is back at the press point here, yet the value set by the last move has to stay.
    Release(F.Button(), P);
    EXPECT_EQ(F.Text().toStdString(), C.Shown) << C.Name;
  }
}

// Each move is measured from P and added to the total: 50 - 40 = 10 pixels, one step in all. The
// value is the starting 8 plus the total steps, so it ends at 9. Counting back four steps from the
// clamped 10 would wrongly give 6.
TEST(DragSpinEdit, DragPastABoundAndBackReturnsOnTheWay) {
  EditFixture F;
  F.Edit->SetButtonKind(bkLeftRight);
  F.Edit->SetMinValue(0);
  F.Edit->SetMaxValue(10);
  F.Edit->SetValue(8);
  const QPoint P = F.Middle();
  Press(F.Button(), P);
  Move(F.Button(), P + QPoint(50, 0)); // five steps right: 13, shown 10
  EXPECT_EQ(F.Text(), "10");
  Move(F.Button(), P + QPoint(-40, 0)); // one step right in all
  EXPECT_EQ(F.Text(), "9");
  Release(F.Button(), P);
}

// Going to an integer type rounds the increment with ties to even and then raises a result of 0 to
// 1: 2.5 becomes 2, 3.5 becomes 4, and 0.4 becomes 0 and then 1. An increment of 0 would make
// every step a no-op.
TEST(DragSpinEdit, ValueTypeChangeRoundsTheIncrement) {
  struct {
    long double From;
    long double To;
  } Cases[] = {{0.4L, 1}, {2.5L, 2}, {3.5L, 4}, {7, 7}};
  for (const auto& C : Cases) {
    EditFixture F;
    F.Edit->SetValueType(vtFloat);
    F.Edit->SetIncrement(C.From);
    F.Edit->SetValueType(vtInteger);
    EXPECT_EQ(F.Edit->Increment(), C.To);
    // Going back to decimals must not bring the old fraction back; the rounded increment is the
    // one stored.
    F.Edit->SetValueType(vtFloat);
    EXPECT_EQ(F.Edit->Increment(), C.To) << "decimals keep it";
  }
  // The hex type follows the same rule as the integer type, so 0.4 ends as 1 here too.
  EditFixture Hex;
  Hex.Edit->SetValueType(vtFloat);
  Hex.Edit->SetIncrement(0.4L);
  Hex.Edit->SetValueType(vtHex);
  EXPECT_EQ(Hex.Edit->Increment(), 1);
}

TEST(DragSpinEdit, EditorLockRefusesTypingButNotTheButtonOrKeys) {
  EditFixture F;
  F.Edit->SetValue(42);
  F.Edit->SetEditorEnabled(false);
  // With the caret behind "42" an accepted 5 would show "425" and an accepted backspace "4", so
  // either one getting through changes the text.
  F.Edit->setCursorPosition(2);
  F.Key(Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ(F.Text(), "42");
  EXPECT_EQ(F.Edit->Beeps, 1);
  // The text is the control character a real key press carries: 8 for backspace and, for Ctrl with
  // a letter, the letter's place in the alphabet, so V is 22, X is 24 and C is 3.
  F.Key(Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  EXPECT_EQ(F.Text(), "42");
  // Paste needs something to insert; with an empty clipboard the text would stay "42" even if the
  // lock failed.
  QGuiApplication::clipboard()->setText("77");
  F.Key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
  EXPECT_EQ(F.Text(), "42");
  // Cut and copy act on the selection. Without one, the cut would change nothing whether or not
  // the lock held.
  F.Edit->selectAll();
  F.Key(Qt::Key_X, Qt::ControlModifier, QString(QChar(24)));
  EXPECT_EQ(F.Text(), "42");
  F.Key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "42") << "copy stays allowed";
  F.Key(Qt::Key_Up);
  EXPECT_EQ(F.Text(), "43");
  F.Click(F.LowerArrow());
  EXPECT_EQ(F.Text(), "42");
  // Digits, space and backspace (8) are refused while the box is locked, but Enter (13) and Escape
  // (27) pass, since they do not edit the text.
  EXPECT_FALSE(F.Edit->CharAllowed('7'));
  EXPECT_FALSE(F.Edit->CharAllowed(' '));
  EXPECT_FALSE(F.Edit->CharAllowed(8));
  EXPECT_TRUE(F.Edit->CharAllowed(13));
  EXPECT_TRUE(F.Edit->CharAllowed(27));

  // The same 5 at the same caret position now gets in. This shows that the refusals above came
  // from the lock and not from the way the keys were sent.
  F.Edit->SetEditorEnabled(true);
  F.Edit->setCursorPosition(2);
  F.Key(Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ(F.Text(), "425");
  // The copy above left "42" on the clipboard, so it is filled again before the paste.
  QGuiApplication::clipboard()->setText("77");
  F.Edit->selectAll();
  F.Key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
  EXPECT_EQ(F.Text(), "77");
}

TEST(DragSpinEdit, ButtonDocksAtEitherEdgeBesideTheText) {
  for (TButtonAlign Align : {baRight, baLeft}) {
    EditFixture F;
    F.Edit->SetButtonAlign(Align);
    const QRect Client = F.Edit->ClientRect();
    const int SBW = SpinButtonWidth();
    EXPECT_EQ(SBW % 2, 0);
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge
    // before the button's width is taken off.
    const QRect Expected(Align == baRight ? Client.right() + 1 - SBW : Client.left(), Client.top(), SBW,
                         Client.height());
    EXPECT_EQ(F.Button()->geometry(), Expected);
    const TRect Text = F.Edit->TextArea();
    // The expected value comes from the same function the logic tests pin with fixed numbers. What
    // is checked here is that the box passes it the right alignment and client size.
    const TRect Want = SpinEditTextRect(Align, SBW, Client.width(), Client.height());
    EXPECT_EQ(Text.Left, Want.Left);
    EXPECT_EQ(Text.Right, Want.Right);
    EXPECT_EQ(Text.Top, 0);
    EXPECT_EQ(Text.Bottom, Client.height() + 1);
    // A new size lays both out again.
    F.Edit->resize(120, 25);
    const QRect Grown = F.Edit->ClientRect();
    EXPECT_EQ(F.Button()->height(), Grown.height());
    EXPECT_EQ(F.Edit->TextArea().Right, SpinEditTextRect(Align, SBW, Grown.width(), Grown.height()).Right);
  }
}

// Ten to 110 by 1 has 100 positions above the lowest, and 60 sits at 50. Zero to 1 by 0.3 needs 4
// steps, because 3 reach only 0.9; position 4 stands for 1.2, which the box clamps to 1, while
// position 2 gives 0.6.
TEST(DragSpinEdit, PopupMapsPositionsOntoTheRange) {
  struct {
    const char* Name;
    TValueType Type;
    long double Min, Max, Increment;
    const char* Start;
    int Steps, Position;
    int SetTo;
    const char* Shown;
  } Cases[] = {
      {"integer to the top", vtInteger, 10, 110, 1, "60", 100, 50, 100, "110"},
      {"integer to the bottom", vtInteger, 10, 110, 1, "60", 100, 50, 0, "10"},
      {"decimal last step clamps", vtFloat, 0, 1, 0.3L, "0", 4, 0, 4, "1"},
      {"decimal inner step", vtFloat, 0, 1, 0.3L, "0", 4, 0, 2, "0.6"},
  };
  for (const auto& C : Cases) {
    EditFixture F;
    F.Edit->SetButtonKind(bkPopup);
    F.Edit->SetValueType(C.Type);
    F.Edit->SetMinValue(C.Min);
    F.Edit->SetMaxValue(C.Max);
    F.Edit->SetIncrement(C.Increment);
    F.Edit->setText(C.Start);
    Press(F.Button(), F.Middle());
    // Ends the test if the popup did not open, since the lines below work on it.
    ASSERT_TRUE(F.Button()->PopupShown) << C.Name;
    TPositionPopup* Popup = F.Button()->Popup();
    EXPECT_EQ(Popup->MaxPosition(), C.Steps) << C.Name;
    EXPECT_EQ(Popup->Position(), C.Position) << C.Name;
    // The box follows the popup at once: its text is compared before the popup closes.
    Popup->SetPosition(C.SetTo);
    EXPECT_EQ(F.Text().toStdString(), C.Shown) << C.Name;
    Popup->ClosePopup(false);
  }
  EditFixture Unbounded;
  Unbounded.Edit->SetButtonKind(bkPopup);
  Press(Unbounded.Button(), Unbounded.Middle());
  EXPECT_FALSE(Unbounded.Button()->PopupShown) << "a box without limits never opens its popup";
}

// The exit handler must still see the typed "1000"; only afterwards is the value clamped to 512.
// Committing first would hide from handlers what the user entered.
TEST(DragSpinEdit, LeavingCommitsAfterOnExit) {
  EditFixture F;
  F.Edit->SetMaxValue(512);
  F.Edit->setText("1000");
  QString SeenOnExit;
  F.Edit->OnExit = [&](QObject*) { SeenOnExit = F.Edit->text(); };
  QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
  // Sent directly to the box, so leaving is tested without a second widget to take the focus.
  QApplication::sendEvent(F.Edit, &Out);
  EXPECT_EQ(SeenOnExit, "1000");
  EXPECT_EQ(F.Text(), "512");
}

TEST(DragSpinEdit, PropertiesFromTheFormByName) {
  EditFixture F;
  // setProperty returns true only for a declared property that accepts the value. For an unknown
  // name Qt adds a dynamic property and returns false, so a renamed or undeclared property fails
  // here.
  EXPECT_TRUE(F.Edit->setProperty("ArrowKeys", false));
  // Enumerated properties are set by the enumerator's name and, as the ButtonKind check below
  // shows, read back as that name.
  EXPECT_TRUE(F.Edit->setProperty("ButtonAlign", QStringLiteral("baLeft")));
  EXPECT_TRUE(F.Edit->setProperty("ButtonKind", QStringLiteral("bkCenter")));
  EXPECT_TRUE(F.Edit->setProperty("EditorEnabled", false));
  EXPECT_TRUE(F.Edit->setProperty("Increment", 0.5));
  EXPECT_TRUE(F.Edit->setProperty("ShiftSensitivity", 4));
  EXPECT_TRUE(F.Edit->setProperty("SmartIncrement", false));
  EXPECT_FALSE(F.Edit->ArrowKeys());
  EXPECT_EQ(F.Edit->ButtonAlign(), baLeft);
  EXPECT_EQ(F.Edit->ButtonKind(), bkCenter);
  EXPECT_FALSE(F.Edit->EditorEnabled());
  EXPECT_EQ(F.Edit->Increment(), 0.5L);
  EXPECT_EQ(F.Edit->ShiftSensitivity(), 4);
  // The box has to hand its sensitivity on, since the button keeps its own copy in a field.
  EXPECT_EQ(F.Button()->ShiftSensitivity, 4);
  EXPECT_FALSE(F.Edit->SmartIncrement());
  EXPECT_EQ(F.Edit->property("ButtonKind").toString(), "bkCenter");
  EXPECT_TRUE(F.Edit->setProperty("Ctl3D", false));
  EXPECT_FALSE(F.Edit->Ctl3D());
  // The button starts with Ctl3D off, so this alone proves little; the change to true below is
  // what shows the look being passed on.
  EXPECT_FALSE(F.Button()->Ctl3D());
  F.Edit->SetCtl3D(true);
  EXPECT_TRUE(F.Button()->Ctl3D()) << "the box's look reaches the button once it changes";
}

TEST(DragSpinEdit, ThemeNoticesReachOnlyLiveBoxes) {
  {
    // The inner scope destroys the box before the second notice. A subscription left behind would
    // then call into a deleted object.
    EditFixture F;
    platform::ThemeChangeNotifier().Notify(platform::tcTheme);
  }
  // The box above is gone; its subscription went with it.
  platform::ThemeChangeNotifier().Notify(platform::tcPalette);
  // Arriving here without a crash is the whole check.
  SUCCEED();
}

TEST(DragSpinEdit, ClickOnTheButtonFocusesTheBoxWithoutTakingTheNextClick) {
  EditFixture F;
  auto* Other = new QLineEdit(F.Window.get());
  Other->setGeometry(150, 10, 50, 21);
  Other->show();
  // Focus moves only inside an active window, so the activation has to be processed before
  // setFocus.
  F.Window->activateWindow();
  QCoreApplication::processEvents();
  // Another widget holds the focus first, so that the click on the button really has to move it.
  Other->setFocus();
  F.Edit->SetValue(1234);
  F.Click(F.UpperArrow());
  EXPECT_TRUE(F.Edit->hasFocus());
  EXPECT_EQ(F.Text(), "1235");
  // A later click in the text places the caret, as any click in a box that
  // already has the focus does; it is not the click that brought the focus.
  Press(F.Edit, {10, 10});
  Release(F.Edit, {10, 10});
  EXPECT_FALSE(F.Edit->hasSelectedText());
}

TEST(DragSpinEdit, FormSetsEveryPublishedProperty) {
  App();
  QWidget Form;
  Ui::DragSpinEditForm Ui;
  Ui.setupUi(&Form);
  EXPECT_EQ(Ui.Count->ButtonKind(), bkCenter);
  EXPECT_EQ(Ui.Count->Increment(), 4);
  EXPECT_EQ(Ui.Count->ShiftSensitivity(), 5);
  EXPECT_EQ(Ui.Count->text(), "512") << "Value comes after the bounds";
  EXPECT_TRUE(Ui.Count->ArrowKeys());
  EXPECT_EQ(Ui.Scale->ValueType(), vtFloat);
  EXPECT_EQ(Ui.Scale->text(), "1.3");
  EXPECT_FALSE(Ui.Scale->ArrowKeys());
  EXPECT_EQ(Ui.Scale->ButtonAlign(), baLeft);
  EXPECT_EQ(Ui.Scale->ButtonKind(), bkPopup);
  EXPECT_FALSE(Ui.Scale->EditorEnabled());
  // 0.25 and the 0.5 used earlier are exact in binary, so an exact comparison holds even if the
  // value passes through a double.
  EXPECT_EQ(Ui.Scale->Increment(), 0.25L);
  EXPECT_FALSE(Ui.Scale->SmartIncrement());
}

TEST(DragSpinEdit, DisablingTheBoxDisablesTheButton) {
  EditFixture F;
  F.Edit->setEnabled(false);
  EXPECT_FALSE(F.Button()->isEnabled());
  F.Edit->setEnabled(true);
  EXPECT_TRUE(F.Button()->isEnabled());
}

// 5 + 1e30 lies far above the largest signed 64-bit value, about 9.2e18. The step is refused as a
// whole: the text keeps 5, one beep sounds and no exception leaves StepUp.
TEST(DragSpinEdit, ValueBeyondSixtyFourBitsBeepsInsteadOfEscaping) {
  EditFixture F;
  F.Edit->SetIncrement(1e30L);
  F.Edit->SetValue(5);
  F.Edit->StepUp();
  EXPECT_EQ(F.Text(), "5");
  EXPECT_EQ(F.Edit->Beeps, 1);
}

} // namespace
