// The tab strip section of the controls demo: the main window's two strips,
// a strip whose changes can be vetoed, one opening upwards with a disabled
// tab, a picture and a bold selection, a stretched one, and one whose width
// a slider squeezes so the fitting can be watched.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>

#include "controls/XTabs.h"
#include "controls/demo/DemoSections.h"

using namespace controls;

namespace {

// The main window's strips: 21 high with a 17-pixel band.
constexpr int StripHeight = 21;
constexpr int BandHeight = 17;

TXTabControl* MakeStrip(QWidget* Parent, const QStringList& Captions, int Width) {
  auto* Strip = new TXTabControl(Parent);
  Strip->SetTabHeight(BandHeight);
  Strip->SetTabCaptions(Captions);
  Strip->setFixedSize(Width, StripHeight);
  return Strip;
}

// A small picture for a tab; its magenta lower-left pixel marks the colour
// left out when it is drawn.
void PaintPicture(platform::TBitmap& Bitmap) {
  Bitmap.SetWidth(9);
  Bitmap.SetHeight(9);
  QImage& Image = Bitmap.Image();
  Image.fill(qRgb(255, 0, 255));
  for (int I = 1; I < 8; ++I) {
    Image.setPixel(I, 4, qRgb(0, 0, 192));
    Image.setPixel(4, I, qRgb(0, 0, 192));
  }
}

void Report(QLabel* Log, TXTabControl* Strip, const QString& Name) {
  Strip->OnChanging = [Log, Name](QObject*, int NewTab, bool&) {
    Log->setText(Name + QStringLiteral(": asked to change to tab %1").arg(NewTab));
  };
  Strip->OnChange = [Log, Name, Strip](QObject*) {
    Log->setText(Log->text() + QStringLiteral("; picked, now tab %1").arg(Strip->TabIndex()));
  };
}

} // namespace

QWidget* MakeXTabsSection(QWidget* Parent) {
  auto* Section = new QGroupBox("Tab strips", Parent);
  auto* Grid = new QGridLayout(Section);
  auto* Log = new QLabel("Pick a tab; hover to see the highlight.", Section);
  int Row = 0;

  // The page tabs over a notebook, as in the main window.
  auto* Pages = MakeStrip(Section, {"Pixels", "Lines", "Transfer", "Misc."}, 237);
  auto* Notebook = new QStackedWidget(Section);
  for (const char* Page : {"Pixels page", "Lines page", "Transfer page", "Misc. page"})
    Notebook->addWidget(new QLabel(Page, Notebook));
  Report(Log, Pages, "page tabs");
  Pages->OnChange = [Log, Pages, Notebook](QObject*) {
    Notebook->setCurrentIndex(Pages->TabIndex());
    Log->setText(Log->text() + QStringLiteral("; page %1 shown").arg(Pages->TabIndex()));
  };
  Grid->addWidget(new QLabel("page tabs", Section), Row, 0);
  Grid->addWidget(Pages, Row++, 1);
  Grid->addWidget(Notebook, Row++, 1);

  Grid->addWidget(new QLabel("log tab", Section), Row, 0);
  Grid->addWidget(MakeStrip(Section, {"Resuts"}, 222), Row++, 1);

  // OnChanging may refuse; OnChange still follows the pick.
  auto* Vetoed = MakeStrip(Section, {"First", "Second", "Third"}, 237);
  auto* Veto = new QCheckBox("refuse changes", Section);
  Report(Log, Vetoed, "veto strip");
  Vetoed->OnChanging = [Log, Veto](QObject*, int NewTab, bool& AllowChange) {
    AllowChange = !Veto->isChecked();
    Log->setText(QStringLiteral("veto strip: tab %1 %2").arg(NewTab).arg(AllowChange ? "allowed" : "refused"));
  };
  Grid->addWidget(Veto, Row, 0);
  Grid->addWidget(Vetoed, Row++, 1);

  // Opening upwards, with a disabled tab, a picture, colours and bold.
  auto* Bottom = MakeStrip(Section, {"&Alpha", "Beta", "Disabled", "A && B"}, 300);
  Bottom->SetTabPosition(tpBottom);
  Bottom->SetBoldSelection(true);
  Bottom->Tabs()[1].SetColor(0x80E0FF);
  Bottom->Tabs()[3].SetColor(0xFFD0A0);
  Bottom->Tabs()[2].SetEnabled(false);
  platform::TBitmap Picture;
  PaintPicture(Picture);
  Bottom->Tabs()[1].SetBitmap(&Picture);
  Report(Log, Bottom, "bottom strip");
  Grid->addWidget(new QLabel("tpBottom, bold", Section), Row, 0);
  Grid->addWidget(Bottom, Row++, 1);

  auto* Stretched = MakeStrip(Section, {"One", "Two", "Three"}, 300);
  Stretched->SetStretchTabs(true);
  Report(Log, Stretched, "stretched strip");
  Grid->addWidget(new QLabel("StretchTabs", Section), Row, 0);
  Grid->addWidget(Stretched, Row++, 1);

  // Narrower than the tabs: they shrink towards 18 pixels, the selected one last.
  auto* Squeezed = MakeStrip(Section, {"Pixels", "Lines", "Transfer", "Misc."}, 237);
  Squeezed->SetTabIndex(2);
  Report(Log, Squeezed, "squeezed strip");
  auto* Width = new QSlider(Qt::Horizontal, Section);
  Width->setRange(40, 300);
  Width->setValue(237);
  QObject::connect(Width, &QSlider::valueChanged, Squeezed,
                   [Squeezed](int W) { Squeezed->setFixedSize(W, StripHeight); });
  Grid->addWidget(new QLabel("width", Section), Row, 0);
  Grid->addWidget(Width, Row++, 1);
  Grid->addWidget(Squeezed, Row++, 1, Qt::AlignLeft);

  Grid->addWidget(Log, Row, 0, 1, 2);
  Grid->setColumnStretch(2, 1);
  return Section;
}
