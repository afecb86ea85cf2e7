/*
 * Couples a number box to the spin button embedded in it. The button holds no value, so the
 * constructor wires its events to handlers here that compute a new value and send it through
 * WriteValue. Clicks start from the current value, a drag from a base stored at the press, and the
 * popup from a range stored when it is about to open; the last two need their start event first.
 * The remaining code places the button beside the text and turns away typing, pastes and drops
 * while the editor is disabled.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

#include "controls/DragSpins.h"
#include "platform/SystemMetrics.h"
#include "platform/ThemeNotifier.h"

namespace controls {

int SpinButtonWidth() { return SpinButtonWidthFrom(platform::GetSystemMetrics(platform::SM_CXVSCROLL)); }

TDragSpinEdit::TDragSpinEdit(QWidget* Parent) : TNumberEdit(Parent), FSpinButton(new TDragSpinButton(this)) {
  setText(QStringLiteral("0"));
  FSpinButton->SetColor(platform::clBtnFace);
  // The edit's text cursor is not meant for the button.
  FSpinButton->setCursor(Qt::ArrowCursor);
  // A left press on the button then moves the keyboard focus to this box.
  FSpinButton->SetFocusControl(this);
  FSpinButton->setGeometry(0, 0, SpinButtonWidth(), height());
  FSpinButton->OnClickUp = [this](QObject*) { StepUp(); };
  FSpinButton->OnClickDown = [this](QObject*) { StepDown(); };
  FSpinButton->OnShiftStart = [this](QObject*) { ButtonShiftStart(); };
  FSpinButton->OnShift = [this](QObject*, std::int32_t D) { ButtonShift(D); };
  // Both arguments are references to the button's own fields, so the handler answers by writing to
  // them.
  FSpinButton->OnPosChanging = [this](QObject*, std::int32_t& Position, std::int32_t& MaxPosition) {
    PopupPosChanging(Position, MaxPosition);
  };
  FSpinButton->OnPosChange = [this](QObject*, std::int32_t P) { PopupPosChange(P); };
  FSpinButton->show();
  ArrangeButton();
  UpdateTextArea();
  // A new desktop theme may change the native look and the system colours.
  FThemeSubscription = platform::ThemeChangeNotifier().Subscribe([this](platform::TThemeChangeKind) {
    update();
    FSpinButton->update();
  });
}

TDragSpinEdit::~TDragSpinEdit() {
  // The callback uses this box and its button, so it has to be gone before either is destroyed.
  platform::ThemeChangeNotifier().Unsubscribe(FThemeSubscription);
  // Its handlers reach into this box, so it goes before the box does.
  delete FSpinButton;
  FSpinButton = nullptr;
}

void TDragSpinEdit::SetButtonAlign(TButtonAlign Value) {
  if (Value == FButtonAlign) return;
  FButtonAlign = Value;
  ArrangeButton();
  UpdateTextArea();
}

void TDragSpinEdit::SetButtonKind(TDragBtnKind Value) {
  if (Value == FSpinButton->Kind()) return;
  // Leaving bkPopup also closes an open popup without an end event, and any kind change drops the
  // auto-repeat timer.
  FSpinButton->SetKind(Value);
  ArrangeButton();
  UpdateTextArea();
}

// Only editing of the text is restricted; the button and the arrow keys still step the value.
void TDragSpinEdit::SetEditorEnabled(bool Value) {
  FEditorEnabled = Value;
  // A drop of text would be a paste by other means.
  setAcceptDrops(Value);
}

void TDragSpinEdit::SetShiftSensitivity(TShiftSensitivity Value) { FSpinButton->ShiftSensitivity = Value; }

void TDragSpinEdit::SetShiftSensitivityValue(int Value) {
  if (Value < MinShiftSensitivity) Value = MinShiftSensitivity;
  if (Value > MaxShiftSensitivity) Value = MaxShiftSensitivity;
  SetShiftSensitivity(TShiftSensitivity(Value));
}

void TDragSpinEdit::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  FSpinButton->SetCtl3D(Value);
  ArrangeButton();
  UpdateTextArea();
}

// ---------------------------------------------------------------------------
// Stepping, dragging and the popup
// ---------------------------------------------------------------------------

void TDragSpinEdit::WriteValue(long double V) {
  try {
    // Any other exception type still leaves this method.
    SetValue(V);
  } catch (const EMathError&) {
    TriggerError();
  }
}

// Auto-repeat calls this once per tick, and each call starts from the value the previous one left.
void TDragSpinEdit::StepUp() { WriteValue(StepFrom(Value(), FIncrement, IsFloat(), FSmartIncrement, true)); }

void TDragSpinEdit::StepDown() { WriteValue(StepFrom(Value(), FIncrement, IsFloat(), FSmartIncrement, false)); }

void TDragSpinEdit::ButtonShiftStart() { FShiftBase = ShiftBaseFrom(Value(), FIncrement, IsFloat(), FSmartIncrement); }

// Every step is set from the same base, so dragging past a bound and back
// returns to the values on the way.
void TDragSpinEdit::ButtonShift(std::int32_t Displacement) {
  // Displacement is the button's running count since the press, not the change since the last
  // call, so it must not be added to the current value.
  WriteValue(ShiftValue(FShiftBase, Displacement, FIncrement));
}

void TDragSpinEdit::PopupPosChanging(std::int32_t& Position, std::int32_t& MaxPosition) {
  // Stored before the button hands Position to the popup: setting a different position there
  // already fires PopupPosChange, which reads this range.
  FPopupRange = PopupRangeFor(IsFloat(), MinValue(), MaxValue(), FIncrement, Value());
  // The button set MaxPosition to 0 before asking, and leaving it so keeps the popup shut.
  if (!FPopupRange.Open) return;
  MaxPosition = FPopupRange.Steps;
  Position = FPopupRange.Position;
}

// Using the stored range keeps each slider position tied to the same value while the box's value
// changes under the thumb.
void TDragSpinEdit::PopupPosChange(std::int32_t Position) { WriteValue(PopupValueAt(FPopupRange, Position)); }

void TDragSpinEdit::ValueTypeChanged() {
  TNumberEdit::ValueTypeChanged();
  FIncrement = IncrementForValueType(IsFloat(), FIncrement);
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void TDragSpinEdit::ArrangeButton() {
  const QRect Client = ClientRect();
  const int Width = SpinButtonWidth();
  // With a client area starting at 2 and 100 wide, a 16 pixel button goes to 2 + 100 - 16 = 86 and
  // covers 86 to 101. QRect::right() would give 101 instead of 102, hence the sum.
  const int Left = FButtonAlign == baRight ? Client.left() + Client.width() - Width : Client.left();
  FSpinButton->setGeometry(Left, Client.top(), Width, Client.height());
}

void TDragSpinEdit::UpdateTextArea() {
  // The base class lays its text out before the button exists.
  if (!FSpinButton) {
    TNumberEdit::UpdateTextArea();
    return;
  }
  // Uses the same side and width as ArrangeButton, so a change to either needs both calls or the
  // text runs under the button.
  SetTextArea(SpinEditTextRect(FButtonAlign, SpinButtonWidth(), ClientWidth(), ClientHeight()));
}

void TDragSpinEdit::resizeEvent(QResizeEvent* Event) {
  TNumberEdit::resizeEvent(Event);
  if (!FSpinButton) return;
  ArrangeButton();
  UpdateTextArea();
}

void TDragSpinEdit::changeEvent(QEvent* Event) {
  TNumberEdit::changeEvent(Event);
  if (!FSpinButton) return;
  switch (Event->type()) {
  case QEvent::FontChange:
  case QEvent::StyleChange:
    ArrangeButton();
    UpdateTextArea();
    break;
  // Qt does not re-enable a child that was disabled explicitly, so enabling has to be passed on as
  // well.
  case QEvent::EnabledChange: FSpinButton->setEnabled(isEnabled()); break;
  case QEvent::PaletteChange:
  case QEvent::ThemeChange:
    update();
    FSpinButton->update();
    break;
  default: break;
  }
}

// ---------------------------------------------------------------------------
// Keys, characters and the clipboard
// ---------------------------------------------------------------------------

bool TDragSpinEdit::CharAllowed(unsigned char Key) {
  const bool Allowed = TNumberEdit::CharAllowed(Key);
  // Backspace and every printable character; Enter, Escape and the
  // clipboard shortcuts still pass.
  constexpr unsigned char Backspace = 8, FirstPrintable = 32;
  // With the editor off, "5" (code 53) is refused while Enter (13) passes. A refusal by the base
  // class is never overturned.
  if (Allowed && !FEditorEnabled && (Key == Backspace || Key >= FirstPrintable)) return false;
  return Allowed;
}

void TDragSpinEdit::keyPressEvent(QKeyEvent* Event) {
  if (!FEditorEnabled && (Event->matches(QKeySequence::Cut) || Event->matches(QKeySequence::Paste))) {
    // Accepted so that the shortcut does not travel on to the parent widget.
    Event->accept();
    return;
  }
  TNumberEdit::keyPressEvent(Event);
  if (!FArrowKeys) return;
  if (Event->key() == Qt::Key_Up)
    StepUp();
  else if (Event->key() == Qt::Key_Down)
    StepDown();
}

void TDragSpinEdit::focusOutEvent(QFocusEvent* Event) {
  TNumberEdit::focusOutEvent(Event);
  // A popup menu of the box takes the focus for a moment; that is not
  // leaving.
  if (Event->reason() == Qt::PopupFocusReason) return;
  // The handler must not delete the box, since CommitValue still runs on it afterwards.
  if (OnExit) OnExit(this);
  CommitValue();
}

bool TDragSpinEdit::RefusesSelectionPaste(const QMouseEvent* Event) const {
  // Without a primary selection there is nothing for the middle button to paste, so the event goes
  // to the base class as usual.
  return !FEditorEnabled && Event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection();
}

void TDragSpinEdit::mousePressEvent(QMouseEvent* Event) {
  if (RefusesSelectionPaste(Event)) {
    Event->accept();
    return;
  }
  TNumberEdit::mousePressEvent(Event);
}

void TDragSpinEdit::mouseReleaseEvent(QMouseEvent* Event) {
  // The line edit pastes the primary selection on the middle button's
  // release.
  if (RefusesSelectionPaste(Event)) {
    Event->accept();
    return;
  }
  TNumberEdit::mouseReleaseEvent(Event);
}

void TDragSpinEdit::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu* Menu = createStandardContextMenu();
  if (!FEditorEnabled)
    for (QAction* Action : Menu->actions()) {
      const QString Name = Action->objectName();
      // Matched by object name because the visible captions are translated.
      if (Name == QLatin1String("edit-cut") || Name == QLatin1String("edit-paste")) Action->setEnabled(false);
    }
  // The caller owns a standard context menu, and popup() returns at once, so the menu has to
  // delete itself when it closes.
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  Menu->popup(Event->globalPos());
}

void TDragSpinEdit::dragEnterEvent(QDragEnterEvent* Event) {
  // SetEditorEnabled already switches drops off; this also holds if other code calls
  // setAcceptDrops(true) later.
  if (!FEditorEnabled) {
    Event->ignore();
    return;
  }
  TNumberEdit::dragEnterEvent(Event);
}

void TDragSpinEdit::dropEvent(QDropEvent* Event) {
  if (!FEditorEnabled) {
    // An ignored drop tells the source that nothing was taken, so a move does not remove the text
    // there.
    Event->ignore();
    return;
  }
  TNumberEdit::dropEvent(Event);
}

} // namespace controls
