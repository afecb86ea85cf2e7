// The drag spin button, its position popup and the drag spin edit: the
// small button inside every count and size box of the main window, which
// steps a value by clicks (with auto-repeat), by dragging with the pointer
// hidden and pinned, or through a slider window that opens below it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "controls/DragSpinsLogic.h"
#include "controls/NumberEdit.h"
#include "platform/Graphics.h"

class QTimer;

namespace controls {

using platform::TCanvas;
using platform::TColor;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TDBShift = std::function<void(QObject* Sender, std::int32_t Displacement)>;
using TDBPosChanging = std::function<void(QObject* Sender, std::int32_t& Position, std::int32_t& MaxPosition)>;
using TDBPosChange = std::function<void(QObject* Sender, std::int32_t Position)>;
using TDBPosChangeEnd = std::function<void(QObject* Sender, std::int32_t Position, bool Cancelled)>;

class TDragSpinButton;

// ---------------------------------------------------------------------------
// TCustomDragButton
// ---------------------------------------------------------------------------

// A windowless button: a non-native child that paints every pixel of its
// rectangle through an off-screen bitmap and, when clicked, hands the
// keyboard focus to its FocusControl.
class TCustomDragButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE SetFocusControl)

public:
  explicit TCustomDragButton(QWidget* Parent = nullptr);
  ~TCustomDragButton() override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // Not owned; cleared when that control is destroyed.
  QWidget* FocusControl() const { return FFocusControl.data(); }
  void SetFocusControl(QWidget* Value) { FFocusControl = Value; }

  platform::TBitmap& FaceBitmap() { return *FFaceBitmap; }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  QSize sizeHint() const override;

protected:
  virtual void PaintFace(TCanvas& Canvas) = 0;

  // The platform's mouse-down behaviour: OnMouseDown, then the focus for
  // FocusControl after a left press on an enabled button.
  void BaseMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  void paintEvent(QPaintEvent* Event) override;

private:
  TColor FColor;
  QPointer<QWidget> FFocusControl;
  std::unique_ptr<platform::TBitmap> FFaceBitmap;
};

// ---------------------------------------------------------------------------
// TPositionPopup
// ---------------------------------------------------------------------------

// The slider window of a bkPopup button: a frameless top-most tool window
// with a scale and a triangular thumb. While open it holds the mouse and
// the keyboard, so a press anywhere else reaches it and closes it.
class TPositionPopup : public QWidget {
  Q_OBJECT

public:
  explicit TPositionPopup(TDragSpinButton* Button);
  ~TPositionPopup() override;

  TDragSpinButton* Button() const { return FButton; }
  std::int32_t Position() const { return FPosition; }
  void SetPosition(std::int32_t P);
  std::int32_t MaxPosition() const { return FMaxPosition; }
  void SetMaxPosition(std::int32_t Value) { FMaxPosition = Value; }
  const TRect& TrackRect() const { return FTrackRect; }
  int ThumbSize() const { return PopupThumbSize; }
  bool Tracking() const { return FTracking; }
  bool OpenedByPress() const { return FOpenedByPress; }
  bool NotMovedYet() const { return FNotMovedYet; }

  void ShowBelowButton();
  void ClosePopup(bool Cancelled);
  // Hides the window and gives back the pointer and the keyboard.
  void HidePopup();

  // Draws the whole popup: frame, scale and thumb.
  void PaintPopup(TCanvas& Canvas);
  void PaintScale(TCanvas& Canvas);
  void PaintThumb(TCanvas& Canvas);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void PositionFromPoint(int X);
  void Grab();
  void OnApplicationStateChanged(Qt::ApplicationState State);

  TDragSpinButton* FButton;
  QImage FSurface;
  std::int32_t FPosition = 0;
  std::int32_t FMaxPosition = PopupInitialMaxPosition;
  TRect FTrackRect{};
  bool FTracking = false;
  bool FOpenedByPress = false;
  bool FNotMovedYet = false;
  bool FGrabbed = false;
};

// ---------------------------------------------------------------------------
// TDragSpinButton
// ---------------------------------------------------------------------------

// The spin button proper. It holds no value: it turns arrow clicks (with
// auto-repeat), drags of its centre zone and slider positions into events
// that its owner maps onto a value.
class TDragSpinButton : public TCustomDragButton {
  Q_OBJECT
  Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
  Q_PROPERTY(controls::TDragBtnKind Kind READ Kind WRITE SetKind)
  Q_PROPERTY(int ShiftSensitivity READ ShiftSensitivityValue WRITE SetShiftSensitivityValue)

public:
  explicit TDragSpinButton(QWidget* Parent = nullptr);
  ~TDragSpinButton() override;

  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  TDragBtnKind Kind() const { return FKind; }
  void SetKind(TDragBtnKind Value);
  // A plain field: pixels of drag per step.
  TShiftSensitivity ShiftSensitivity = DefaultShiftSensitivity;

  TDragArea AreaAt(int Y) const { return controls::AreaAt(FKind, height(), Y); }
  void SetPopupShown(bool Show);
  // The auto-repeat timer's handler; public so that a test can drive the
  // schedule tick by tick instead of waiting for real time.
  void RepeatTick();

  TNotifyEvent OnClickDown;
  TNotifyEvent OnClickUp;
  TDBPosChange OnPosChange;
  TDBPosChanging OnPosChanging;
  TDBPosChangeEnd OnPosChangeEnd;
  TDBShift OnShift;
  TNotifyEvent OnShiftStart;

  // The state, readable by the owner and by tests.
  bool PopupShown = false;
  TDragArea PressedArea = daNone;
  std::int32_t MaxPosition = 0;
  std::int32_t Position = 0;
  int RepeatCount = 0;
  bool InShift = false;
  TDragCounter Drag;
  TPoint PressPoint{0, 0};
  bool Cancelled = false;

  QTimer* RepeatTimer() const { return FRepeatTimer; }
  TPositionPopup* Popup() const { return FPopup; }

  virtual void TriggerClickDown();
  virtual void TriggerClickUp();
  virtual void TriggerPosChange(std::int32_t APosition);
  virtual bool TriggerPosChanging();
  virtual void TriggerPosChangeEnd(std::int32_t APosition, bool ACancelled);
  virtual void TriggerShift(std::int32_t Displacement);
  virtual void TriggerShiftStart();

  void PaintFace(TCanvas& Canvas) override;

protected:
  // Moves the pointer to Home (screen coordinates); false where the window
  // system does not let a program move the pointer.
  virtual bool PutPointerBack(QPoint Home);

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void PrepareRepeatTimer();
  void StopRepeat();
  void EndPress();
  void FreePopup();
  void LeftDown(Qt::KeyboardModifiers Shift, int X, int Y);
  void DrawArrows(TCanvas& Canvas, TDragArea Area, int Offset, int Span, int Band, int Q);
  int ShiftSensitivityValue() const { return ShiftSensitivity; }
  void SetShiftSensitivityValue(int Value);

  bool FCtl3D = false;
  TDragBtnKind FKind = bkNative;
  QTimer* FRepeatTimer = nullptr;
  TPositionPopup* FPopup = nullptr;
  // Where drag motion is measured from: the press point while the pointer
  // can be put back there, the last pointer position where it cannot.
  TPoint FDragReference{0, 0};
};

// ---------------------------------------------------------------------------
// TDragSpinEdit
// ---------------------------------------------------------------------------

// The width of the embedded button: the style's vertical scroll-bar width,
// made even so that the arrows sit centred.
int SpinButtonWidth();

// A number edit with a drag spin button at its left or right edge: arrow
// clicks and the Up and Down keys step the value by Increment, drags move it
// by Increment per step, the popup maps a slider onto MinValue..MaxValue.
// Every change goes through Value, so it is clamped, rounded and formatted.
class TDragSpinEdit : public TNumberEdit {
  Q_OBJECT
  Q_PROPERTY(bool ArrowKeys READ ArrowKeys WRITE SetArrowKeys)
  Q_PROPERTY(controls::TButtonAlign ButtonAlign READ ButtonAlign WRITE SetButtonAlign)
  Q_PROPERTY(controls::TDragBtnKind ButtonKind READ ButtonKind WRITE SetButtonKind)
  Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE SetEditorEnabled)
  Q_PROPERTY(double Increment READ IncrementValue WRITE SetIncrementValue)
  Q_PROPERTY(int ShiftSensitivity READ ShiftSensitivityValue WRITE SetShiftSensitivityValue)
  Q_PROPERTY(bool SmartIncrement READ SmartIncrement WRITE SetSmartIncrement)
  Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)

public:
  explicit TDragSpinEdit(QWidget* Parent = nullptr);
  ~TDragSpinEdit() override;

  bool ArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool Value) { FArrowKeys = Value; }
  TButtonAlign ButtonAlign() const { return FButtonAlign; }
  void SetButtonAlign(TButtonAlign Value);
  TDragBtnKind ButtonKind() const { return FSpinButton->Kind(); }
  void SetButtonKind(TDragBtnKind Value);
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value);
  long double Increment() const { return FIncrement; }
  void SetIncrement(long double Value) { FIncrement = Value; }
  TShiftSensitivity ShiftSensitivity() const { return FSpinButton->ShiftSensitivity; }
  void SetShiftSensitivity(TShiftSensitivity Value);
  bool SmartIncrement() const { return FSmartIncrement; }
  void SetSmartIncrement(bool Value) { FSmartIncrement = Value; }
  // The 3D look; the button takes it over at the first change.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);

  TDragSpinButton* SpinButton() const { return FSpinButton; }
  long double ShiftBase() const { return FShiftBase; }
  const TPopupRange& PopupRange() const { return FPopupRange; }

  void StepUp();
  void StepDown();
  void ArrangeButton();

  bool CharAllowed(unsigned char Key) override;

  // Fired when the box loses the focus, before its text is committed.
  TNotifyEvent OnExit;

protected:
  void ValueTypeChanged() override;
  void UpdateTextArea() override;

  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  void ButtonShiftStart();
  void ButtonShift(std::int32_t Displacement);
  void PopupPosChanging(std::int32_t& Position, std::int32_t& MaxPosition);
  void PopupPosChange(std::int32_t Position);
  // Writes a computed value; one that cannot be shown (beyond 64 bits for a
  // whole-number box) leaves the box as it was and reports an error instead
  // of letting the failure escape into the event loop.
  void WriteValue(long double V);
  bool IsFloat() const { return ValueType() == vtFloat; }
  double IncrementValue() const { return static_cast<double>(FIncrement); }
  void SetIncrementValue(double Value) { FIncrement = Value; }
  int ShiftSensitivityValue() const { return ShiftSensitivity(); }
  void SetShiftSensitivityValue(int Value);
  // A middle-button press that would paste the primary selection.
  bool RefusesSelectionPaste(const QMouseEvent* Event) const;

  TDragSpinButton* FSpinButton;
  int FThemeSubscription = 0;
  bool FArrowKeys = true;
  TButtonAlign FButtonAlign = baRight;
  bool FEditorEnabled = true;
  long double FIncrement = 1;
  bool FSmartIncrement = true;
  bool FCtl3D = true;
  long double FShiftBase = 0;
  TPopupRange FPopupRange;
};

// Sets the application-wide cursor override the button uses: hidden while
// dragging, the vertical split over a grip, none for the default.
void SetDragCursor(Qt::CursorShape Shape);
void RestoreDragCursor();
// The shape of the button's override now, Qt::ArrowCursor when none is set.
Qt::CursorShape CurrentDragCursor();

} // namespace controls

Q_DECLARE_METATYPE(controls::TDragBtnKind)
Q_DECLARE_METATYPE(controls::TButtonAlign)
