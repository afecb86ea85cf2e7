// The glyph buttons: TXCustomBitBtn is a windowless push button (a
// non-native child widget) with a picture, a caption, five looks, hover
// tracking shared by all buttons of the process, radio-like groups,
// auto-repeat, a drop-down menu, a modal result and a link to a QAction. It
// paints nothing itself; TXToolBtn paints the flat tool-bar look of rounded
// one-pixel rings.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "controls/ButtonGlyph.h"
#include "controls/XButtonsLogic.h"
#include "platform/Graphics.h"

namespace controls {

// The one meta-object of the namespace, so that a form can name the display
// modes as controls::dmBoth. No other header of the namespace declares one.
Q_NAMESPACE

enum TDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };
Q_ENUM_NS(TDisplayMode)

// The result a button hands to its dialog; 0 leaves the dialog open.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TDropdownEvent = std::function<void(QObject* Sender, bool& ShowMenu, bool& RemoveClicks)>;

class TXCustomBitBtn;

// An action a button can link to beyond Qt's own: it also carries an image
// index and a help context. Its Checked is QAction's.
class TCustomAction : public QAction {
  Q_OBJECT

public:
  explicit TCustomAction(QObject* Parent = nullptr);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value);

private:
  int FImageIndex = -1;
  int FHelpContext = 0;
};

// Keeps a button and its action in step. A value of the action is copied to
// the button only while the two agreed on it before the change, so a
// button set apart by code keeps its own value.
class TBtnActionLink : public QObject {
  Q_OBJECT

public:
  explicit TBtnActionLink(TXCustomBitBtn* Client);
  ~TBtnActionLink() override;

  QAction* Action() const { return FAction.data(); }
  void SetAction(QAction* Value);

  bool IsCheckedLinked() const;
  bool IsHelpContextLinked() const;
  bool IsImageIndexLinked() const;
  void SetChecked(bool Value);
  void SetHelpContext(int Value);
  void SetImageIndex(int Value);
  // The action's own response to a click.
  void Execute();

private:
  void ActionChanged();
  void Remember();

  TXCustomBitBtn* FClient;
  QPointer<QAction> FAction;
  QMetaObject::Connection FChangedConnection;
  // The action's values as the button last saw them: the linked tests
  // compare the button with these, since Qt tells of a change only after it.
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  QString FText;
  QString FToolTip;
  int FHelpContext = 0;
  int FImageIndex = -1;
};

class TXCustomBitBtn : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QAction* Action READ Action WRITE SetAction)
  Q_PROPERTY(int Alignment READ Alignment WRITE SetAlignmentNumber)
  Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
  Q_PROPERTY(int BgColor READ BgColor WRITE SetBgColor)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
  Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
  Q_PROPERTY(controls::TDisplayMode DisplayMode READ DisplayMode WRITE SetDisplayMode)
  Q_PROPERTY(bool Down READ Down WRITE SetDown)
  Q_PROPERTY(bool DropdownAlways READ DropdownAlways WRITE SetDropdownAlways)
  Q_PROPERTY(bool DropdownArrow READ DropdownArrow WRITE SetDropdownArrow)
  Q_PROPERTY(bool DropdownCombo READ DropdownCombo WRITE SetDropdownCombo)
  Q_PROPERTY(QMenu* DropdownMenu READ DropdownMenu WRITE SetDropdownMenu)
  Q_PROPERTY(QString Glyph READ GlyphSource WRITE SetGlyphSource)
  Q_PROPERTY(QString GlyphMask READ GlyphMaskSource WRITE SetGlyphMaskSource)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
  Q_PROPERTY(int Layout READ Layout WRITE SetLayoutNumber)
  Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
  Q_PROPERTY(bool Repeating READ Repeating WRITE SetRepeating)
  Q_PROPERTY(int RepeatDelay READ RepeatDelay WRITE SetRepeatDelay)
  Q_PROPERTY(int RepeatInterval READ RepeatInterval WRITE SetRepeatInterval)
  Q_PROPERTY(int Rounding READ Rounding WRITE SetRounding)
  Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
  explicit TXCustomBitBtn(QWidget* Parent = nullptr);
  ~TXCustomBitBtn() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TColor BgColor() const { return FBgColor; }
  void SetBgColor(TColor Value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // The caption's colour (the widget's QFont carries face, size and style).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TDisplayMode Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool DropdownAlways() const { return FDropdownAlways; }
  void SetDropdownAlways(bool Value);
  bool DropdownArrow() const { return FDropdownArrow; }
  void SetDropdownArrow(bool Value);
  bool DropdownCombo() const { return FDropdownCombo; }
  void SetDropdownCombo(bool Value);
  // Not owned; cleared when the menu is destroyed.
  QMenu* DropdownMenu() const;
  void SetDropdownMenu(QMenu* Value);

  // The picture strip (see TButtonGlyph); SetGlyph copies it.
  TBitmap& Glyph() { return FGlyph->Glyph(); }
  void SetGlyph(const TBitmap* Value);
  TBitmap& GlyphMask() { return FGlyph->GlyphMask(); }
  void SetGlyphMask(const TBitmap* Value);
  // The file or resource path the glyph was loaded from; setting one loads
  // it keeping its pixel format ("" empties the glyph). A path that cannot
  // be read leaves the glyph empty.
  QString GlyphSource() const { return FGlyphSource; }
  void SetGlyphSource(const QString& Path);
  QString GlyphMaskSource() const { return FGlyphMaskSource; }
  void SetGlyphMaskSource(const QString& Path);
  // The colour table of a glyph loaded from a palette image (empty for
  // true-colour glyphs): what a request for the button's palette gets.
  const QList<QRgb>& GlyphPalette() const { return FGlyphPalette; }
  int NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(int Value);
  TCustomImageList* Images() const { return FGlyph->Images(); }
  void SetImages(TCustomImageList* Value);
  int ImageIndex() const { return FGlyph->ImageIndex(); }
  void SetImageIndex(int Value);
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Repeating() const { return FRepeating; }
  void SetRepeating(bool Value) { FRepeating = Value; }
  int RepeatDelay() const { return FRepeatDelay; }
  void SetRepeatDelay(int Value) { FRepeatDelay = Value; }
  int RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(int Value) { FRepeatInterval = Value; }
  int Rounding() const { return FRounding; }
  void SetRounding(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  // A key that clicks the button from anywhere in its window (none by default).
  QKeySequence Shortcut() const { return FShortcut; }
  void SetShortcut(const QKeySequence& Value);

  // The linked action (not owned); a click runs it unless OnClick is set.
  QAction* Action() const;
  void SetAction(QAction* Value);
  TBtnActionLink* ActionLink() const { return FActionLink.get(); }
  // Copies the button's caption, enabled, visible, hint and Down to Action.
  void AssignTo(QAction* Action) const;

  TXBtnState State() const { return FState; }
  bool MouseInside() const { return FMouseInside; }
  bool Tracking() const { return FTracking; }
  bool DropdownActive() const { return FDropdownActive; }
  TButtonGlyph& ButtonGlyph() { return *FGlyph; }
  QTimer* RepeatTimer() const { return FRepeatTimer.data(); }

  // The click request (also from code and from mnemonics).
  virtual void Click();
  // Hover; public so the timer ticks can be driven directly.
  void BeginHover();
  void EndHover();
  void HoverCheck();
  void RecheckHover();
  // What the shared hover timer does on each tick: HoverCheck of the hot button.
  static void HoverTick();
  void RepeatTick();
  // The window system took the mouse away: repeating and tracking end.
  void CancelMode();
  // Builds the picture of the current state at once, as after loading.
  void Loaded();

  // The process-wide hover tracking.
  static TXCustomBitBtn* HotButton();
  static QTimer* HoverTimer();
  static int ButtonCount();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;
  TDropdownEvent OnDropdown;

  QSize sizeHint() const override;

signals:
  void clicked();

protected:
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  // What an action change brings beyond caption, enabled, visible and hint.
  virtual void ActionChange(QAction* Sender, bool CheckDefaults);
  // The platform's click: OnClick, or the action when OnClick is unset.
  void BaseClick();
  void Repaint() { update(); }
  // The caption as UTF-8, as the canvas draws it.
  const std::string& CaptionText() const { return FCaptionUtf8; }
  bool Destroying() const { return FDestroying; }

private:
  friend class TBtnActionLink;

  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void UpdateDropdownActive();
  void ReleaseGroupSiblings();
  void StopHoverTracking();
  // Makes this the button the hover timer watches, ending the hover of the
  // one watched before, and runs the timer.
  void TrackHover();
  void DropdownClick();
  void ColorsChanged();
  void EnabledChanged();
  bool MnemonicAccepted() const;
  void UpdateMnemonic();
  void FreeRepeatTimer();
  QWidget* ControlAtCursor() const;

  std::unique_ptr<TButtonGlyph> FGlyph;
  std::unique_ptr<TBtnActionLink> FActionLink;
  // A child of the button, let go with deleteLater: it may be freed from
  // inside its own tick (a click that disables the button).
  QPointer<QTimer> FRepeatTimer;
  QPointer<QMenu> FDropdownMenu;
  QString FCaption;
  std::string FCaptionUtf8;
  QString FGlyphSource;
  QString FGlyphMaskSource;
  QList<QRgb> FGlyphPalette;
  TAlignment FAlignment = taCenter;
  TButtonLayout FLayout = blGlyphLeft;
  TDisplayMode FDisplayMode = dmBoth;
  TXBtnState FState = xsNormal;
  TColor FBgColor;
  TColor FColor;
  TColor FFontColor;
  int FGroupIndex = 0;
  int FHelpContext = 0;
  int FMargin = -1;
  TModalResult FModalResult = mrNone;
  int FRepeatDelay = DefaultRepeatDelay;
  int FRepeatInterval = DefaultRepeatInterval;
  int FRounding = 0;
  int FSpacing = 4;
  int FMnemonicShortcut = 0;
  QKeySequence FShortcut;
  int FShortcutId = 0;
  int FThemeSubscription = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FDropdownAlways = false;
  bool FDropdownArrow = true;
  bool FDropdownCombo = false;
  bool FDropdownActive = false;
  bool FRepeating = false;
  bool FWordWrap = false;
  bool FInClick = false;
  bool FMouseInside = false;
  bool FTracking = false;
  bool FMenuClick = false;
  bool FCaptured = false;
  bool FDestroying = false;
  bool FPolished = false;
  // While the drop-down menu is open: a press on this button that closes
  // the menu is swallowed rather than pressing the button again.
  bool FRemoveClicks = false;

  void SetAlignmentNumber(int Value) { SetAlignment(static_cast<TAlignment>(Value)); }
  void SetLayoutNumber(int Value) { SetLayout(static_cast<TButtonLayout>(Value)); }
};

// The flat tool-bar button: nothing but its content until hovered, pressed
// or latched, then a face of rounded rings.
class TXToolBtn : public TXCustomBitBtn {
  Q_OBJECT
  Q_PROPERTY(int EdgeDistance READ EdgeDistance WRITE SetEdgeDistance)

public:
  explicit TXToolBtn(QWidget* Parent = nullptr);
  ~TXToolBtn() override;

  // The empty border around the painted frame.
  int EdgeDistance() const { return FEdgeDistance; }
  void SetEdgeDistance(int Value);

  // Paints the button onto Canvas as paintEvent does; tests draw into an image.
  void PaintTo(TCanvas& Canvas);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  int FEdgeDistance = 0;
};

} // namespace controls
