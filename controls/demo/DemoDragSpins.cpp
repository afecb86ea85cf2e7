// The drag spin section of the controls demo: every button kind enabled,
// with the 3D look and disabled, reporting its events, and drag spin edits
// of each notation and button placement.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "controls/DragSpins.h"
#include "controls/demo/DemoSections.h"

using namespace controls;

namespace {

// Indexed directly by the TDragBtnKind value, here and in the section's loop, so the entries must
// stay in the order of the enum, and a new kind needs its name at the matching place.
const char* const KindNames[] = {"bkNative", "bkUpDown", "bkCenter", "bkLeftRight", "bkPopup"};

// Buttons of one size throughout, the height of a count box.
constexpr int ButtonWidth = 16;
constexpr int ButtonHeight = 21;

// The handlers keep the Log pointer and their own copy of the name, so Log has to exist for as
// long as the button can report. The section makes both its children.
TDragSpinButton* MakeButton(QWidget* Parent, TDragBtnKind Kind, bool Ctl3D, bool Enabled, QLabel* Log) {
  auto* Button = new TDragSpinButton(Parent);
  Button->SetKind(Kind);
  Button->SetCtl3D(Ctl3D);
  Button->SetColor(platform::clBtnFace);
  Button->setEnabled(Enabled);
  Button->setFixedSize(ButtonWidth, ButtonHeight);
  const QString Name = KindNames[Kind];
  Button->OnClickUp = [Log, Name](QObject*) { Log->setText(Name + ": click up"); };
  Button->OnClickDown = [Log, Name](QObject*) { Log->setText(Name + ": click down"); };
  Button->OnShiftStart = [Log, Name](QObject*) { Log->setText(Name + ": drag started"); };
  Button->OnShift = [Log, Name](QObject*, std::int32_t D) {
    Log->setText(Name + QStringLiteral(": dragged %1 steps").arg(D));
  };
  // Position and Max are references, so what is written here goes back to the button. Max is set
  // first because the range test reads it. A position outside 0..20 becomes 0 instead of the
  // nearest end: 25 gives 0, while 20 stays.
  Button->OnPosChanging = [](QObject*, std::int32_t& Position, std::int32_t& Max) {
    Max = 20;
    Position = Position < 0 || Position > Max ? 0 : Position;
  };
  // Stores the reported position in the button itself. The 20 in the text repeats the Max set in
  // OnPosChanging, so the two must change together.
  Button->OnPosChange = [Log, Name, Button](QObject*, std::int32_t P) {
    Button->Position = P;
    Log->setText(Name + QStringLiteral(": position %1 of 20").arg(P));
  };
  Button->OnPosChangeEnd = [Log, Name](QObject*, std::int32_t P, bool Cancelled) {
    Log->setText(Name + QStringLiteral(": popup closed at %1%2").arg(P).arg(Cancelled ? ", cancelled" : ""));
  };
  return Button;
}

} // namespace

QWidget* MakeDragSpinsSection(QWidget* Parent) {
  auto* Section = new QGroupBox("Drag spin buttons and edits", Parent);
  auto* Grid = new QGridLayout(Section);
  auto* Log = new QLabel("Click, hold or drag a button.", Section);

  const char* const Columns[] = {"enabled", "3D look", "disabled"};
  for (int C = 0; C < 3; ++C) Grid->addWidget(new QLabel(Columns[C], Section), 0, C + 1);
  // Row 0 holds the headings, so kind K lands in row K + 1 and the five kinds fill rows 1 to 5.
  // The log's row 6 and the boxes' first row 7 are fixed numbers that a sixth kind would collide
  // with.
  for (int K = bkNative; K <= bkPopup; ++K) {
    Grid->addWidget(new QLabel(KindNames[K], Section), K + 1, 0);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), false, true, Log), K + 1, 1);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), true, true, Log), K + 1, 2);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), false, false, Log), K + 1, 3);
  }
  Grid->addWidget(Log, 6, 0, 1, 4);

  // The boxes: a count like the main window's, a decimal with snapping, a
  // hexadecimal one, a left-hand button, a slider box and a locked editor.
  struct Box {
    const char* Caption;
    TDragBtnKind Kind;
    TValueType Type;
    long double Min, Max, Increment, Value;
    TButtonAlign Align;
    bool EditorEnabled;
    const char* Units;
  };
  // The decimal box starts at 1.3, which is not a multiple of its 0.25 step: the neighbours are
  // 1.25 and 1.5.
  const Box Boxes[] = {
      {"count (bkCenter, 16..512)", bkCenter, vtInteger, 16, 512, 1, 256, baRight, true, ""},
      {"decimal (bkUpDown, by 0.25)", bkUpDown, vtFloat, 0, 10, 0.25L, 1.3L, baRight, true, "px"},
      {"hexadecimal (bkNative)", bkNative, vtHex, 0, 65535, 1, 255, baRight, true, ""},
      {"button at the left (bkLeftRight)", bkLeftRight, vtInteger, -100, 100, 5, 0, baLeft, true, ""},
      {"slider (bkPopup, 10..110)", bkPopup, vtInteger, 10, 110, 1, 60, baRight, true, ""},
      {"editor locked (bkCenter)", bkCenter, vtInteger, 0, 1000, 10, 500, baRight, false, ""},
  };
  int Row = 7;
  for (const Box& B : Boxes) {
    auto* Edit = new TDragSpinEdit(Section);
    // Type, limits and increment go in before the value, so SetValue runs with this row's settings
    // in place, not the defaults.
    Edit->SetButtonKind(B.Kind);
    Edit->SetValueType(B.Type);
    Edit->SetMinValue(B.Min);
    Edit->SetMaxValue(B.Max);
    Edit->SetIncrement(B.Increment);
    Edit->SetUnits(QString::fromLatin1(B.Units));
    Edit->SetValue(B.Value);
    Edit->SetButtonAlign(B.Align);
    Edit->SetEditorEnabled(B.EditorEnabled);
    Edit->setFixedSize(120, 21);
    Grid->addWidget(new QLabel(B.Caption, Section), Row, 0);
    Grid->addWidget(Edit, Row, 1, 1, 3);
    ++Row;
  }
  // Row has moved past the six boxes, from 7 to 13, so this one follows them.
  auto* Disabled = new TDragSpinEdit(Section);
  Disabled->SetButtonKind(bkUpDown);
  Disabled->setEnabled(false);
  Disabled->setFixedSize(120, 21);
  Grid->addWidget(new QLabel("disabled box", Section), Row, 0);
  Grid->addWidget(Disabled, Row, 1, 1, 3);
  // Column 5 holds no widget; it takes the spare width so that columns 0 to 3 stay together at the
  // left.
  Grid->setColumnStretch(5, 1);
  return Section;
}
