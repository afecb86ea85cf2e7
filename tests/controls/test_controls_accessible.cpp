// What a screen reader sees of our own controls, read through Qt's
// accessibility interfaces as the platform bridge reads them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <limits>
#include <memory>

#include "controls/ControlsAccessible.h"
#include "controls/DragSpins.h"
#include "controls/XButtons.h"
#include "controls/XTabs.h"

namespace {

using namespace controls;

// Each pair holds a caption and the text expected from it. A doubled mark stands for one literal
// ampersand and a single mark vanishes, so in "a&&&b" the first two give "&" and the third only
// marks the b.
TEST(ControlsAccessible, CaptionsReadWithoutTheirMnemonicMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"Save", "Save"}, {"&Save", "Save"}, {"Fish && Chips", "Fish & Chips"}, {"a&&&b", "a&b"}, {"end&", "end"}};
  for (const auto& [caption, spoken] : cases)
    EXPECT_EQ(StripMnemonic(QString::fromLatin1(caption)), QString::fromLatin1(spoken)) << caption;
}

TEST(ControlsAccessible, TheTabStripIsAListOfPageTabs) {
  QWidget window;
  auto* tabs = new TXTabControl(&window);
  tabs->resize(237, 21);
  tabs->SetTabCaptions({"&Pixels", "Lines", "Transfer"});
  tabs->Tabs().Items(2).SetEnabled(false);
  int changes = 0;
  // Attached after the captions are set, so a notice raised while filling the strip would not be
  // counted; the single change expected below comes from the press alone.
  tabs->OnChange = [&](QObject*) { ++changes; };
  window.show();
  // The position checks below compare screen coordinates, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(tabs);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->role(), QAccessible::PageTabList);
  // An assertion, because children 0 to 2 are dereferenced from here on.
  ASSERT_EQ(strip->childCount(), 3);
  QAccessibleInterface* first = strip->child(0);
  EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Pixels"));
  // Nothing has picked a tab yet: the first one must be selected as soon as the strip has
  // captions.
  EXPECT_TRUE(first->state().selected);
  EXPECT_EQ(strip->indexOfChild(strip->child(1)), 1);
  EXPECT_TRUE(strip->child(2)->state().disabled);
  // Where each tab lies, for a reader that follows the pointer.
  const QRect second = strip->child(1)->rect();
  // Accessible rectangles are in screen coordinates while TabRect is relative to the control,
  // hence the mapping.
  EXPECT_EQ(second.topLeft(), tabs->mapToGlobal(QPoint(tabs->TabRect(1).Left, tabs->TabRect(1).Top)));
  // Compares pointers, so the strip must hand out the same interface for a tab on every request,
  // not a fresh one.
  EXPECT_EQ(strip->childAt(second.center().x(), second.center().y()), strip->child(1));

  // A press picks the tab as the mouse does; a disabled one stays unpicked.
  strip->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  strip->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_TRUE(strip->child(1)->state().selected);
  // This interface was fetched before the switch, so its state has to be read live from the strip.
  EXPECT_FALSE(first->state().selected);
}

TEST(ControlsAccessible, AGlyphButtonIsAPushButtonWithCaptionTipAndShortcut) {
  QWidget window;
  auto* save = new TXToolBtn(&window);
  save->SetCaption(QStringLiteral("&Save"));
  save->setToolTip(QStringLiteral("Save the log to a file"));
  save->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  auto* latched = new TXToolBtn(&window);
  // The group index and the down state set here are what the checkable and checked flags at the
  // end reflect.
  latched->SetGroupIndex(1);
  latched->SetDown(true);
  int clicks = 0;
  save->OnClick = [&](QObject*) { ++clicks; };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(save);
  EXPECT_EQ(button->role(), QAccessible::Button);
  EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Save"));
  EXPECT_EQ(button->text(QAccessible::Description), QStringLiteral("Save the log to a file"));
  QAccessibleActionInterface* actions = button->actionInterface();
  ASSERT_NE(actions, nullptr);
  // The expected text is formatted as native text too, since the spelling of a shortcut differs
  // between platforms.
  EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)});
  actions->doAction(QAccessibleActionInterface::pressAction());
  // Read straight after the action with no event loop in between, so the press must reach OnClick
  // synchronously.
  EXPECT_EQ(clicks, 1);
  save->setEnabled(false);
  actions->doAction(QAccessibleActionInterface::pressAction());
  // Still the one click from before: a disabled button ignores the action even through an
  // interface obtained while it was enabled.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->state().disabled);

  const QAccessible::State group = QAccessible::queryAccessibleInterface(latched)->state();
  EXPECT_TRUE(group.checkable);
  EXPECT_TRUE(group.checked);
}

TEST(ControlsAccessible, ANumberBoxIsASpinBoxNamedByItsLabel) {
  QWidget window;
  auto* label = new QLabel(QStringLiteral("Count:"), &window);
  auto* limited = new TDragSpinEdit(&window);
  limited->SetMinValue(10);
  limited->SetMaxValue(500);
  limited->SetValue(100);
  // The box gets no accessible name of its own; the buddy link is what supplies "Count:", colon
  // included.
  label->setBuddy(limited);
  auto* open = new TDragSpinEdit(&window);
  open->SetValue(7);
  int errors = 0;
  open->OnError = [&](QObject*) { ++errors; };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(limited);
  EXPECT_EQ(box->role(), QAccessible::SpinBox);
  EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Count:"));
  EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("100"));
  EXPECT_EQ(box->childCount(), 0);
  QAccessibleValueInterface* value = box->valueInterface();
  EXPECT_EQ(value->currentValue().toDouble(), 100.0);
  EXPECT_EQ(value->minimumValue().toDouble(), 10.0);
  EXPECT_EQ(value->maximumValue().toDouble(), 500.0);
  EXPECT_EQ(value->minimumStepSize().toDouble(), 1.0);
  // One step of 1 down from 100, well inside the limits of 10 and 500, gives 99.
  box->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(limited->Value(), 99.0L);

  // No limits: the range of the whole numbers the box holds. Half-typed
  // text reads as the value shown last, without an error.
  QAccessibleInterface* free = QAccessible::queryAccessibleInterface(open);
  // The largest 64-bit integer, 2^63 - 1, has no exact double and rounds to 2^63. Converting the
  // expected value the same way keeps the comparison exact.
  EXPECT_EQ(free->valueInterface()->maximumValue().toDouble(),
            static_cast<double>(std::numeric_limits<std::int64_t>::max()));
  open->setText(QStringLiteral("12+"));
  // The unfinished "12+" yields neither 12 nor 0 but the 7 set earlier.
  EXPECT_EQ(free->valueInterface()->currentValue().toDouble(), 7.0);
  EXPECT_EQ(errors, 0);
  QAccessibleTextInterface* text = free->textInterface();
  ASSERT_NE(text, nullptr);
  // The text interface, unlike the value, reports the raw characters as typed, so "12+" counts
  // three.
  EXPECT_EQ(text->characterCount(), 3);
  EXPECT_EQ(text->text(0, 2), QStringLiteral("12"));
  text->setSelection(0, 0, 2);
  // Starting from -1 makes the checks fail if the selection is never written.
  int start = -1, end = -1;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
}

} // namespace
