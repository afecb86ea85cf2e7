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

const char* const KindNames[] = {"bkNative", "bkUpDown", "bkCenter", "bkLeftRight", "bkPopup"};

// Buttons of one size throughout, the height of a count box.
constexpr int ButtonWidth = 16;
constexpr int ButtonHeight = 21;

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
  Button->OnPosChanging = [](QObject*, std::int32_t& Position, std::int32_t& Max) {
    Max = 20;
    Position = Position < 0 || Position > Max ? 0 : Position;
  };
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
  for (int K = bkNative; K <= bkPopup; ++K) {
    Grid->addWidget(new QLabel(KindNames[K], Section), K + 1, 0);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), false, true, Log), K + 1, 1);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), true, true, Log), K + 1, 2);
    Grid->addWidget(MakeButton(Section, TDragBtnKind(K), false, false, Log), K + 1, 3);
  }
  Grid->addWidget(Log, 6, 0, 1, 4);
  Grid->setColumnStretch(5, 1);
  return Section;
}
