/*
 * Adapts the live state of three kinds of control to the interfaces Qt's accessibility layer
 * queries. InstallControlsAccessibility registers ControlsAccessibleFactory with Qt, which calls
 * it with a class name and an object when that object has no interface yet; the factory then picks
 * the adapter. The adapters cache no captions, values or states: they read the widget at each
 * query and pass actions back to its own methods. Only the tab strip keeps something, the ids of
 * the interfaces it has registered for its tabs, and it deletes them when it is destroyed itself.
 */
#include "controls/ControlsAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <limits>
#include <vector>

#include "controls/DragSpins.h"
#include "controls/NumberEdit.h"
#include "controls/XButtons.h"
#include "controls/XTabs.h"

namespace controls {

// Scans once and looks one character ahead at each "&", so pairs are taken from the left: "Save &&
// E&xit" gives "Save & Exit", and "A&&&B" gives "A&B". A single "&" at the very end has no partner
// and is dropped.
QString StripMnemonic(const QString& Caption) {
  QString result;
  result.reserve(Caption.size());
  for (qsizetype i = 0; i < Caption.size(); ++i) {
    if (Caption[i] != QLatin1Char('&')) {
      result += Caption[i];
    } else if (i + 1 < Caption.size() && Caption[i + 1] == QLatin1Char('&')) {
      result += QLatin1Char('&');
      // Steps over the second "&" of the pair; otherwise the loop would meet it again and could
      // pair it with a third.
      ++i;
    }
  }
  return result;
}

namespace {

// Right and Bottom lie just outside the rectangle, so the plain differences are its size: Left 10
// and Right 50 give a width of 40. Only the corner is mapped to the screen; the size carries over
// unchanged.
QRect GlobalRect(const QWidget* Widget, const TRect& R) {
  return QRect(Widget->mapToGlobal(QPoint(R.Left, R.Top)), QSize(R.Right - R.Left, R.Bottom - R.Top));
}

// ---------------------------------------------------------------------------
// The tab strip and its tabs
// ---------------------------------------------------------------------------

// One tab: it has no object of its own, so its list keeps it registered and
// lets it go with itself.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  TTabAccessible(TXTabControl* Control, int Index) : FControl(Control), FIndex(Index) {}

  // The index is checked against the live count because tabs can be removed after this interface
  // was made. With three tabs left, the interface for index 3 is invalid, and it becomes valid
  // again if a fourth tab is added. FControl is tested first, as it turns null once the control is
  // destroyed.
  bool isValid() const override { return FControl != nullptr && FIndex < FControl->Tabs().Count(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // Qt returns the interface already registered for the control, or creates one through the
  // factory, so the strip itself need not be stored here.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FControl); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text T) const override {
    if (!isValid() || T != QAccessible::Name) return {};
    return StripMnemonic(FControl->Tabs().Items(FIndex).Caption());
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return isValid() ? GlobalRect(FControl, FControl->TabRect(FIndex)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      // Returns before the tab is read: with the control gone or the index past the end, the calls
      // below would have nothing to work on.
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.selected = FIndex == FControl->TabIndex();
    // A tab counts as disabled when either it or the whole control is, since an enabled tab in a
    // disabled control cannot be used.
    s.disabled = !FControl->Tabs().Items(FIndex).Enabled() || !FControl->isEnabled();
    s.invisible = !FControl->isVisible();
    return s;
  }
  // The pointer travels as void*, so the cast to the action base must happen here: with two base
  // classes that part lies at a different address from the object's start. Without this override
  // Qt would find no actions on a tab.
  void* interface_cast(QAccessible::InterfaceType T) override {
    return T == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& Name) override {
    if (Name == pressAction() && isValid()) FControl->PickTab(FIndex);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<TXTabControl> FControl;
  int FIndex;
};

// Replaces the default child list, which would hold child widgets, with one entry per tab.
// FTabs[i] holds the id of the interface for tab i; the list grows on demand and does not shrink
// when tabs are removed, so a place keeps its interface and isValid tells whether a tab stands
// there now.
class TTabStripAccessible : public QAccessibleWidget {
public:
  explicit TTabStripAccessible(TXTabControl* Control) : QAccessibleWidget(Control, QAccessible::PageTabList) {}
  ~TTabStripAccessible() override {
    // Qt's registry owns the registered interfaces, but tabs have no QObject whose destruction
    // would remove them, so they must be deleted here.
    for (QAccessible::Id id : FTabs) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return Control()->Tabs().Count(); }
  // Fills the list up to the index asked for, so that position and tab index stay equal: if tab 3
  // is requested first, interfaces for 0, 1, 2 and 3 are made in that order. It is const to Qt,
  // hence the mutable list.
  QAccessibleInterface* child(int Index) const override {
    if (Index < 0 || Index >= childCount()) return nullptr;
    // One interface per place, made when first asked for.
    while (static_cast<int>(FTabs.size()) <= Index)
      FTabs.push_back(
          QAccessible::registerAccessibleInterface(new TTabAccessible(Control(), static_cast<int>(FTabs.size()))));
    return QAccessible::accessibleInterface(FTabs[static_cast<std::size_t>(Index)]);
  }
  // Comparing pointers is enough because child returns the same registered interface for a place
  // each time. The search may itself create interfaces for places not asked for before.
  int indexOfChild(const QAccessibleInterface* Child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i) == Child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int X, int Y) const override {
    const QPoint p = Control()->mapFromGlobal(QPoint(X, Y));
    // A hit-test result outside the tab range needs no check here, as child answers it with null.
    return child(Control()->HitTestTab(p.x(), p.y()));
  }

private:
  TXTabControl* Control() const { return static_cast<TXTabControl*>(widget()); }
  mutable std::vector<QAccessible::Id> FTabs;
};

// ---------------------------------------------------------------------------
// The glyph button
// ---------------------------------------------------------------------------

class TGlyphButtonAccessible : public QAccessibleWidget {
public:
  explicit TGlyphButtonAccessible(TXCustomBitBtn* Button) : QAccessibleWidget(Button, QAccessible::Button) {}

  // A name or description set explicitly on the widget wins; the caption and the tool tip are only
  // fallbacks. An explicit name is passed on as it is, without mnemonic stripping.
  QString text(QAccessible::Text T) const override {
    switch (T) {
    case QAccessible::Name:
      if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
      return StripMnemonic(Button()->Caption());
    case QAccessible::Description:
      if (!widget()->accessibleDescription().isEmpty()) return widget()->accessibleDescription();
      return widget()->toolTip();
    case QAccessible::Accelerator: return Button()->Shortcut().toString(QKeySequence::NativeText);
    default: return QAccessibleWidget::text(T);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Only a button with a nonzero GroupIndex is reported as checkable; for the others Down is
    // left out, so they read as plain push buttons.
    if (Button()->GroupIndex() != 0) {
      s.checkable = true;
      s.checked = Button()->Down();
    }
    s.pressed = Button()->State() == xsPressed;
    s.hotTracked = Button()->State() == xsHot;
    s.hasPopup = Button()->DropdownActive();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& Name) override {
    // Click is called directly rather than through a mouse event, so the enabled state has to be
    // tested here.
    if (Name == pressAction() && widget()->isEnabled()) Button()->Click();
  }
  QStringList keyBindingsForAction(const QString& Name) const override {
    if (Name != pressAction() || Button()->Shortcut().isEmpty()) return {};
    return {Button()->Shortcut().toString(QKeySequence::NativeText)};
  }

private:
  TXCustomBitBtn* Button() const { return static_cast<TXCustomBitBtn*>(widget()); }
};

// ---------------------------------------------------------------------------
// The number edit
// ---------------------------------------------------------------------------

// A spin box: its name from the label whose buddy it is (Qt's own lookup),
// its value and limits, its text, and steps for the drag spin edit. The
// spin button inside it is a mouse-only part and stays out of the tree.
class TNumberEditAccessible : public QAccessibleWidget,
                              public QAccessibleValueInterface,
                              public QAccessibleTextInterface {
public:
  explicit TNumberEditAccessible(TNumberEdit* Edit) : QAccessibleWidget(Edit, QAccessible::SpinBox) {}

  // These four overrides must agree: if one still reported the inner spin button, a client could
  // reach a child that the others deny.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text T) const override {
    // Gives the text exactly as typed, even when it is not yet a number; currentValue gives the
    // parsed number. The name and the other texts come from the base class.
    if (T == QAccessible::Value) return Edit()->text();
    return QAccessibleWidget::text(T);
  }
  void setText(QAccessible::Text T, const QString& Text) override {
    if (T == QAccessible::Value) Edit()->setText(Text);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !Edit()->isReadOnly();
    s.readOnly = Edit()->isReadOnly();
    return s;
  }
  // Each interface is a separate base at its own address, so each needs its own cast before the
  // pointer becomes void*. Anything else, the action interface included, is left to the base
  // class.
  void* interface_cast(QAccessible::InterfaceType T) override {
    if (T == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (T == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(T);
  }

  // Value. Reading it must not beep or report an error while the text is
  // half typed: the text is read as Value reads it, and where it cannot be
  // read the value last shown stands.
  QVariant currentValue() const override {
    try {
      // Handed over as a double, which holds whole numbers exactly only up to 2^53; larger ones
      // may be rounded.
      return static_cast<double>(Edit()->ParseText());
    } catch (...) {
      return static_cast<double>(Edit()->LastValue());
    }
  }
  void setCurrentValue(const QVariant& Value) override {
    try {
      Edit()->SetValue(Value.toDouble());
    } catch (...) {
      // A value the box cannot show leaves it as it was, as typing one would.
    }
  }
  // Both limits 0 mean none: the box then takes any whole 64-bit number.
  QVariant minimumValue() const override {
    return Limited() ? static_cast<double>(Edit()->MinValue())
                     : static_cast<double>(std::numeric_limits<std::int64_t>::min());
  }
  QVariant maximumValue() const override {
    // The largest 64-bit integer, 2^63 - 1, does not fit a double exactly, so an unlimited box
    // reports 2^63.
    return Limited() ? static_cast<double>(Edit()->MaxValue())
                     : static_cast<double>(std::numeric_limits<std::int64_t>::max());
  }
  // A plain number edit has no Increment, so it reports a step of 1.
  QVariant minimumStepSize() const override {
    const auto* spin = qobject_cast<const TDragSpinEdit*>(Edit());
    return spin != nullptr ? static_cast<double>(spin->Increment()) : 1.0;
  }

  // Stepping is offered only where StepUp and StepDown exist, that is on a TDragSpinEdit; doAction
  // makes the same distinction, so the two must be changed together.
  QStringList actionNames() const override {
    if (qobject_cast<const TDragSpinEdit*>(Edit()) == nullptr) return QAccessibleWidget::actionNames();
    return {increaseAction(), decreaseAction(), setFocusAction()};
  }
  void doAction(const QString& Name) override {
    auto* spin = qobject_cast<TDragSpinEdit*>(Edit());
    if (spin != nullptr && Name == increaseAction())
      spin->StepUp();
    else if (spin != nullptr && Name == decreaseAction())
      spin->StepDown();
    else
      QAccessibleWidget::doAction(Name);
  }

  // Text, as the line edit holds it.
  void selection(int Index, int* Start, int* End) const override {
    *Start = *End = 0;
    // A line edit has at most one selection, so only index 0 can name it; otherwise both ends stay
    // 0. End is exclusive: "23" selected in "1234" gives Start 1 and End 3.
    if (Index != 0 || !Edit()->hasSelectedText()) return;
    *Start = Edit()->selectionStart();
    *End = *Start + Edit()->selectionLength();
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  // Replaces the current selection, since the line edit cannot hold a second one. The exclusive
  // End becomes a length: 1 and 3 select two characters from position 1.
  void addSelection(int Start, int End) override { Edit()->setSelection(Start, End - Start); }
  void removeSelection(int) override { Edit()->deselect(); }
  void setSelection(int, int Start, int End) override { Edit()->setSelection(Start, End - Start); }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int Position) override { Edit()->setCursorPosition(Position); }
  QString text(int Start, int End) const override { return Edit()->text().mid(Start, End - Start); }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  QRect characterRect(int Offset) const override {
    const QString text = Edit()->text();
    // The position after the last character is a valid cursor position but has no character, so it
    // gets an empty rectangle too.
    if (Offset < 0 || Offset >= text.size()) return {};
    const QFontMetrics metrics = Edit()->fontMetrics();
    const QRect area = Edit()->contentsRect();
    const int x = area.left() + metrics.horizontalAdvance(text.left(Offset));
    const QRect local(x, area.top() + (area.height() - metrics.height()) / 2, metrics.horizontalAdvance(text[Offset]),
                      metrics.height());
    return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& Point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(Point));
  }
  // QLineEdit scrolls to keep its cursor in view, so moving the cursor to the end of the range
  // reveals it; the user's cursor position changes with it.
  void scrollToSubstring(int, int End) override { Edit()->setCursorPosition(End); }
  QString attributes(int Offset, int* Start, int* End) const override {
    *Start = *End = Offset;
    return {};
  }

private:
  // The cast holds because the factory creates this adapter only for an object that is a
  // TNumberEdit or derives from it.
  TNumberEdit* Edit() const { return static_cast<TNumberEdit*>(widget()); }
  // A maximum that is not above the minimum counts as no limits: 0 and 0 are unlimited, and so are
  // 5 and 5, while 0 and 1 limit the box.
  bool Limited() const { return Edit()->MaxValue() > Edit()->MinValue(); }
};

} // namespace

// Qt asks with the object's own class name first and then with each base class in turn, so a
// TDragSpinEdit gets the number edit's adapter when its base name comes up. Returning null lets Qt
// go on to other factories and base classes. The names must match the meta-object's, namespace
// included.
QAccessibleInterface* ControlsAccessibleFactory(const QString& ClassName, QObject* Object) {
  if (Object == nullptr || !Object->isWidgetType()) return nullptr;
  if (ClassName == QLatin1String("controls::TXTabControl"))
    return new TTabStripAccessible(static_cast<TXTabControl*>(Object));
  if (ClassName == QLatin1String("controls::TXCustomBitBtn"))
    return new TGlyphButtonAccessible(static_cast<TXCustomBitBtn*>(Object));
  if (ClassName == QLatin1String("controls::TNumberEdit"))
    return new TNumberEditAccessible(static_cast<TNumberEdit*>(Object));
  return nullptr;
}

void InstallControlsAccessibility() {
  // The initialiser of a local static runs once, at the first call, even with several threads;
  // later calls find it done and do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(ControlsAccessibleFactory);
    return true;
  }();
  (void)installed;
}

} // namespace controls
