#include "app/window/BenchMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>

#include "app/window/DockLayout.h"
#include "app/window/ErrorDialog.h"
#include "controls/DragSpins.h"
#include "controls/XButtons.h"
#include "controls/XTabs.h"
#include "ui_BenchMain.h"

// The form's glyphs are compiled into the window's static library, whose
// resource registration the linker would drop unless something names it.
static void InitFormResources() { Q_INIT_RESOURCE(BenchMain); }

namespace tesrabench {

// ---------------------------------------------------------------------------
// What the harness sees of the form's widgets
// ---------------------------------------------------------------------------

namespace {

class TSpinEditInput : public TBenchInput {
public:
  explicit TSpinEditInput(controls::TDragSpinEdit* Edit) : FEdit(Edit) {}
  long double Value() override { return FEdit->Value(); }
  void SetValue(long double Value) override { FEdit->SetValue(Value); }
  long double MinValue() const override { return FEdit->MinValue(); }
  long double MaxValue() const override { return FEdit->MaxValue(); }
  void SetMaxValue(long double Value) override { FEdit->SetMaxValue(Value); }

private:
  controls::TDragSpinEdit* FEdit;
};

class TCheckBoxState : public TBenchCheck {
public:
  explicit TCheckBoxState(QCheckBox* Box) : FBox(Box) {}
  bool Checked() const override { return FBox->isChecked(); }
  void SetChecked(bool Value) override { FBox->setChecked(Value); }

private:
  QCheckBox* FBox;
};

class TPushButtonCommand : public TBenchCommand {
public:
  explicit TPushButtonCommand(QPushButton* Button) : FButton(Button) {}
  std::string Caption() const override { return FButton->text().toStdString(); }
  int Tag() const override { return FButton->property("Tag").toInt(); }
  QPushButton* Button() const { return FButton; }

private:
  QPushButton* FButton;
};

} // namespace

// The adapters of every input, check box and button of the form, found by
// the names of the design tables.
class TFormControls {
public:
  explicit TFormControls(QWidget& Form) {
    for (std::size_t row = 0; row < InputCount; ++row) {
      auto* edit = Form.findChild<controls::TDragSpinEdit*>(QString::fromLatin1(InputDesigns[row].Name));
      Q_ASSERT(edit != nullptr);
      Inputs.push_back(std::make_unique<TSpinEditInput>(edit));
      Controls.Inputs[row] = Inputs.back().get();
    }
    for (std::size_t row = 0; row < CheckCount; ++row) {
      auto* box = Form.findChild<QCheckBox*>(QString::fromLatin1(CheckDesigns[row].Name));
      Q_ASSERT(box != nullptr);
      Checks.push_back(std::make_unique<TCheckBoxState>(box));
      Controls.Checks[row] = Checks.back().get();
    }
    for (std::size_t row = 0; row < CommandCount; ++row) {
      auto* button = Form.findChild<QPushButton*>(QString::fromLatin1(CommandDesigns[row].Name));
      Q_ASSERT(button != nullptr);
      Commands.push_back(std::make_unique<TPushButtonCommand>(button));
      Controls.Commands[row] = Commands.back().get();
    }
  }

  TBenchControls Controls;
  std::vector<std::unique_ptr<TSpinEditInput>> Inputs;
  std::vector<std::unique_ptr<TCheckBoxState>> Checks;
  std::vector<std::unique_ptr<TPushButtonCommand>> Commands;
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

TForm1::TForm1(QWidget* Parent, TPerformanceCounter Counter)
    : QWidget(Parent), ExecuteSaveDialog(ExecutePlatformSaveDialog), FUi(std::make_unique<Ui::TForm1>()) {
  InitFormResources();
  FUi->setupUi(this);
  // Tests run inside the click handlers and the window does not repaint
  // meanwhile; every pixel of it is covered by the panels, so there is no
  // background to erase, which keeps it from flickering.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);

  QFont stripFont = font();
  stripFont.setPixelSize(9);
  FUi->Panel5->setFont(stripFont);
  // The left half keeps its width; below the minimum sizes of the notebook
  // and the log the window shrinks no further.
  setMinimumSize(FUi->Panel2->width() + FUi->Panel4->width() + FUi->LogMemo->minimumWidth(),
                 FUi->Panel1->height() + FUi->Tabs->height() + FUi->Notebook1->minimumHeight());

  FControls = std::make_unique<TFormControls>(*this);
  FHarness = std::make_unique<TBenchHarness>(FControls->Controls, Counter);

  TBenchHarness& harness = *FHarness;
  QPlainTextEdit* memo = FUi->LogMemo;
  // The tab stops of a multi-line text box of the platform the log was
  // designed for, so that a result's rate follows its padded name within
  // the log's width (the font's own average width is wider, and pushed the
  // rates past the edge); a line longer than the log wraps, as there.
  memo->setTabStopDistance(DefaultTabStop(
      memo->fontMetrics().horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))));
  // That text box keeps about two pixels between its frame and the text, where
  // Qt keeps four: with four a ten-digit rate would wrap at the design width.
  memo->document()->setDocumentMargin(2);
  harness.LogMemo.OnLineAdded = [memo](const std::string& Line) {
    memo->appendPlainText(QString::fromStdString(Line));
  };
  harness.LogMemo.OnCleared = [memo] { memo->clear(); };

  for (const auto& command : FControls->Commands) {
    const TCommandDesign& d = CommandDesigns[&command - FControls->Commands.data()];
    TBenchCommand* sender = command.get();
    connect(command->Button(), &QPushButton::clicked, this,
            [&harness, &d, sender] { RunGuarded([&] { harness.RunCommand(d.Page, d.RunAll, sender); }); });
  }
  TBenchInput* size2 = FControls->Controls.Input("Size2");
  FUi->Size2->OnChange = [&harness, size2](QObject*) { RunGuarded([&] { harness.Size2Change(size2); }); };
  FUi->Tabs->OnChange = [this](QObject*) { TabChange(); };
  FUi->Clear->OnClick = [this](QObject*) { RunGuarded([this] { ClearClick(); }); };
  FUi->Save->OnClick = [this](QObject*) { RunGuarded([this] { SaveClick(); }); };
  FUi->Copy->OnClick = [this](QObject*) { RunGuarded([this] { CopyClick(); }); };

  AlignControls(this);
  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() { FHarness->FormCreate(); }

void TForm1::FormDestroy() { FHarness->FormDestroy(); }

void TForm1::ClearClick() { FHarness->ClearClick(); }

void TForm1::CopyClick() {
  FUi->LogMemo->selectAll();
  FUi->LogMemo->copy();
}

void TForm1::SaveClick() {
  // The pressed button repaints before the dialog covers the window.
  QCoreApplication::processEvents();
  const QString fileName = ExecuteSaveDialog(this);
  if (fileName.isEmpty()) return;
  FHarness->SaveLog(fileName.toStdString());
}

void TForm1::TabChange() { FUi->Notebook1->setCurrentIndex(FUi->Tabs->TabIndex()); }

void TForm1::AlignControls(QWidget* Parent) {
  std::vector<QWidget*> docked;
  std::vector<TDockItem> items;
  for (QObject* child : Parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isWindow()) continue;
    const TAlign align = AlignFromName(widget->property("Align").toString());
    if (align == alNone) continue;
    docked.push_back(widget);
    items.push_back({align, widget->geometry()});
  }
  // A panel's border width keeps its docked children that far from its edges.
  const int border = Parent->property("BorderWidth").toInt();
  const QRect client = Parent->rect().adjusted(border, border, -border, -border);
  const std::vector<QRect> bounds = DockLayout(client, items);
  for (std::size_t i = 0; i < docked.size(); ++i) docked[i]->setGeometry(bounds[i]);
  for (QWidget* widget : docked) AlignControls(widget);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  AlignControls(this);
}

void TForm1::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (FShown) return;
  FShown = true;
  // Opens centred on its screen.
  if (QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

QString ExecutePlatformSaveDialog(QWidget* Parent) {
  // No filter and no default extension: the name is taken as typed.
  return QFileDialog::getSaveFileName(Parent);
}

} // namespace tesrabench
