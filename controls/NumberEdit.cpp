#include "controls/NumberEdit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "controls/ControlsAccessible.h"
#include "platform/Beep.h"

namespace controls {

namespace {

Qt::Alignment HorizontalAlignment(TNumberEdit::TAlignment Alignment) {
  switch (Alignment) {
  case TNumberEdit::taRightJustify: return Qt::AlignRight;
  case TNumberEdit::taCenter: return Qt::AlignHCenter;
  case TNumberEdit::taLeftJustify: break;
  }
  return Qt::AlignLeft;
}

// The byte the character filter judges a typed character by: ASCII and
// Latin-1 as they are; anything beyond stands for "a byte from 128 up",
// which is what its UTF-8 form starts with.
unsigned char FilterByte(QChar C) {
  const char16_t code = C.unicode();
  return code <= 0xFF ? static_cast<unsigned char>(code) : 0xFF;
}

// The Delete key arrives with the DEL character as its text, but it is an
// editing key, not a typed character.
constexpr char16_t DeleteCharacter = 0x7F;
// Ctrl with a letter gives the control character of its low five bits.
constexpr unsigned char ControlCharacterMask = 0x1F;

} // namespace

TNumberEdit::TNumberEdit(QWidget* Parent) : QLineEdit(Parent) {
  InstallControlsAccessibility();
  FFormat.Separators = NumberSeparators();
  setText(QStringLiteral("0"));
  setAlignment(HorizontalAlignment(FAlignment) | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  UpdateTextArea();
}

TNumberEdit::~TNumberEdit() = default;

// ---------------------------------------------------------------------------
// Value
// ---------------------------------------------------------------------------

std::string TNumberEdit::TextBytes() const { return text().toStdString(); }

TConvertHandler TNumberEdit::ConvertHandler() {
  return [this](long double& AValue, const std::string& AUnits) { return TriggerConvert(AValue, AUnits); };
}

long double TNumberEdit::Value() {
  const TReadResult read = ReadValue(TextBytes(), FFormat, FLastValue, ConvertHandler());
  if (read.Failed) TriggerError();
  return read.Value;
}

void TNumberEdit::SetValue(long double V) {
  const TWrittenValue written = WriteValue(V, FFormat);
  FLastValue = written.LastValue;
  const QString shown = QString::fromStdString(written.Text);
  if (shown != text()) setText(shown);
}

bool TNumberEdit::CommitValue() {
  // Qt cannot carry an exception out of an event handler, so a value that
  // cannot be written is reported like unreadable text.
  try {
    SetValue(Value());
    return true;
  } catch (const EMathError&) {
    TriggerError();
    return false;
  }
}

long double TNumberEdit::ClampValue(long double X) const {
  return controls::ClampValue(X, FFormat.MinValue, FFormat.MaxValue);
}

long double TNumberEdit::ParseText() { return controls::ParseText(TextBytes(), FFormat, ConvertHandler()); }

std::string TNumberEdit::ExtractNumber(std::string& Rest, TValueType AValueType) const {
  return controls::ExtractNumber(Rest, AValueType, FFormat.Separators);
}

long double TNumberEdit::ConvertNumber(const std::string& Token) const {
  return controls::ConvertNumber(Token, FFormat.ValueType, FFormat.Separators);
}

bool TNumberEdit::TriggerConvert(long double& AValue, const std::string& AUnits) {
  bool valid = false;
  if (OnConvert) OnConvert(this, AValue, AUnits, valid);
  return valid;
}

// ---------------------------------------------------------------------------
// Settings that rewrite the value
// ---------------------------------------------------------------------------

void TNumberEdit::SetPrecision(int V) {
  V = std::clamp(V, MinPrecision, MaxPrecision);
  if (V == FFormat.Precision) return;
  FFormat.Precision = V;
  SetValue(Value());
}

void TNumberEdit::SetSpaceBeforeUnits(bool V) {
  if (V == FFormat.SpaceBeforeUnits) return;
  FFormat.SpaceBeforeUnits = V;
  SetValue(Value());
}

void TNumberEdit::SetUnits(const QString& V) {
  if (V == FUnits) return;
  FUnits = V;
  FFormat.Units = V.toStdString();
  SetValue(Value());
}

void TNumberEdit::SetValueType(TValueType V) {
  if (V == FFormat.ValueType) return;
  const long double value = Value();
  const TValueType old = FFormat.ValueType;
  FFormat.ValueType = V;
  // A value the new type cannot hold leaves the edit as it was.
  try {
    SetValue(value);
  } catch (...) {
    FFormat.ValueType = old;
    throw;
  }
  ValueTypeChanged();
}

void TNumberEdit::SetValueTypeNumber(int V) {
  if (V >= vtInteger && V <= vtHex) SetValueType(static_cast<TValueType>(V));
}

void TNumberEdit::SetAlignment(TAlignment V) {
  if (V == FAlignment) return;
  FAlignment = V;
  setAlignment(HorizontalAlignment(V) | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------
// Virtual operations
// ---------------------------------------------------------------------------

void TNumberEdit::TriggerError() {
  if (OnError)
    OnError(this);
  else
    Beep();
}

bool TNumberEdit::CharAllowed(unsigned char Key) { return controls::CharAllowed(Key, TextBytes(), FFormat); }

void TNumberEdit::ValueTypeChanged() {}

void TNumberEdit::Beep() { platform::Beep(); }

// ---------------------------------------------------------------------------
// Text area
// ---------------------------------------------------------------------------

QRect TNumberEdit::ClientRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
  return rect().adjusted(frame, frame, -frame, -frame);
}

void TNumberEdit::UpdateTextArea() { SetTextArea({1, 0, ClientWidth() - 2, ClientHeight() + 1}); }

void TNumberEdit::SetTextArea(const tesra::TRect& R) {
  FTextArea = R;
  // Qt lays the one line out between margins inside the frame and centres it
  // vertically, so an area that reaches past the client area just gives no
  // margin on that side.
  const int left = std::max(0, R.Left);
  const int top = std::max(0, R.Top);
  const int right = std::max(0, ClientWidth() - R.Right);
  const int bottom = std::max(0, ClientHeight() - R.Bottom);
  setTextMargins(left, top, right, bottom);
}

void TNumberEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  UpdateTextArea();
}

void TNumberEdit::changeEvent(QEvent* Event) {
  QLineEdit::changeEvent(Event);
  // A new style may draw a frame of another width.
  if (Event->type() == QEvent::StyleChange) UpdateTextArea();
}

// ---------------------------------------------------------------------------
// Keys, typed text and focus
// ---------------------------------------------------------------------------

bool TNumberEdit::TypedTextAllowed(const QString& Typed, Qt::KeyboardModifiers Modifiers) {
  // With Ctrl (and not AltGr, which arrives as Ctrl+Alt) a letter is the
  // control character of a shortcut (Ctrl+V is 22) and anything else is no
  // character at all, whatever text the platform attaches to the key.
  const bool control = (Modifiers & Qt::ControlModifier) && !(Modifiers & Qt::AltModifier);
  for (const QChar c : Typed) {
    if (c.unicode() == DeleteCharacter) continue;
    unsigned char key = FilterByte(c);
    if (control && key >= ' ') {
      if (!c.isLetter() || key >= 128) continue;
      key &= ControlCharacterMask;
    }
    if (!CharAllowed(key)) {
      Beep();
      return false;
    }
  }
  return true;
}

void TNumberEdit::keyPressEvent(QKeyEvent* Event) {
  const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  // Enter commits before anything else sees the key.
  if (enter) CommitValue();
  if (!TypedTextAllowed(Event->text(), Event->modifiers())) {
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
  // Enter inserts nothing and goes on to the containing dialog, whose
  // default button may react; Escape goes there unhandled anyway.
  if (enter) Event->ignore();
}

void TNumberEdit::inputMethodEvent(QInputMethodEvent* Event) {
  if (Event->commitString().isEmpty() || TypedTextAllowed(Event->commitString(), Qt::NoModifier)) {
    QLineEdit::inputMethodEvent(Event);
    return;
  }
  // The composition goes on; only the refused text is dropped.
  QInputMethodEvent withoutCommit(Event->preeditString(), Event->attributes());
  QLineEdit::inputMethodEvent(&withoutCommit);
}

void TNumberEdit::focusInEvent(QFocusEvent* Event) {
  const Qt::FocusReason reason = Event->reason();
  // Coming back from a popup menu or from another window is not entering
  // the box.
  const bool entered = reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
  if (FAutoSelect && entered) selectAll();
  FSelectOnClick = FAutoSelect && reason == Qt::MouseFocusReason;
  QLineEdit::focusInEvent(Event);
  // The line edit selects all on Tab by itself; without AutoSelect it must not.
  if (!FAutoSelect && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) deselect();
}

void TNumberEdit::mousePressEvent(QMouseEvent* Event) {
  QLineEdit::mousePressEvent(Event);
  // The click that brought the focus would place the caret; the whole text
  // stays selected instead.
  if (FSelectOnClick) selectAll();
}

void TNumberEdit::mouseMoveEvent(QMouseEvent* Event) {
  if (FSelectOnClick) {
    Event->accept();
    return;
  }
  QLineEdit::mouseMoveEvent(Event);
}

void TNumberEdit::mouseReleaseEvent(QMouseEvent* Event) {
  QLineEdit::mouseReleaseEvent(Event);
  FSelectOnClick = false;
}

} // namespace controls
