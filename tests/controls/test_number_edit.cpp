// TNumberEdit on real Qt events (offscreen): properties set by name as a
// form does, the value model through the widget, Enter, the typed-character
// filter, focus and the text area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

#include "controls/NumberEdit.h"
#include "ui_number_edit_form.h"

// The leak checker of sanitized builds reads this: fontconfig, which Qt's
// font database starts, keeps its configuration until exit on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace controls {
namespace {

// Counts the beeps and the type-change hook instead of sounding.
class CountingEdit : public TNumberEdit {
public:
  using TNumberEdit::TNumberEdit;
  int Beeps = 0;
  int TypeChanges = 0;

protected:
  void Beep() override { ++Beeps; }
  void ValueTypeChanged() override { ++TypeChanges; }
};

class NumberEditTest : public ::testing::Test {
protected:
  // Whatever the user's locale, these tests read with a period unless they
  // choose otherwise; edits take the separators when they are created.
  void SetUp() override { SetNumberSeparators({'.', ','}); }
  // The separators are process-wide, so German ones left behind by a test would change how edits
  // in later tests read and write numbers.
  void TearDown() override { SetNumberSeparators(Saved); }

  // A shown, active window holding Count edits in a row.
  std::unique_ptr<QWidget> Window(int Count, std::vector<CountingEdit*>& Edits) {
    // The edits are children of this window and are deleted with it. Edits receives plain pointers
    // that stay valid for as long as the caller keeps the returned window.
    auto window = std::make_unique<QWidget>();
    for (int i = 0; i < Count; ++i) {
      auto* edit = new CountingEdit(window.get());
      edit->setGeometry(4, 4 + 28 * i, 93, 21);
      Edits.push_back(edit);
    }
    window->resize(120, 8 + 28 * Count);
    window->show();
    window->activateWindow();
    // Key and focus events need an active window. EXPECT is used because GoogleTest's ASSERT
    // macros return without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
  }

  // Read while the fixture is constructed, which GoogleTest does before SetUp, so this holds the
  // separators from before the period ones are installed.
  const TNumberSeparators Saved = NumberSeparators();
};

TEST_F(NumberEditTest, CreatedHoldingZero) {
  CountingEdit edit;
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.Value(), 0);
  EXPECT_EQ(edit.ValueType(), vtInteger);
  // A negative precision is a maximum with trailing zeros dropped: at -2, 1.5 shows as 1.5 and
  // 0.125 as 0.13.
  EXPECT_EQ(edit.Precision(), -2);
  EXPECT_TRUE(edit.ParseMath());
  EXPECT_TRUE(edit.ParseUnits());
  EXPECT_TRUE(edit.SpaceBeforeUnits());
  EXPECT_TRUE(edit.AutoSelect());
  EXPECT_EQ(edit.Alignment(), TNumberEdit::taLeftJustify);
  EXPECT_EQ(edit.Beeps, 0);
}

TEST_F(NumberEditTest, AFormSetsThePropertiesByName) {
  QWidget form;
  Ui::NumberEditForm ui;
  ui.setupUi(&form);
  // The bounds and the units arrive before Value, which is clamped and
  // formatted with them.
  EXPECT_EQ(ui.Size->text(), "512px");
  EXPECT_EQ(ui.Size->LastValue(), 512);
  EXPECT_EQ(ui.Scale->ValueType(), vtFloat);
  EXPECT_EQ(ui.Scale->text(), "2.50");
  EXPECT_FALSE(ui.Scale->ParseMath());
  EXPECT_FALSE(ui.Scale->AutoSelect());
  EXPECT_EQ(ui.Scale->Alignment(), TNumberEdit::taRightJustify);
  EXPECT_TRUE(ui.Scale->alignment() & Qt::AlignRight);
  // Numbers for the enumerations work as well.
  EXPECT_TRUE(ui.Size->setProperty("ValueType", QVariant(int(vtHex))));
  // The value survives the switch of type and is written anew: 512 is 200 in hexadecimal.
  EXPECT_EQ(ui.Size->text(), "200px");
  EXPECT_TRUE(ui.Size->setProperty("Alignment", QVariant(int(TNumberEdit::taCenter))));
  EXPECT_EQ(ui.Size->Alignment(), TNumberEdit::taCenter);
  EXPECT_EQ(ui.Size->property("Value").toDouble(), 512.0);
}

TEST_F(NumberEditTest, UnreadableTextFiresOnErrorOnceOrBeeps) {
  CountingEdit edit;
  int errors = 0;
  edit.OnError = [&](QObject* Sender) {
    EXPECT_EQ(Sender, &edit);
    ++errors;
  };
  edit.SetValue(256);
  // Setting the text reports nothing by itself. The text is read on each call of Value, which then
  // falls back to the last value written, here 256, so one read gives one error.
  edit.setText("abc");
  EXPECT_EQ(edit.Value(), 256);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(edit.Beeps, 0);
  EXPECT_EQ(edit.text(), "abc");
  edit.setText("");
  EXPECT_EQ(edit.Value(), 256);
  EXPECT_EQ(errors, 2);

  edit.OnError = nullptr;
  edit.setText("abc");
  EXPECT_EQ(edit.Value(), 256);
  EXPECT_EQ(edit.Beeps, 1);
}

TEST_F(NumberEditTest, ForeignUnitsAreOfferedToOnConvert) {
  CountingEdit edit;
  edit.SetUnits("px");
  edit.setText("12 cm");
  EXPECT_EQ(edit.Value(), 0); // no handler: the fallback, with a beep
  EXPECT_EQ(edit.Beeps, 1);
  QObject* sender = nullptr;
  // The handler gets the number and the unit text in upper case, with Valid false on entry. A
  // handler that leaves Valid alone therefore rejects the units, as when no handler is set.
  edit.OnConvert = [&](QObject* Sender, long double& AValue, const std::string& AUnits, bool& Valid) {
    sender = Sender;
    EXPECT_EQ(AValue, 12);
    EXPECT_EQ(AUnits, "CM");
    EXPECT_FALSE(Valid);
    AValue *= 37.8L;
    Valid = true;
  };
  EXPECT_EQ(edit.Value(), 12 * 37.8L);
  EXPECT_EQ(sender, &edit);
  // Committing rounds 453.6 to 454 and replaces the foreign units by the edit's own, so no
  // conversion is needed to read the result.
  edit.SetValue(edit.Value());
  EXPECT_EQ(edit.text(), "454 px");
  EXPECT_EQ(edit.Beeps, 1);
}

TEST_F(NumberEditTest, HexMinusOneCannotBeReadBack) {
  CountingEdit edit;
  edit.SetValueType(vtHex);
  edit.setText("FFFFFFFF");
  edit.SetValue(edit.Value());
  EXPECT_EQ(edit.text(), "FFFFFFFFFFFFFFFF");
  // The -1 is not read from the sixteen digits, which the reader refuses because they need more
  // than 32 bits. It is the remembered last value, hence the beep.
  EXPECT_EQ(edit.Value(), -1);
  EXPECT_EQ(edit.Beeps, 1);
}

TEST_F(NumberEditTest, WritingTheSameValueChangesTheTextOnce) {
  CountingEdit edit;
  int changes = 0;
  edit.OnChange = [&](QObject*) { ++changes; };
  edit.SetValue(7);
  edit.SetValue(7);
  EXPECT_EQ(changes, 1);
  edit.SetMinValue(16);
  edit.SetMaxValue(512);
  EXPECT_EQ(edit.text(), "7"); // the bounds are plain fields
  edit.setText("1000");
  EXPECT_EQ(edit.Value(), 1000); // read unclamped until committed
  edit.SetValue(edit.Value());
  EXPECT_EQ(edit.text(), "512");
  // The three changes are 7, then the text 1000, then the commit that clamps it to 512. The
  // repeated 7 and the two bounds leave the text alone and count for nothing.
  EXPECT_EQ(changes, 3);
}

TEST_F(NumberEditTest, FormatSettingsRewriteTheValue) {
  CountingEdit edit;
  int changes = 0;
  edit.OnChange = [&](QObject*) { ++changes; };
  edit.setText("10 / 4");
  edit.SetUnits("px");
  EXPECT_EQ(edit.text(), "2 px"); // 2.5 rounds to even
  edit.SetUnits("px");
  edit.SetSpaceBeforeUnits(false);
  EXPECT_EQ(edit.text(), "2px");
  // Setting the text counts once, the units once and the dropped space once. Setting px a second
  // time yields the same text and no change.
  EXPECT_EQ(changes, 3);

  edit.SetValueType(vtFloat);
  EXPECT_EQ(edit.TypeChanges, 1);
  edit.SetPrecision(2);
  EXPECT_EQ(edit.text(), "2.00px");
  edit.setText("2.125px");
  edit.SetValueType(vtHex);
  EXPECT_EQ(edit.text(), "2px");
  edit.SetValueType(vtHex);
  EXPECT_EQ(edit.TypeChanges, 2);
  edit.SetPrecision(99); // held to 14
  EXPECT_EQ(edit.Precision(), 14);
}

TEST_F(NumberEditTest, ATypeThatCannotHoldTheValueLeavesTheEdit) {
  CountingEdit edit;
  edit.SetValueType(vtFloat);
  edit.SetValue(1.5e20L);
  // 1.5e20 lies beyond the 64-bit limit of about 9.2e18, so it cannot be written as an integer.
  // The throw must leave type, text and hook count as they were; the one counted change is the
  // earlier switch to float.
  EXPECT_THROW(edit.SetValueType(vtInteger), EInvalidOp);
  EXPECT_EQ(edit.ValueType(), vtFloat);
  EXPECT_EQ(edit.text(), "1.5E20");
  EXPECT_EQ(edit.TypeChanges, 1);
}

TEST_F(NumberEditTest, EnterCommitsAndPressesTheDefaultButton) {
  QDialog dialog;
  auto* edit = new CountingEdit(&dialog);
  edit->setGeometry(4, 4, 93, 21);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setGeometry(4, 30, 60, 24);
  ok->setDefault(true);
  int clicks = 0, rejects = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  QObject::connect(&dialog, &QDialog::rejected, [&] { ++rejects; });
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  edit->setFocus();

  edit->setText("10 / 4");
  // 10 / 4 is 2.5, which commits as 2, and 7 / 2 is 3.5, which commits as 4: ties go to the even
  // number. The same key press must also reach the dialog, which then clicks its default button.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "2");
  EXPECT_EQ(clicks, 1);
  edit->setText("7 / 2");
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(edit->text(), "4");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(edit->Beeps, 0);

  // Escape reaches the dialog and commits nothing.
  edit->setText("1 + 1");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "1 + 1");
  EXPECT_EQ(rejects, 1);
}

TEST_F(NumberEditTest, EnterWithAValueBeyond64BitsReportsAndKeepsTheText) {
  std::vector<CountingEdit*> edits;
  const auto window = Window(1, edits);
  CountingEdit* edit = edits[0];
  edit->setFocus();
  int errors = 0;
  edit->OnError = [&](QObject*) { ++errors; };
  edit->SetValue(42);
  // Each factor fits in 32 bits, so reading succeeds with about 1e25. It is the write that fails,
  // and it must not replace the text or the remembered 42.
  edit->setText("99999 * 99999 * 99999 * 99999 * 99999");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "99999 * 99999 * 99999 * 99999 * 99999");
  EXPECT_EQ(edit->LastValue(), 42);
  EXPECT_EQ(errors, 1);
}

TEST_F(NumberEditTest, TypedCharactersAreFilteredPastedTextIsNot) {
  std::vector<CountingEdit*> edits;
  const auto window = Window(1, edits);
  CountingEdit* edit = edits[0];
  edit->SetValueType(vtFloat);
  edit->SetParseUnits(false);
  edit->setFocus();
  edit->clear();
  // Three characters are refused: the second period, the second e and the X. The last minus passes
  // because ParseMath is still on and it may be an operator. With ParseUnits on, the letters would
  // pass as parts of a unit.
  QTest::keyClicks(edit, "1.5.e3eX-");
  EXPECT_EQ(edit->text(), "1.5e3-");
  EXPECT_EQ(edit->Beeps, 3);

  // Delete is an editing key, not a typed character.
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), ".5e3-");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), ".5e3");

  QApplication::clipboard()->setText("x.y");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), ".5e3x.y");
  EXPECT_EQ(edit->Beeps, 3);
}

TEST_F(NumberEditTest, ComposedTextIsFilteredLikeTypedText) {
  std::vector<CountingEdit*> edits;
  const auto window = Window(1, edits);
  CountingEdit* edit = edits[0];
  edit->SetParseUnits(false);
  edit->setFocus();
  edit->clear();
  // Input methods deliver text by this event and not by key presses, so the filter has to act here
  // too. Each commit is judged by itself: x is refused with one beep, 12 and 3 go in.
  for (const char* committed : {"12", "x", "3"}) {
    QInputMethodEvent event;
    event.setCommitString(committed);
    QApplication::sendEvent(edit, &event);
  }
  EXPECT_EQ(edit->text(), "123");
  EXPECT_EQ(edit->Beeps, 1);
}

TEST_F(NumberEditTest, ACommaLocaleTypesAndShowsCommas) {
  const TNumberSeparators german = ReadNumberSeparators("de_DE.UTF-8");
  if (german == TNumberSeparators{}) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  SetNumberSeparators(german);
  std::vector<CountingEdit*> edits;
  const auto window = Window(1, edits);
  CountingEdit* edit = edits[0];
  edit->SetValueType(vtFloat);
  edit->SetValue(1.5L);
  EXPECT_EQ(edit->text(), "1,5");
  edit->SetValue(1);
  EXPECT_EQ(edit->text(), "1");
  edit->setFocus();
  edit->clear();
  // The period is the thousands separator here and is refused when typed, as is the second comma.
  // That makes two beeps and leaves 2,5.
  QTest::keyClicks(edit, "2.,5,");
  EXPECT_EQ(edit->text(), "2,5");
  EXPECT_EQ(edit->Beeps, 2);
  EXPECT_EQ(edit->Value(), 2.5L);
  edit->setText("1.000,5");
  EXPECT_EQ(edit->Value(), 1000.5L);
}

TEST_F(NumberEditTest, AutoSelectAlsoOnAMouseClick) {
  std::vector<CountingEdit*> edits;
  const auto window = Window(3, edits);
  for (CountingEdit* edit : edits) edit->SetValue(12345);
  edits[2]->SetAutoSelect(false);
  edits[0]->setFocus();
  const QPoint inside(20, 10);

  QTest::mouseClick(edits[1], Qt::LeftButton, {}, inside);
  ASSERT_TRUE(edits[1]->hasFocus());
  EXPECT_EQ(edits[1]->selectedText(), "12345");
  // A click into the box that has the focus places the caret as usual.
  QTest::mouseClick(edits[1], Qt::LeftButton, {}, inside);
  EXPECT_EQ(edits[1]->selectedText(), "");
  // Dragging on from the press that brings the focus keeps all selected.
  edits[0]->setFocus();
  QTest::mousePress(edits[1], Qt::LeftButton, {}, inside);
  QTest::mouseMove(edits[1], QPoint(2, 10));
  QTest::mouseRelease(edits[1], Qt::LeftButton, {}, QPoint(2, 10));
  EXPECT_EQ(edits[1]->selectedText(), "12345");

  QTest::mouseClick(edits[2], Qt::LeftButton, {}, inside);
  ASSERT_TRUE(edits[2]->hasFocus());
  EXPECT_EQ(edits[2]->selectedText(), "");
  // Without AutoSelect not even Tab selects.
  edits[1]->setFocus();
  QTest::keyClick(edits[1], Qt::Key_Tab);
  ASSERT_TRUE(edits[2]->hasFocus());
  EXPECT_EQ(edits[2]->selectedText(), "");
  // The third edit is the last in the tab order, so Tab wraps round to the first, which still has
  // AutoSelect on.
  QTest::keyClick(edits[2], Qt::Key_Tab);
  ASSERT_TRUE(edits[0]->hasFocus());
  EXPECT_EQ(edits[0]->selectedText(), "12345");
}

TEST_F(NumberEditTest, TextAreaFollowsTheClientSize) {
  CountingEdit edit;
  edit.show();
  for (const QSize size : {QSize(93, 21), QSize(200, 30)}) {
    edit.resize(size);
    const QRect client = edit.ClientRect();
    // The area starts one pixel in, ends two before the client's width and reaches one beyond its
    // height. The second size shows that it is recomputed on resize while the margins stay the
    // same.
    EXPECT_EQ(edit.TextArea(), (tesra::TRect{1, 0, client.width() - 2, client.height() + 1}));
    EXPECT_EQ(edit.textMargins(), QMargins(1, 0, 2, 0));
    EXPECT_TRUE(edit.rect().contains(client));
  }
  edit.setText("12");
  edit.SetAlignment(TNumberEdit::taCenter);
  EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
  EXPECT_EQ(edit.text(), "12");
}

} // namespace
} // namespace controls
