/*
 * Implements a button widget with hover tracking, latching groups, auto-repeat, a drop-down menu
 * and a link to a QAction, plus a descendant that paints it. A left press goes through MouseDown,
 * which starts tracking; a release inside the button area then calls Click, while menu presses and
 * repeating buttons click on the press itself. Click settles the latch and the pressed look, then
 * hands over to BaseClick or DropdownClick. The buttons share one hot-button pointer and one
 * polling timer, so making a button hot ends the hover of the previous one. Handlers may destroy
 * the button, which is why several methods test a QPointer before they go on.
 */
#include "controls/XButtons.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QShortcutEvent>
#include <QTimer>

#include "controls/ControlsAccessible.h"
#include "controls/GDIEx.h"
#include "platform/ThemeNotifier.h"

namespace controls {

using platform::clBtnFace;
using platform::clWindowText;

// ===========================================================================
// Hover tracking shared by all buttons
// ===========================================================================

namespace {

// The one button whose hover the timer watches, the timer itself (it exists
// while any button does) and the number of live buttons.
TXCustomBitBtn* GHotButton = nullptr;
QTimer* GHoverTimer = nullptr;
int GButtonCount = 0;

// The pixel format a picture file was stored in: a bitmap file says so in
// its header (Qt reads 24-bit files into 32-bit images), other files by the
// depth Qt reads them in.
platform::TPixelFormat StoredPixelFormat(const QByteArray& Data, const QImage& Image) {
  // The bit count of a bitmap file sits after the 14-byte file header and
  // the info header's size, width, height and planes.
  constexpr int BitCountOffset = 14 + 4 + 4 + 4 + 2;
  int bits = Image.depth();
  // The count is stored low byte first at offsets 28 and 29, so at least 30 bytes are needed:
  // bytes 24 and 0 give 24. Shorter data, or data without the BM mark, keeps the depth Qt reports.
  if (Data.size() >= BitCountOffset + 2 && Data.startsWith("BM"))
    bits = static_cast<unsigned char>(Data[BitCountOffset]) | static_cast<unsigned char>(Data[BitCountOffset + 1]) << 8;
  switch (bits) {
  case 1: return platform::pf1bit;
  case 4: return platform::pf4bit;
  case 8: return platform::pf8bit;
  case 16: return platform::pf16bit;
  case 24: return platform::pf24bit;
  // Qt also holds opaque pictures at 32 bits per pixel, so depth alone does not prove
  // transparency; without an alpha channel the picture counts as 24-bit.
  case 32: return Image.hasAlphaChannel() ? platform::pf32bit : platform::pf24bit;
  default: return platform::pf24bit;
  }
}

// Reads a picture file or resource into Target keeping its pixel format;
// false (Target untouched) when it cannot be read.
bool LoadBitmapFile(const QString& Path, TBitmap& Target, QList<QRgb>* Palette) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  QImage image;
  if (!image.loadFromData(data) || image.isNull()) return false;
  // Both failure exits lie above this point, which keeps Target untouched on a bad file. The
  // bitmap is emptied first so that the format changes while it has no pixels, and the new size is
  // set only after that.
  Target.SetWidth(0);
  Target.SetHeight(0);
  Target.SetPixelFormat(StoredPixelFormat(data, image));
  Target.SetWidth(image.width());
  Target.SetHeight(image.height());
  QImage& pixels = Target.Image();
  // The loaded picture is converted to whatever format the target's image took on, so the pixels
  // always match the format set above rather than the one Qt loaded.
  pixels = image.convertToFormat(pixels.format());
  // The colour table is empty for a picture that does not use indexed colours.
  if (Palette != nullptr) *Palette = image.colorTable();
  return true;
}

} // namespace

TXCustomBitBtn* TXCustomBitBtn::HotButton() { return GHotButton; }
QTimer* TXCustomBitBtn::HoverTimer() { return GHoverTimer; }
int TXCustomBitBtn::ButtonCount() { return GButtonCount; }

// ===========================================================================
// Actions
// ===========================================================================

TCustomAction::TCustomAction(QObject* Parent) : QAction(Parent) {}

// Emitting the inherited changed signal is what carries the new index to the buttons, because
// their links listen to that signal alone. An equal value is dropped so that no needless round of
// updates starts.
void TCustomAction::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  emit changed();
}

void TCustomAction::SetHelpContext(int Value) {
  if (Value == FHelpContext) return;
  FHelpContext = Value;
  emit changed();
}

namespace {
// A plain QAction has no image index and answers -1, the value ActionChange takes as "none set";
// for the help context the matching answer is 0.
int ActionImageIndex(const QAction* Action) {
  const auto* custom = qobject_cast<const TCustomAction*>(Action);
  return custom != nullptr ? custom->ImageIndex() : -1;
}
int ActionHelpContext(const QAction* Action) {
  const auto* custom = qobject_cast<const TCustomAction*>(Action);
  return custom != nullptr ? custom->HelpContext() : 0;
}
} // namespace

TBtnActionLink::TBtnActionLink(TXCustomBitBtn* Client) : FClient(Client) {}

TBtnActionLink::~TBtnActionLink() { QObject::disconnect(FChangedConnection); }

// The old connection is cut before the new one is made, so a link listens to one action at a time.
// The button is not touched here: only the snapshot is taken, and TXCustomBitBtn::SetAction copies
// the values afterwards.
void TBtnActionLink::SetAction(QAction* Value) {
  if (Value == FAction) return;
  QObject::disconnect(FChangedConnection);
  FAction = Value;
  if (Value != nullptr) {
    FChangedConnection = connect(Value, &QAction::changed, this, &TBtnActionLink::ActionChanged);
    Remember();
  }
}

// Takes the snapshot that ActionChanged compares with next time, both to see what changed in the
// action and whether the button still shows the old value. FAction must not be null.
void TBtnActionLink::Remember() {
  FChecked = FAction->isChecked();
  FEnabled = FAction->isEnabled();
  FVisible = FAction->isVisible();
  FText = FAction->text();
  FToolTip = FAction->toolTip();
  FHelpContext = ActionHelpContext(FAction);
  FImageIndex = ActionImageIndex(FAction);
}

// A property counts as linked while the button still has the value last remembered from the
// action. With 3 remembered and the button since set to 5 by hand, the image index is not linked,
// and a change of the action to 4 leaves the button at 5.
bool TBtnActionLink::IsCheckedLinked() const { return FAction != nullptr && FChecked == FClient->Down(); }
bool TBtnActionLink::IsHelpContextLinked() const {
  return FAction != nullptr && FHelpContext == FClient->HelpContext();
}
bool TBtnActionLink::IsImageIndexLinked() const { return FAction != nullptr && FImageIndex == FClient->ImageIndex(); }

void TBtnActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) FClient->SetDown(Value);
}
void TBtnActionLink::SetHelpContext(int Value) {
  if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}
void TBtnActionLink::SetImageIndex(int Value) {
  if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}

void TBtnActionLink::Execute() {
  if (FAction != nullptr) FAction->trigger();
}

// QAction::changed does not say what changed, so each value is compared with the snapshot. If
// "Save" was remembered and the action now says "Store", a button captioned "Save" follows, while
// one renamed to "Keep" stays as it is.
void TBtnActionLink::ActionChanged() {
  QAction* action = FAction;
  if (action == nullptr) return;
  // Each value follows the action only while the button still showed the
  // action's previous one.
  if (action->text() != FText && FClient->Caption() == FText) FClient->SetCaption(action->text());
  if (action->isEnabled() != FEnabled && FClient->isEnabled() == FEnabled) FClient->setEnabled(action->isEnabled());
  if (action->isVisible() != FVisible && FClient->isVisible() == FVisible) FClient->setVisible(action->isVisible());
  if (action->toolTip() != FToolTip && FClient->toolTip() == FToolTip) FClient->setToolTip(action->toolTip());
  if (action->isChecked() != FChecked) SetChecked(action->isChecked());
  if (ActionHelpContext(action) != FHelpContext) SetHelpContext(ActionHelpContext(action));
  if (ActionImageIndex(action) != FImageIndex) SetImageIndex(ActionImageIndex(action));
  // The snapshot is renewed last, since the comparisons above need the old values. FAction is
  // tested again because Remember dereferences it and the setters have run in between.
  if (FAction != nullptr) Remember();
}

// ===========================================================================
// TXCustomBitBtn
// ===========================================================================

TXCustomBitBtn::TXCustomBitBtn(QWidget* Parent)
    : QWidget(Parent),
      FGlyph(std::make_unique<TButtonGlyph>()),
      FBgColor(clBtnFace),
      FColor(clBtnFace),
      FFontColor(clWindowText) {
  InstallControlsAccessibility();
  // The button paints on its parent: no window of its own, every move seen
  // for the hover, and every pixel painted by the descendant.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  resize(23, 22);
  FGlyph->OnGlyphChange = [this](TObject*) { update(); };
  // The first button creates the shared timer, and it stays idle until TrackHover starts it. The
  // destructor deletes it when the count returns to 0.
  if (GButtonCount++ == 0) {
    GHoverTimer = new QTimer();
    GHoverTimer->setInterval(HoverPollInterval);
    QObject::connect(GHoverTimer, &QTimer::timeout, &TXCustomBitBtn::HoverTick);
  }
  // The subscription captures this button, so it must be removed in the destructor before the
  // glyph it works on is gone.
  FThemeSubscription = platform::ThemeChangeNotifier().Subscribe([this](platform::TThemeChangeKind Kind) {
    if (Kind == platform::tcPalette) ColorsChanged();
  });
}

TXCustomBitBtn::~TXCustomBitBtn() {
  // Set first, so that a click still being finished neither repaints nor looks at the hover of a
  // button that is going away.
  FDestroying = true;
  // Clears the shared pointer if it names this button; otherwise the next timer tick would call
  // into a destroyed object.
  StopHoverTracking();
  platform::ThemeChangeNotifier().Unsubscribe(FThemeSubscription);
  FActionLink.reset();
  FGlyph.reset();
  if (--GButtonCount == 0) {
    delete GHoverTimer;
    GHoverTimer = nullptr;
  }
}

QSize TXCustomBitBtn::sizeHint() const { return {23, 22}; }

// --- properties ------------------------------------------------------------

void TXCustomBitBtn::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  update();
}

void TXCustomBitBtn::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  // The setting belongs to the whole group, so it is copied to the siblings with the same group
  // index.
  ReleaseGroupSiblings();
}

void TXCustomBitBtn::SetBgColor(TColor Value) {
  if (Value == FBgColor) return;
  FBgColor = Value;
  update();
}

void TXCustomBitBtn::SetCaption(const QString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  FCaptionUtf8 = Value.toStdString();
  // Reads FCaption, so it has to come after the assignment above.
  UpdateMnemonic();
  update();
}

void TXCustomBitBtn::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  update();
}

void TXCustomBitBtn::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  update();
}

void TXCustomBitBtn::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // A button that is down when it joins a group raises the other down members, and its all-up
  // setting replaces theirs.
  ReleaseGroupSiblings();
}

void TXCustomBitBtn::SetDisplayMode(TDisplayMode Value) {
  if (Value == FDisplayMode) return;
  FDisplayMode = Value;
  update();
}

void TXCustomBitBtn::SetDown(bool Value) {
  // Without a group a button cannot latch: SetDown(true) with group index 0 becomes false, and on
  // a raised button nothing happens.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A down member of a group is raised only by another one going down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  FState = !isEnabled() ? xsDisabled : (Value ? xsLatched : xsNormal);
  update();
  // Must follow the assignment of FDown, because siblings are raised only if this button is
  // already marked down.
  if (Value) ReleaseGroupSiblings();
}

void TXCustomBitBtn::SetDropdownAlways(bool Value) {
  if (Value == FDropdownAlways) return;
  FDropdownAlways = Value;
  UpdateDropdownActive();
}

void TXCustomBitBtn::SetDropdownArrow(bool Value) {
  if (Value == FDropdownArrow) return;
  FDropdownArrow = Value;
  update();
}

void TXCustomBitBtn::SetDropdownCombo(bool Value) {
  if (Value == FDropdownCombo) return;
  FDropdownCombo = Value;
  // A form being set up already stores the widened size; the button has
  // not been polished until it is first shown.
  if (FPolished) resize(WidthForDropdownCombo(width(), Value), height());
  update();
}

QMenu* TXCustomBitBtn::DropdownMenu() const { return FDropdownMenu.data(); }

void TXCustomBitBtn::SetDropdownMenu(QMenu* Value) {
  // Without this, the destruction of a menu used earlier would clear the pointer to the menu that
  // replaced it.
  if (FDropdownMenu != nullptr) disconnect(FDropdownMenu, &QObject::destroyed, this, nullptr);
  FDropdownMenu = Value;
  // A menu that goes away leaves the button as if it had been set to none.
  // (Cleared here rather than read: the menu is no longer one while it goes.)
  if (Value != nullptr)
    connect(Value, &QObject::destroyed, this, [this] {
      FDropdownMenu = nullptr;
      UpdateDropdownActive();
    });
  UpdateDropdownActive();
}

void TXCustomBitBtn::UpdateDropdownActive() {
  const bool active = FDropdownAlways || FDropdownMenu != nullptr;
  if (active == FDropdownActive) return;
  FDropdownActive = active;
  // The active flag changes the picture only where an arrow is drawn, so a button without one is
  // not repainted.
  if (FDropdownArrow || FDropdownCombo) update();
}

void TXCustomBitBtn::SetGlyph(const TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  update();
}

void TXCustomBitBtn::SetGlyphMask(const TBitmap* Value) {
  FGlyph->SetGlyphMask(Value);
  update();
}

// The path is kept even when it cannot be loaded; glyph and stored palette are then both cleared,
// so no colours of an earlier picture remain.
void TXCustomBitBtn::SetGlyphSource(const QString& Path) {
  FGlyphSource = Path;
  TBitmap bitmap;
  QList<QRgb> palette;
  if (Path.isEmpty() || !LoadBitmapFile(Path, bitmap, &palette)) {
    FGlyphPalette.clear();
    SetGlyph(nullptr);
    return;
  }
  FGlyphPalette = palette;
  SetGlyph(&bitmap);
}

void TXCustomBitBtn::SetGlyphMaskSource(const QString& Path) {
  FGlyphMaskSource = Path;
  TBitmap bitmap;
  if (Path.isEmpty() || !LoadBitmapFile(Path, bitmap, nullptr)) {
    SetGlyphMask(nullptr);
    return;
  }
  SetGlyphMask(&bitmap);
}

void TXCustomBitBtn::SetNumGlyphs(int Value) {
  // Values outside 1..MaxNumGlyphs are moved to the nearer end before the comparison, so 0 on a
  // button that already has one glyph changes nothing.
  if (Value < 1) Value = 1;
  if (Value > MaxNumGlyphs) Value = MaxNumGlyphs;
  if (Value == FGlyph->NumGlyphs()) return;
  FGlyph->SetNumGlyphs(Value);
  update();
}

void TXCustomBitBtn::SetImages(TCustomImageList* Value) { FGlyph->SetImages(Value); }
void TXCustomBitBtn::SetImageIndex(int Value) { FGlyph->SetImageIndex(Value); }

void TXCustomBitBtn::SetHelpContext(int Value) { FHelpContext = Value; }

void TXCustomBitBtn::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  update();
}

void TXCustomBitBtn::SetMargin(int Value) {
  // Below -1 means nothing; -1 itself is automatic.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  update();
}

void TXCustomBitBtn::SetRounding(int Value) {
  if (Value == FRounding) return;
  FRounding = Value;
  update();
}

void TXCustomBitBtn::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  update();
}

void TXCustomBitBtn::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  update();
}

// --- actions ---------------------------------------------------------------

QAction* TXCustomBitBtn::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TXCustomBitBtn::SetAction(QAction* Value) {
  if (Value == nullptr) {
    // Dropping the link ends the updates but leaves caption, state and picture as the action last
    // set them.
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TBtnActionLink>(this);
  // The link takes its snapshot before the values are copied. After the copy both sides agree, so
  // later changes of the action are followed. Setting the same action again skips the snapshot but
  // still copies every value anew.
  FActionLink->SetAction(Value);
  ActionChange(Value, false);
}

// With CheckDefaults, a value is taken over only while the button's own is still the default: a
// caption "Go" stays, an empty one is filled. Without it, everything is overwritten.
void TXCustomBitBtn::ActionChange(QAction* Sender, bool CheckDefaults) {
  // What every control takes from its action.
  if (!CheckDefaults || FCaption.isEmpty()) SetCaption(Sender->text());
  if (!CheckDefaults || isEnabled()) setEnabled(Sender->isEnabled());
  if (!CheckDefaults || toolTip().isEmpty()) setToolTip(Sender->toolTip());
  if (!CheckDefaults || !isHidden()) setVisible(Sender->isVisible());
  if (!CheckDefaults || !FDown) SetDown(Sender->isChecked());
  // A plain QAction carries neither a help context nor an image index, so the button keeps its own
  // for both.
  if (qobject_cast<TCustomAction*>(Sender) == nullptr) return;
  if (!CheckDefaults || FHelpContext == 0) SetHelpContext(ActionHelpContext(Sender));
  if (!CheckDefaults || ImageIndex() == -1) SetImageIndex(ActionImageIndex(Sender));
}

void TXCustomBitBtn::AssignTo(QAction* Action) const {
  Action->setText(FCaption);
  Action->setEnabled(isEnabled());
  Action->setVisible(!isHidden());
  Action->setToolTip(toolTip());
  // QAction ignores setChecked(true) while it is not checkable, so a down button has to make the
  // action checkable first.
  if (FDown) Action->setCheckable(true);
  Action->setChecked(FDown);
}

// --- groups ----------------------------------------------------------------

void TXCustomBitBtn::ReleaseGroupSiblings() {
  QWidget* parent = parentWidget();
  // Index 0 stands for "no group", and a group reaches only as far as the direct children of one
  // parent.
  if (FGroupIndex == 0 || parent == nullptr) return;
  for (QObject* child : parent->children()) {
    auto* sibling = qobject_cast<TXCustomBitBtn*>(child);
    if (sibling == nullptr || sibling == this || sibling->FGroupIndex != FGroupIndex) continue;
    // The fields are written directly because SetDown would refuse to raise a member of a group
    // that does not allow all up, and would start another round through the siblings.
    if (FDown && sibling->FDown) {
      sibling->FDown = false;
      sibling->FState = xsNormal;
      sibling->update();
    }
    sibling->FAllowAllUp = FAllowAllUp;
  }
}

// --- hover -----------------------------------------------------------------

QWidget* TXCustomBitBtn::ControlAtCursor() const { return QApplication::widgetAt(QCursor::pos()); }

void TXCustomBitBtn::BeginHover() {
  if (!isEnabled() || FMouseInside) return;
  // Every hot button is the one the timer watches: a button made hot again
  // after its click (which let the timer go) would otherwise stay hot once
  // the pointer left it, beside the next one hovered.
  TrackHover();
  FMouseInside = true;
  // Only a resting button turns hot; a pressed or latched one keeps its look while the pointer is
  // over it.
  if (FState == xsNormal) FState = xsHot;
  update();
  if (OnMouseEnter) OnMouseEnter(this);
}

void TXCustomBitBtn::EndHover() {
  // While a press is tracked the hover is held, so callers that want to end it must clear
  // FTracking first.
  if (!isEnabled() || !FMouseInside || FTracking) return;
  FMouseInside = false;
  StopHoverTracking();
  // During a click the pressed look is left alone, and the end of Click resets it.
  if (FState == xsHot || (FState == xsPressed && !FInClick)) FState = RestingState(FDown, FGroupIndex);
  update();
  if (OnMouseExit) OnMouseExit(this);
}

void TXCustomBitBtn::TrackHover() {
  if (GHotButton != this) {
    TXCustomBitBtn* previous = GHotButton;
    // The pointer moves on before the previous button's hover ends. That button's
    // StopHoverTracking then finds itself no longer hot and returns, which leaves the timer
    // running for this one.
    GHotButton = this;
    if (previous != nullptr) previous->EndHover();
  }
  if (GHoverTimer != nullptr && !GHoverTimer->isActive()) GHoverTimer->start();
}

void TXCustomBitBtn::HoverTick() {
  if (GHotButton != nullptr) GHotButton->HoverCheck();
}

void TXCustomBitBtn::StopHoverTracking() {
  if (GHotButton != this) return;
  if (GHoverTimer != nullptr) GHoverTimer->stop();
  GHotButton = nullptr;
}

void TXCustomBitBtn::HoverCheck() {
  // Asking for the widget under the pointer on each tick ends the hover even when no mouse event
  // reaches the button after the pointer has left.
  if (ControlAtCursor() != this) EndHover();
}

void TXCustomBitBtn::RecheckHover() {
  if (!isEnabled()) return;
  // Set the flag against the pointer so that exactly one of the two calls
  // below takes effect.
  const bool over = ControlAtCursor() == this;
  FMouseInside = !over;
  if (over)
    BeginHover();
  else
    EndHover();
}

// --- mouse -----------------------------------------------------------------

void TXCustomBitBtn::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton) FCaptured = true;
  MouseDown(Event->button(), Event->modifiers(), p.x(), p.y());
}

void TXCustomBitBtn::mouseDoubleClickEvent(QMouseEvent* Event) {
  // A double click is a further press; only a latched button reports it.
  QPointer<TXCustomBitBtn> self(this);
  mousePressEvent(Event);
  if (self != nullptr && Event->button() == Qt::LeftButton && FDown && OnDblClick) OnDblClick(this);
}

void TXCustomBitBtn::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!isEnabled() || Button != Qt::LeftButton) {
    if (isEnabled()) BeginHover();
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  QPointer<TXCustomBitBtn> self(this);
  BeginHover();
  // Settled once from where the press landed. Click and DropdownClick rely on this flag to tell
  // the menu part from the rest of the button.
  FMenuClick = IsMenuPress(X, width(), FDropdownActive, FDropdownCombo);
  // Clears the menu flag on every way out of this method, exceptions included, provided the button
  // still exists.
  struct TMenuClickReset {
    QPointer<TXCustomBitBtn>& Button;
    ~TMenuClickReset() {
      if (Button != nullptr) Button->FMenuClick = false;
    }
  } reset{self};
  if (!FDown) {
    FState = xsPressed;
    update();
  } else if (FAllowAllUp) {
    update();
  }
  // A menu press is left untracked, so the release that belongs to it does not click a second
  // time.
  if (!FMenuClick) FTracking = true;
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (self == nullptr) return;
  if (FMenuClick) {
    Click();
  } else if (FRepeating) {
    // A repeating button clicks at once on the press, again after FRepeatDelay, and from then on
    // every FRepeatInterval, which RepeatTick puts in place.
    Click();
    if (self == nullptr) return;
    if (FRepeatTimer == nullptr) {
      FRepeatTimer = new QTimer(this);
      connect(FRepeatTimer, &QTimer::timeout, this, &TXCustomBitBtn::RepeatTick);
    }
    FRepeatTimer->setInterval(FRepeatDelay);
    FRepeatTimer->start();
  }
}

void TXCustomBitBtn::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  QPointer<TXCustomBitBtn> self(this);
  if (OnMouseMove) OnMouseMove(this, Event->modifiers(), p.x(), p.y());
  if (self == nullptr) return;
  if (GHotButton != this && ControlAtCursor() == this) {
    // Called on its own because BeginHover returns early when the pointer already counts as
    // inside; the timer must watch the button in that case too.
    TrackHover();
    BeginHover();
  }
  if (FTracking) {
    const bool inside = InButtonArea(p.x(), p.y(), width(), height(), FDropdownCombo, FDropdownActive);
    // Back inside, a stopped repeat resumes; a running one keeps its pace.
    if (inside && FRepeatTimer != nullptr && !FRepeatTimer->isActive()) FRepeatTimer->start();
    const TXBtnState state = TrackingState(FDown, inside);
    if (state != FState) {
      FState = state;
      update();
    }
  }
}

void TXCustomBitBtn::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  const Qt::MouseButton button = Event->button();
  QPointer<TXCustomBitBtn> self(this);
  // The repeat ends before OnMouseUp runs, and does so for the release of any button.
  FreeRepeatTimer();
  if (button == Qt::LeftButton) FCaptured = false;
  if (button == Qt::RightButton && isEnabled()) {
    // Releasing the right button abandons a tracked left press: the later left release finds
    // FTracking false and does not click.
    FTracking = false;
    EndHover();
  }
  if (OnMouseUp) OnMouseUp(this, button, Event->modifiers(), p.x(), p.y());
  if (self == nullptr) return;
  if (button == Qt::LeftButton && FTracking) {
    // Cleared before the branch, since EndHover does nothing while a press is tracked. A repeating
    // button has already clicked on the press, so its release only ends the hover.
    FTracking = false;
    if (InButtonArea(p.x(), p.y(), width(), height(), FDropdownCombo, FDropdownActive) && !FRepeating)
      Click();
    else
      EndHover();
  }
}

void TXCustomBitBtn::FreeRepeatTimer() {
  if (FRepeatTimer == nullptr) return;
  FRepeatTimer->stop();
  // A click handler called from this timer's own timeout can lead here, for example by hiding the
  // button, so the timer is deleted later. The pointer is cleared at once so that the next press
  // makes a new one.
  FRepeatTimer->deleteLater();
  FRepeatTimer = nullptr;
}

void TXCustomBitBtn::RepeatTick() {
  if (FRepeatTimer == nullptr) return;
  // Replaces the longer or shorter first delay with the steady pace. When the pointer is outside,
  // the timer is only stopped, not freed, so mouseMoveEvent can resume it at this pace.
  FRepeatTimer->setInterval(FRepeatInterval);
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (FRepeating && FTracking && FCaptured &&
      InButtonArea(p.x(), p.y(), width(), height(), FDropdownCombo, FDropdownActive))
    Click();
  else
    FRepeatTimer->stop();
}

void TXCustomBitBtn::CancelMode() {
  FreeRepeatTimer();
  FCaptured = false;
  if (FTracking) {
    // Has to precede EndHover, which would otherwise return without ending anything. No click
    // results from a cancelled press.
    FTracking = false;
    EndHover();
  }
}

// --- click -----------------------------------------------------------------

void TXCustomBitBtn::BaseClick() {
  // OnClick takes the place of the action: the action is triggered only when no handler is set.
  // The clicked signal follows in both cases, unless the button was destroyed.
  QPointer<TXCustomBitBtn> self(this);
  if (OnClick)
    OnClick(this);
  else if (FActionLink && FActionLink->Action() != nullptr)
    FActionLink->Execute();
  if (self != nullptr) emit clicked();
}

void TXCustomBitBtn::Click() {
  // Repeated clicks skip latching, hover changes and the dialog result, and the button stays
  // pressed between them.
  if (FRepeating && !FMenuClick) {
    BaseClick();
    return;
  }
  QPointer<TXCustomBitBtn> self(this);
  FInClick = true;
  // Runs after success and after an exception alike. It returns a pressed button to normal first,
  // so that RecheckHover can make it hot again if the pointer is still over it.
  auto finish = [&] {
    if (self == nullptr) return;
    FInClick = false;
    if (FState == xsPressed) FState = xsNormal;
    if (!FDestroying) {
      update();
      RecheckHover();
    }
  };
  try {
    // Each click toggles the latch, but SetDown refuses to raise a down member unless its group
    // allows all up, so clicking that member again leaves it down.
    if (FGroupIndex != 0 && !FMenuClick) SetDown(!FDown);
    if (FState == xsNormal || FState == xsHot) {
      FState = xsPressed;
      update();
    }
    // Comes while FInClick is set, so the pressed look survives until the handlers have finished.
    EndHover();
    // Three cases lead to BaseClick or the menu: without an active drop-down it is a plain click;
    // a combined button clicks plainly except on its arrow; a plain drop-down button goes to
    // DropdownClick wherever it was pressed.
    if (!FDropdownActive || (FDropdownCombo && !FMenuClick)) {
      if (auto* dialog = qobject_cast<QDialog*>(window()); dialog != nullptr && FModalResult != mrNone)
        dialog->done(FModalResult);
      BaseClick();
    } else {
      DropdownClick();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TXCustomBitBtn::DropdownClick() {
  QPointer<TXCustomBitBtn> self(this);
  // A plain drop-down button clicks before its menu; the combined one's
  // arrow only opens the menu.
  if (!FDropdownCombo) {
    BaseClick();
    if (self == nullptr) return;
  }
  // The press is given up before the menu opens, because the menu needs the mouse for itself.
  FCaptured = false;
  if (QWidget::mouseGrabber() == this) releaseMouse();
  bool showMenu = FDropdownMenu != nullptr;
  bool removeClicks = true;
  if (OnDropdown) OnDropdown(this, showMenu, removeClicks);
  if (self == nullptr) return;
  // Read after OnDropdown, so a menu that the handler has put in place is the one that opens.
  // Without a menu, or with showMenu false, the click ends here.
  QPointer<QMenu> menu = FDropdownMenu;
  if (menu == nullptr || !showMenu) return;
  // The menu opens with its left edge below the button's, whatever its own
  // direction; both are given back afterwards.
  const Qt::LayoutDirection direction = menu->layoutDirection();
  const bool noReplay = menu->testAttribute(Qt::WA_NoMouseReplay);
  menu->setLayoutDirection(Qt::LeftToRight);
  FRemoveClicks = removeClicks;
  menu->installEventFilter(this);
  auto restore = [&] {
    // The menu may have been destroyed while it was open, and then there is nothing to give back.
    if (menu == nullptr) return;
    menu->removeEventFilter(this);
    menu->setLayoutDirection(direction);
    menu->setAttribute(Qt::WA_NoMouseReplay, noReplay);
  };
  try {
    // Returns only when the menu has closed, so the rest of Click, with its reset of the pressed
    // look, waits until then.
    menu->exec(mapToGlobal(QPoint(0, height())));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TXCustomBitBtn::eventFilter(QObject* Watched, QEvent* Event) {
  // A press outside the open menu closes it, and Qt hands that press on to
  // the widget under the pointer. A press on this same button would press
  // it again: that one is swallowed, every other one goes on in order.
  auto* menu = qobject_cast<QMenu*>(Watched);
  if (menu != nullptr && menu == FDropdownMenu &&
      (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick)) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint global = mouse->globalPosition().toPoint();
    // The menu can cover part of the button, so a press inside the menu's own rectangle is not
    // taken for one on the button.
    const bool overButton = rect().contains(mapFromGlobal(global)) && !menu->geometry().contains(global);
    // Set anew for each press. With FRemoveClicks true, a press on this button is not replayed,
    // while one on a neighbouring control resets the attribute and reaches that control.
    menu->setAttribute(Qt::WA_NoMouseReplay, FRemoveClicks && overButton);
  }
  return QWidget::eventFilter(Watched, Event);
}

// --- platform hooks --------------------------------------------------------

void TXCustomBitBtn::SetShortcut(const QKeySequence& Value) {
  if (Value == FShortcut) return;
  // The old key is released before the new one is grabbed; otherwise it would go on triggering the
  // button. An id of 0 means that none is held.
  if (FShortcutId != 0) releaseShortcut(FShortcutId);
  FShortcutId = 0;
  FShortcut = Value;
  if (!Value.isEmpty()) FShortcutId = grabShortcut(Value, Qt::WindowShortcut);
}

bool TXCustomBitBtn::MnemonicAccepted() const {
  const QWidget* parent = parentWidget();
  const bool parentCanFocus = parent == nullptr || (parent->isEnabled() && parent->isVisible());
  // A button showing only its glyph displays no caption, so the mnemonic in the caption is not
  // accepted.
  return parentCanFocus && isEnabled() && isVisible() && FDisplayMode != dmGlyphOnly;
}

void TXCustomBitBtn::UpdateMnemonic() {
  if (FMnemonicShortcut != 0) releaseShortcut(FMnemonicShortcut);
  FMnemonicShortcut = 0;
  // A caption such as "&Open" yields Alt+O; one without a marked letter yields an empty sequence,
  // and nothing is grabbed.
  const QKeySequence key = QKeySequence::mnemonic(FCaption);
  if (!key.isEmpty()) FMnemonicShortcut = grabShortcut(key);
}

bool TXCustomBitBtn::event(QEvent* Event) {
  switch (Event->type()) {
  case QEvent::Shortcut: {
    const int id = static_cast<QShortcutEvent*>(Event)->shortcutId();
    if (id == FMnemonicShortcut) {
      if (!MnemonicAccepted()) return false;
      Click();
      return true;
    }
    if (id == FShortcutId) {
      if (!isEnabled() || !isVisible()) return false;
      Click();
      return true;
    }
    break;
  }
  case QEvent::Polish:
    // Polishing comes before the first show and may happen again, so the flag lets Loaded run
    // once. From then on SetDropdownCombo also adjusts the width.
    if (!FPolished) {
      FPolished = true;
      Loaded();
    }
    break;
  case QEvent::FontChange: update(); break;
  case QEvent::WindowDeactivate:
    // Another window took over (a dialog opened from a click handler, a
    // menu elsewhere): a held press ends as when the system cancels it.
    if (FTracking) CancelMode();
    break;
  default: break;
  }
  return QWidget::event(Event);
}

void TXCustomBitBtn::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::EnabledChange) EnabledChanged();
}

void TXCustomBitBtn::hideEvent(QHideEvent* Event) {
  // A hidden button can no longer be held: as when the window system takes
  // the mouse away.
  CancelMode();
  EndHover();
  // EndHover returns early on a disabled button or one without the pointer inside, so the timer's
  // watch is dropped here in any case.
  StopHoverTracking();
  QWidget::hideEvent(Event);
}

void TXCustomBitBtn::EnabledChanged() {
  if (!isEnabled()) {
    FState = xsDisabled;
    // The flags are cleared directly because EndHover ignores a disabled button; OnMouseExit
    // therefore does not run. With FTracking already false, CancelMode only ends the repeat and
    // the capture.
    FMouseInside = false;
    FTracking = false;
    StopHoverTracking();
    CancelMode();
  } else if (FState == xsDisabled) {
    // FDown was kept while the button was disabled, so a latched group member comes back latched.
    FState = RestingState(FDown, FGroupIndex);
  }
  update();
}

void TXCustomBitBtn::ColorsChanged() {
  // Disabled pictures are made of system colours: build them anew.
  FGlyph->ReleaseStateImages();
  FGlyph->PrepareStateImage(FState);
  update();
}

// Builds the picture for the state in which the button will first be shown.
void TXCustomBitBtn::Loaded() { FGlyph->PrepareStateImage(isEnabled() ? xsNormal : xsDisabled); }

// ===========================================================================
// TXToolBtn
// ===========================================================================

TXToolBtn::TXToolBtn(QWidget* Parent) : TXCustomBitBtn(Parent) {
  // Where no ring is drawn the parent's background shows.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TXToolBtn::~TXToolBtn() = default;

void TXToolBtn::SetEdgeDistance(int Value) {
  if (Value == FEdgeDistance) return;
  FEdgeDistance = Value;
  update();
}

void TXToolBtn::paintEvent(QPaintEvent*) {
  TCanvas canvas(static_cast<QPaintDevice*>(this));
  PaintTo(canvas);
  canvas.Release();
}

void TXToolBtn::PaintTo(TCanvas& Canvas) {
  const TXBtnState state = State();
  // The plan fixes all rectangles and colours beforehand; the steps below draw them from the
  // outside in, so the content lies over the face and the face over the rings.
  const TToolBtnPaintPlan plan =
      PlanToolBtnPaint(width(), height(), FEdgeDistance, state, isEnabled(), Rounding(), Color(), BgColor());
  for (const TRingStep& ring : plan.Rings) {
    TRect r = ring.Rect;
    DrawRoundedFrame(Canvas, r, ring.TopColor, ring.BottomColor, ring.Rounding);
  }
  // Without a face the area is left unfilled and the parent's background stays visible.
  if (plan.HasFace) {
    Canvas.Brush().SetColor(plan.FaceColor);
    Canvas.FillRect(plan.FaceRect);
  }
  Canvas.Font().AssignQFont(font());
  Canvas.Font().SetColor(FontColor());
  // The arrow belongs to the content only on a plain drop-down button. On a combined one it is
  // drawn separately below: at 36 by 22 pixels, its position is 23, 10.
  const bool showArrow = DropdownArrow() && !DropdownCombo() && DropdownActive();
  ButtonGlyph().PaintContent(Canvas, plan.ContentRect, plan.Offset, DisplayMode() != dmTextOnly,
                             DisplayMode() != dmGlyphOnly, CaptionText(), WordWrap(), Alignment(), Layout(), Margin(),
                             Spacing(), showArrow, state, plan.LightColor, plan.DarkColor);
  // The combined button's arrow sits in its own zone at the right edge.
  if (DropdownCombo() && DropdownActive()) ButtonGlyph().DrawDropArrow(Canvas, width() - 13, height() / 2 - 1, state);
}

} // namespace controls
