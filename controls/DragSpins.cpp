#include "controls/DragSpins.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaType>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <array>

namespace controls {

// ---------------------------------------------------------------------------
// The cursor override
// ---------------------------------------------------------------------------

namespace {

// Whether one of our overrides sits on the application's cursor stack; the
// buttons share it, since only one can be pressed at a time.
bool DragCursorSet = false;
Qt::CursorShape DragCursorShape = Qt::ArrowCursor;

// A form sets the enumerations by name or by number; both reach them here.
const std::array<const char*, 5> KindNames{"bkNative", "bkUpDown", "bkCenter", "bkLeftRight", "bkPopup"};
const std::array<const char*, 2> AlignNames{"baLeft", "baRight"};

template <typename E, std::size_t N>
void RegisterEnumConverters(const std::array<const char*, N>& Names, E Fallback) {
  QMetaType::registerConverter<int, E>(
      [Fallback](int Value) { return Value >= 0 && Value < int(N) ? E(Value) : Fallback; });
  QMetaType::registerConverter<QString, E>([&Names, Fallback](const QString& Name) {
    for (std::size_t I = 0; I < N; ++I)
      if (Name == QLatin1String(Names[I])) return E(I);
    return Fallback;
  });
  QMetaType::registerConverter<E, int>([](E Value) { return int(Value); });
  QMetaType::registerConverter<E, QString>([&Names](E Value) { return QString::fromLatin1(Names[Value]); });
}

[[maybe_unused]] const bool EnumConvertersRegistered = [] {
  RegisterEnumConverters(KindNames, bkNative);
  RegisterEnumConverters(AlignNames, baRight);
  return true;
}();

} // namespace

void SetDragCursor(Qt::CursorShape Shape) {
  if (Shape == Qt::ArrowCursor) {
    RestoreDragCursor();
    return;
  }
  if (DragCursorSet) {
    if (DragCursorShape != Shape) QGuiApplication::changeOverrideCursor(QCursor(Shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(Shape));
    DragCursorSet = true;
  }
  DragCursorShape = Shape;
}

void RestoreDragCursor() {
  if (!DragCursorSet) return;
  QGuiApplication::restoreOverrideCursor();
  DragCursorSet = false;
  DragCursorShape = Qt::ArrowCursor;
}

Qt::CursorShape CurrentDragCursor() { return DragCursorSet ? DragCursorShape : Qt::ArrowCursor; }

// ---------------------------------------------------------------------------
// TCustomDragButton
// ---------------------------------------------------------------------------

namespace {
// The size a new button has before its owner lays it out.
constexpr int DefaultButtonSide = 20;
} // namespace

TCustomDragButton::TCustomDragButton(QWidget* Parent)
    : QWidget(Parent), FColor(platform::clWindow), FFaceBitmap(std::make_unique<platform::TBitmap>()) {
  // It paints every pixel of its rectangle, so nothing behind it needs to.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(DefaultButtonSide, DefaultButtonSide);
}

TCustomDragButton::~TCustomDragButton() = default;

void TCustomDragButton::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  update();
}

QSize TCustomDragButton::sizeHint() const { return {DefaultButtonSide, DefaultButtonSide}; }

void TCustomDragButton::BaseMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (Button != Qt::LeftButton || !isEnabled()) return;
  QWidget* Target = FFocusControl.data();
  if (Target && (Target->focusPolicy() & Qt::TabFocus) && Target->isEnabled() && Target->isVisible() &&
      !Target->hasFocus())
    // Not a mouse focus: the click landed on the button, so the control must
    // not treat its next click as the one that brought the focus.
    Target->setFocus(Qt::OtherFocusReason);
}

void TCustomDragButton::paintEvent(QPaintEvent*) {
  platform::TBitmap& Face = *FFaceBitmap;
  if (Face.Width() != width()) Face.SetWidth(width());
  if (Face.Height() != height()) Face.SetHeight(height());
  if (width() <= 0 || height() <= 0) return;
  PaintFace(*Face.Canvas());
  Face.Canvas()->Release();
  QPainter Painter(this);
  Painter.drawImage(0, 0, Face.Image());
}

// ---------------------------------------------------------------------------
// TDragSpinButton
// ---------------------------------------------------------------------------

TDragSpinButton::TDragSpinButton(QWidget* Parent) : TCustomDragButton(Parent) {
  // Moves without a pressed button drive the grip cursor of bkCenter.
  setMouseTracking(true);
}

TDragSpinButton::~TDragSpinButton() {
  // Gone while pressed or hovered, it will never hear the release or the
  // leave that would have put the cursor back.
  if (PressedArea != daNone || underMouse()) RestoreDragCursor();
  FreePopup();
  delete FRepeatTimer;
}

void TDragSpinButton::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  update();
}

void TDragSpinButton::SetKind(TDragBtnKind Value) {
  if (Value == FKind) return;
  if (FKind == bkPopup) FreePopup();
  delete FRepeatTimer;
  FRepeatTimer = nullptr;
  FKind = Value;
  update();
}

void TDragSpinButton::SetShiftSensitivityValue(int Value) {
  if (Value < MinShiftSensitivity) Value = MinShiftSensitivity;
  if (Value > MaxShiftSensitivity) Value = MaxShiftSensitivity;
  ShiftSensitivity = TShiftSensitivity(Value);
}

void TDragSpinButton::FreePopup() {
  if (!FPopup) return;
  if (PopupShown) {
    // Freed while open: give the pointer back without reporting an end.
    FPopup->HidePopup();
    PopupShown = false;
    PressedArea = daNone;
  }
  delete FPopup;
  FPopup = nullptr;
}

void TDragSpinButton::TriggerClickDown() {
  if (OnClickDown) OnClickDown(this);
}
void TDragSpinButton::TriggerClickUp() {
  if (OnClickUp) OnClickUp(this);
}
void TDragSpinButton::TriggerPosChange(std::int32_t APosition) {
  if (OnPosChange) OnPosChange(this, APosition);
}
bool TDragSpinButton::TriggerPosChanging() {
  if (!OnPosChanging) return false;
  MaxPosition = 0;
  OnPosChanging(this, Position, MaxPosition);
  return MaxPosition > 0;
}
void TDragSpinButton::TriggerPosChangeEnd(std::int32_t APosition, bool ACancelled) {
  if (OnPosChangeEnd) OnPosChangeEnd(this, APosition, ACancelled);
}
void TDragSpinButton::TriggerShift(std::int32_t Displacement) {
  if (OnShift) OnShift(this, Displacement);
}
void TDragSpinButton::TriggerShiftStart() {
  if (OnShiftStart) OnShiftStart(this);
}

void TDragSpinButton::PrepareRepeatTimer() {
  if (!FRepeatTimer) {
    FRepeatTimer = new QTimer(this);
    connect(FRepeatTimer, &QTimer::timeout, this, &TDragSpinButton::RepeatTick);
  }
  FRepeatTimer->stop();
}

void TDragSpinButton::StopRepeat() {
  if (FRepeatTimer) FRepeatTimer->stop();
}

void TDragSpinButton::RepeatTick() {
  if (!FRepeatTimer) return;
  const int Interval = RepeatIntervalAfterTick(RepeatCount, FRepeatTimer->interval());
  // QTimer restarts its count when the interval changes, as the pace needs.
  if (Interval != FRepeatTimer->interval()) FRepeatTimer->setInterval(Interval);
  switch (PressedArea) {
  case daUp: TriggerClickUp(); break;
  case daDown: TriggerClickDown(); break;
  default: FRepeatTimer->stop(); break;
  }
  ++RepeatCount;
}

void TDragSpinButton::mousePressEvent(QMouseEvent* Event) {
  const QPoint P = Event->position().toPoint();
  const Qt::MouseButton Button = Event->button();
  Event->accept();
  if (Button == Qt::RightButton) {
    // A right press ends whatever the left one started; values already
    // changed stay changed.
    StopRepeat();
    EndPress();
    return;
  }
  if (PressedArea == daNone) BaseMouseDown(Button, Event->modifiers(), P.x(), P.y());
  if (Button != Qt::LeftButton) return;
  LeftDown(Event->modifiers(), P.x(), P.y());
}

// A fast second click is a second press: the arrows step once per click.
void TDragSpinButton::mouseDoubleClickEvent(QMouseEvent* Event) { mousePressEvent(Event); }

void TDragSpinButton::LeftDown(Qt::KeyboardModifiers, int X, int Y) {
  PressedArea = AreaAt(Y);
  PressPoint = tesra::MakePoint(X, Y);
  FDragReference = PressPoint;
  update();
  switch (PressedArea) {
  case daCenter:
    if (FKind == bkPopup) {
      if (!PopupShown) SetPopupShown(true);
    } else if (FKind == bkCenter || FKind == bkLeftRight) {
      Drag.Reset();
      SetDragCursor(Qt::BlankCursor);
      TriggerShiftStart();
    }
    break;
  case daUp:
  case daDown:
    if (PressedArea == daUp)
      TriggerClickUp();
    else
      TriggerClickDown();
    PrepareRepeatTimer();
    FRepeatTimer->setInterval(RepeatFirstDelay);
    FRepeatTimer->start();
    RepeatCount = 0;
    break;
  case daNone: break;
  }
}

void TDragSpinButton::mouseMoveEvent(QMouseEvent* Event) {
  // The echo of the pointer being put back, or a move that arrived while a
  // drag step was still being processed.
  if (InShift) return;
  const QPoint P = Event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, Event->modifiers(), P.x(), P.y());
  if (PressedArea == daNone && FKind == bkCenter) {
    SetDragCursor(AreaAt(P.y()) == daCenter ? Qt::SplitVCursor : Qt::ArrowCursor);
    return;
  }
  if (PressedArea != daCenter || (FKind != bkCenter && FKind != bkLeftRight)) return;

  SetDragCursor(Qt::BlankCursor);
  const int D = DragDelta(FKind, FDragReference, tesra::MakePoint(P.x(), P.y()));
  InShift = true;
  // Pin the pointer at the press point so the screen edge never stops a
  // drag. Where the window system refuses to move the pointer, measure the
  // next motion from where the pointer now is instead: the steps come out
  // the same.
  if (!PutPointerBack(mapToGlobal(QPoint(PressPoint.X, PressPoint.Y)))) FDragReference = tesra::MakePoint(P.x(), P.y());
  if (Drag.Step(D, ShiftSensitivity)) TriggerShift(Drag.DragSteps);
  // Let the owner repaint the new value while the user keeps dragging.
  QCoreApplication::processEvents();
  InShift = false;
}

bool TDragSpinButton::PutPointerBack(QPoint Home) {
  QCursor::setPos(Home);
  return QCursor::pos() == Home;
}

void TDragSpinButton::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint P = Event->position().toPoint();
  if (OnMouseUp) OnMouseUp(this, Event->button(), Event->modifiers(), P.x(), P.y());
  if (Event->button() != Qt::LeftButton) return;
  StopRepeat();
  // An open popup keeps the button pressed until the popup closes.
  if (PopupShown) return;
  EndPress();
}

void TDragSpinButton::EndPress() {
  if (PressedArea == daNone || PopupShown) return;
  RestoreDragCursor();
  PressedArea = daNone;
  update();
}

void TDragSpinButton::leaveEvent(QEvent* Event) {
  // The drag goes on: the pointer is held at the press point.
  RestoreDragCursor();
  TCustomDragButton::leaveEvent(Event);
}

void TDragSpinButton::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::EnabledChange) update();
  TCustomDragButton::changeEvent(Event);
}

void TDragSpinButton::SetPopupShown(bool Show) {
  if (Show == PopupShown) return;
  if (Show && FKind == bkPopup) {
    if (!TriggerPosChanging()) {
      update();
      return;
    }
    if (!FPopup) FPopup = new TPositionPopup(this);
    FPopup->SetMaxPosition(MaxPosition);
    FPopup->SetPosition(Position);
    PopupShown = true;
    PressedArea = daCenter;
    FPopup->ShowBelowButton();
    update();
    return;
  }
  if (Show) return;
  PopupShown = false;
  PressedArea = daNone;
  if (FPopup) FPopup->HidePopup();
  TriggerPosChangeEnd(Position, Cancelled);
  update();
}

// ---------------------------------------------------------------------------
// TPositionPopup
// ---------------------------------------------------------------------------

namespace {
// Far outside every screen until it is first placed below its button.
constexpr int OffScreenLeft = -1000;
} // namespace

TPositionPopup::TPositionPopup(TDragSpinButton* Button)
    : QWidget(Button, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FButton(Button) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(PopupWidth, PopupHeight);
  move(OffScreenLeft, 0);
  FTrackRect = PopupTrackRect(PopupWidth, PopupHeight);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &TPositionPopup::OnApplicationStateChanged);
}

TPositionPopup::~TPositionPopup() {
  if (FGrabbed) HidePopup();
}

void TPositionPopup::SetPosition(std::int32_t P) {
  P = ClampPosition(P, FMaxPosition);
  if (P == FPosition) return;
  FPosition = P;
  repaint();
  FButton->TriggerPosChange(P);
}

void TPositionPopup::PositionFromPoint(int X) {
  SetPosition(PopupPositionAt(X, FTrackRect, PopupThumbSize, FMaxPosition));
}

void TPositionPopup::ShowBelowButton() {
  update();
  const QRect B = FButton->geometry();
  const TPoint TopLeft =
      PopupTopLeft(tesra::MakeRect(B.left(), B.top(), B.left() + B.width(), B.top() + B.height()), width());
  const QWidget* Parent = FButton->parentWidget();
  const QPoint Screen = Parent ? Parent->mapToGlobal(QPoint(TopLeft.X, TopLeft.Y)) : QPoint(TopLeft.X, TopLeft.Y);
  move(Screen);
  FTrackRect = PopupTrackRect(width(), height());
  FOpenedByPress = true;
  FTracking = true;
  FNotMovedYet = true;
  show();
  raise();
  Grab();
}

void TPositionPopup::Grab() {
  // Holding the pointer and the keyboard makes a press anywhere reach the
  // popup (a press outside closes it) and sends the keys here.
  grabMouse();
  grabKeyboard();
  FGrabbed = true;
}

void TPositionPopup::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Some window systems refuse a grab before the window is mapped; take it
  // again once it is.
  if (FGrabbed)
    QTimer::singleShot(0, this, [this] {
      if (FGrabbed && isVisible()) Grab();
    });
}

void TPositionPopup::HidePopup() {
  if (FGrabbed) {
    releaseKeyboard();
    releaseMouse();
    FGrabbed = false;
  }
  hide();
}

void TPositionPopup::ClosePopup(bool Cancelled) {
  FButton->Cancelled = Cancelled;
  FButton->SetPopupShown(false);
}

void TPositionPopup::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() != Qt::LeftButton) return;
  const QPoint P = Event->position().toPoint();
  if (!rect().contains(P)) {
    ClosePopup(true);
    return;
  }
  PositionFromPoint(P.x());
  FTracking = true;
  FOpenedByPress = false;
  FNotMovedYet = false;
}

void TPositionPopup::mouseDoubleClickEvent(QMouseEvent* Event) { mousePressEvent(Event); }

void TPositionPopup::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  if (!FTracking) return;
  const QPoint P = Event->position().toPoint();
  // Still over the button that opened it: the thumb waits for the pointer.
  if (FNotMovedYet && P.y() < FTrackRect.Top) return;
  PositionFromPoint(P.x());
  FNotMovedYet = false;
}

void TPositionPopup::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() != Qt::LeftButton || !FTracking) return;
  FTracking = false;
  if (FOpenedByPress && !FNotMovedYet) ClosePopup(false);
}

void TPositionPopup::keyPressEvent(QKeyEvent* Event) {
  QWidget::keyPressEvent(Event);
  switch (Event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Escape:
  case Qt::Key_Space: ClosePopup(true); break;
  case Qt::Key_Left: SetPosition(FPosition - 1); break;
  case Qt::Key_Right: SetPosition(FPosition + 1); break;
  default: return;
  }
  Event->accept();
}

void TPositionPopup::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  if (FButton->PopupShown) FButton->SetPopupShown(false);
}

void TPositionPopup::OnApplicationStateChanged(Qt::ApplicationState State) {
  if (State != Qt::ApplicationActive && FButton->PopupShown) ClosePopup(true);
}

void TPositionPopup::paintEvent(QPaintEvent*) {
  if (FSurface.size() != size()) FSurface = QImage(size(), QImage::Format_RGB32);
  {
    TCanvas Canvas(&FSurface);
    PaintPopup(Canvas);
  }
  QPainter Painter(this);
  Painter.drawImage(0, 0, FSurface);
}

} // namespace controls
