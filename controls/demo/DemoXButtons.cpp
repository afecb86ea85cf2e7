// The glyph button section of the controls demo: tool buttons as the
// results log uses them, every display mode and rounding, groups with and
// without AllowAllUp, a repeating button, drop-down menus (plain, combined
// with an arrow zone, and without a menu), a disabled button, each
// reporting its events.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <memory>

#include "controls/XButtons.h"
#include "controls/demo/DemoSections.h"

using namespace controls;

namespace {

// The glyph's transparent colour, in its bottom-left pixel.
constexpr TColor Transparent = 0xFF00FF;

// A 16 x 16 picture: a framed square in Colour on the transparent colour.
void MakeGlyph(platform::TBitmap& Glyph, TColor Colour) {
  Glyph.SetPixelFormat(platform::pf24bit);
  Glyph.SetWidth(16);
  Glyph.SetHeight(16);
  TCanvas& Canvas = *Glyph.Canvas();
  Canvas.Brush().SetColor(Transparent);
  Canvas.FillRect({0, 0, 16, 16});
  Canvas.Brush().SetColor(Colour);
  Canvas.FillRect({3, 3, 13, 13});
  Canvas.Brush().SetColor(platform::clBlack);
  Canvas.FrameRect({2, 2, 14, 14});
  Canvas.Release();
}

// The newest events, one a line, so that an order can be read off.
void Report(QLabel* Log, const QString& Line) {
  constexpr int Lines = 4;
  QStringList Shown = Log->text().split('\n');
  Shown.append(Line);
  while (Shown.size() > Lines) Shown.removeFirst();
  Log->setText(Shown.join('\n'));
}

TXToolBtn* MakeButton(QWidget* Parent, const QString& Caption, QLabel* Log, TColor GlyphColour = 0x3080F0) {
  auto* Button = new TXToolBtn(Parent);
  Button->SetCaption(Caption);
  Button->SetColor(platform::clWhite);
  Button->SetRounding(3);
  Button->SetEdgeDistance(1);
  Button->SetSpacing(3);
  platform::TBitmap Glyph;
  MakeGlyph(Glyph, GlyphColour);
  Button->SetGlyph(&Glyph);
  Button->setFixedSize(64, 22);
  QString Name = Caption;
  Name.remove('&');
  Button->OnClick = [Log, Name](QObject*) { Report(Log, Name + ": click"); };
  Button->OnMouseEnter = [Log, Name](QObject*) { Report(Log, Name + ": hover began"); };
  Button->OnMouseExit = [Log, Name](QObject*) { Report(Log, Name + ": hover ended"); };
  return Button;
}

} // namespace

QWidget* MakeXButtonsSection(QWidget* Parent) {
  auto* Section = new QGroupBox("Glyph buttons", Parent);
  auto* Grid = new QGridLayout(Section);
  auto* Log = new QLabel("Hover, click, hold or drop down a button (Alt + underlined letter clicks).", Section);
  // The log first, where it stays in view while the buttons are tried, as
  // high as its four lines so that the buttons do not move as it fills.
  Log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Log->setMinimumHeight(Log->fontMetrics().lineSpacing() * 4);
  Grid->addWidget(Log, 0, 0, 1, 7);
  int Row = 1;

  Grid->addWidget(new QLabel("results log", Section), Row, 0);
  const char* const LogCaptions[] = {"C&lear", "&Save", "&Copy"};
  for (int I = 0; I < 3; ++I) Grid->addWidget(MakeButton(Section, LogCaptions[I], Log), Row, I + 1);
  ++Row;

  Grid->addWidget(new QLabel("display modes", Section), Row, 0);
  const char* const ModeNames[] = {"dmBoth", "dmGlyphOnly", "dmTextOnly"};
  for (int M = dmBoth; M <= dmTextOnly; ++M) {
    TXToolBtn* Button = MakeButton(Section, ModeNames[M], Log);
    Button->SetDisplayMode(TDisplayMode(M));
    Button->setFixedSize(M == dmGlyphOnly ? 26 : 96, 22);
    Grid->addWidget(Button, Row, M + 1);
  }
  ++Row;

  Grid->addWidget(new QLabel("rounding 0..5 (hover)", Section), Row, 0);
  for (int K = 0; K <= 5; ++K) {
    TXToolBtn* Button = MakeButton(Section, QString::number(K), Log);
    Button->SetRounding(K);
    Button->SetColor(0xE0F0FF);
    Grid->addWidget(Button, Row, K + 1);
  }
  ++Row;

  Grid->addWidget(new QLabel("group (one down)", Section), Row, 0);
  for (int I = 0; I < 3; ++I) {
    TXToolBtn* Button = MakeButton(Section, QStringLiteral("G1.%1").arg(I + 1), Log, 0x20A020);
    Button->SetGroupIndex(1);
    if (I == 0) Button->SetDown(true);
    Grid->addWidget(Button, Row, I + 1);
  }
  ++Row;

  Grid->addWidget(new QLabel("group, AllowAllUp", Section), Row, 0);
  for (int I = 0; I < 3; ++I) {
    TXToolBtn* Button = MakeButton(Section, QStringLiteral("G2.%1").arg(I + 1), Log, 0x2020C0);
    Button->SetGroupIndex(2);
    Button->SetAllowAllUp(true);
    Grid->addWidget(Button, Row, I + 1);
  }
  ++Row;

  Grid->addWidget(new QLabel("repeat, menus", Section), Row, 0);
  TXToolBtn* Repeat = MakeButton(Section, "Repeat", Log);
  Repeat->SetRepeating(true);
  auto Count = std::make_shared<int>(0);
  Repeat->OnClick = [Log, Count](QObject*) { Report(Log, QStringLiteral("Repeat: click %1").arg(++*Count)); };
  Grid->addWidget(Repeat, Row, 1);

  auto* Menu = new QMenu(Section);
  for (const char* Item : {"First", "Second", "Third"})
    QObject::connect(Menu->addAction(Item), &QAction::triggered,
                     [Log, Item] { Report(Log, QStringLiteral("menu: %1").arg(Item)); });
  TXToolBtn* Dropdown = MakeButton(Section, "Menu", Log);
  Dropdown->SetDropdownMenu(Menu);
  Dropdown->setFixedSize(76, 22);
  Grid->addWidget(Dropdown, Row, 2);

  TXToolBtn* Combo = MakeButton(Section, "Combo", Log);
  Combo->SetDropdownMenu(Menu);
  Combo->SetDropdownCombo(true);
  Combo->setFixedSize(80, 22);
  Grid->addWidget(Combo, Row, 3);

  TXToolBtn* Always = MakeButton(Section, "Always", Log);
  Always->SetDropdownAlways(true);
  Always->setFixedSize(80, 22);
  Always->OnDropdown = [Log](QObject*, bool&, bool&) { Report(Log, "Always: drop-down without a menu"); };
  Grid->addWidget(Always, Row, 4);
  ++Row;

  Grid->addWidget(new QLabel("disabled", Section), Row, 0);
  TXToolBtn* Disabled = MakeButton(Section, "Disabled", Log);
  Disabled->setFixedSize(84, 22);
  Disabled->setEnabled(false);
  Grid->addWidget(Disabled, Row, 1);
  auto* Enable = new QCheckBox("enabled", Section);
  QObject::connect(Enable, &QCheckBox::toggled, Disabled, &QWidget::setEnabled);
  Grid->addWidget(Enable, Row, 2);
  ++Row;

  return Section;
}
