#include "app/window/BenchMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>

#include "app/window/DockLayout.h"
#include "app/window/ErrorDialog.h"
#include "app/window/LogMemo.h"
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

// Enter clicks a focused push button, as Space does: the platform the form
// was designed for clicks on both, where Qt takes Enter only in dialogs.
class TEnterClicks : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(Watched);
    if (!enter || button == nullptr || !button->isEnabled() ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    button->click();
    return true;
  }
};

} // namespace

// The adapters of every input, check box and button of the form, found by
// the names of the design tables.
class TFormControls {
public:
  explicit TFormControls(QWidget& Form) {
    for (const TInputDesign& d : InputDesigns) {
      auto* edit = Form.findChild<controls::TDragSpinEdit*>(QString::fromLatin1(d.Name));
      Q_ASSERT(edit != nullptr);
      Inputs.push_back(std::make_unique<TSpinEditInput>(edit));
      Controls.*d.Field = Inputs.back().get();
    }
    for (const TCheckDesign& d : CheckDesigns) {
      auto* box = Form.findChild<QCheckBox*>(QString::fromLatin1(d.Name));
      Q_ASSERT(box != nullptr);
      Checks.push_back(std::make_unique<TCheckBoxState>(box));
      Controls.*d.Field = Checks.back().get();
    }
    for (const TCommandDesign& d : CommandDesigns) {
      auto* button = Form.findChild<QPushButton*>(QString::fromLatin1(d.Name));
      Q_ASSERT(button != nullptr);
      Commands.push_back(std::make_unique<TPushButtonCommand>(button));
      Controls.*d.Field = Commands.back().get();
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
  TLogMemo* memo = FUi->LogMemo;
  // That text box keeps about two pixels between its frame and the text, where
  // Qt keeps four: with four a ten-digit rate would wrap at the design width.
  memo->document()->setDocumentMargin(2);
  // The tab stops of a multi-line text box of the platform the log was
  // designed for, so that a result's rate follows its padded name within
  // the log's width (the font's own average width is wider, and pushed the
  // rates past the edge); a line longer than the log wraps, as there.
  memo->SetDesignTabStop(DefaultTabStop(
      memo->fontMetrics().horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))));
  memo->setAccessibleName(QStringLiteral("Results"));
  FUi->Tabs->setAccessibleName(QStringLiteral("Pages"));
  FUi->Tabs2->setAccessibleName(QStringLiteral("Log"));
  harness.LogMemo.OnLineAdded = [memo](const std::string& Line) { memo->AppendLine(QString::fromStdString(Line)); };
  harness.LogMemo.OnCleared = [memo] { memo->clear(); };

  // The labels take the width of their text, from their left edge, as the
  // design's labels size themselves: a font a pixel wider than the one the
  // bounds were drawn with would clip them.
  for (QLabel* label : findChildren<QLabel*>())
    label->resize(label->fontMetrics().horizontalAdvance(label->text()), label->height());
  // The notebook's pages carry the captions of their tabs for a screen reader.
  for (int i = 0; i < FUi->Notebook1->count() && i < FUi->Tabs->Tabs().Count(); ++i)
    FUi->Notebook1->widget(i)->setAccessibleName(FUi->Tabs->Tabs().Items(i).Caption());

  auto* enterClicks = new TEnterClicks(this);
  for (const auto& command : FControls->Commands) command->Button()->installEventFilter(enterClicks);
  SetUpKeys();

  for (const auto& command : FControls->Commands) {
    const TCommandDesign& d = CommandDesigns[&command - FControls->Commands.data()];
    using TClick = void (TBenchHarness::*)(TBenchCommand*);
    TClick click = nullptr;
    switch (d.Page) {
    case bpPixels: click = d.RunAll ? &TBenchHarness::bAllPixelClick : &TBenchHarness::bPixelClick; break;
    case bpLines: click = d.RunAll ? &TBenchHarness::bAllLinesClick : &TBenchHarness::bLineClick; break;
    case bpTransfer: click = d.RunAll ? &TBenchHarness::bAllTransferClick : &TBenchHarness::bTransferClick; break;
    case bpMisc: click = &TBenchHarness::bMiscClick; break;
    }
    TBenchCommand* sender = command.get();
    connect(command->Button(), &QPushButton::clicked, this,
            [&harness, click, sender] { RunGuarded([&] { (harness.*click)(sender); }); });
  }
  TBenchInput* size2 = FControls->Controls.Size2;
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
  // What the box shows, the reader's own edits included.
  TBenchLog shown;
  for (const QString& line : FUi->LogMemo->Lines()) shown.Add(line.toStdString());
  shown.SaveToFile(fileName.toStdString());
}

void TForm1::SetUpKeys() {
  // The page tabs from anywhere in the window, as tabbed windows do.
  auto pageKeys = [this](std::initializer_list<QKeySequence> Keys, int Direction) {
    for (const QKeySequence& key : Keys)
      connect(new QShortcut(key, this), &QShortcut::activated, this,
              [this, Direction] { FUi->Tabs->PickNeighbour(Direction); });
  };
  pageKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
  // Shift+Tab arrives as Backtab; the shortcut map matches it to Shift+Tab.
  pageKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}, -1);
  struct TToolKey {
    controls::TXToolBtn* Button;
    QKeySequence Key;
    const char* Tip;
  };
  const TToolKey toolKeys[] = {
      {FUi->Clear, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), "Clear the log"},
      {FUi->Save, QKeySequence(QKeySequence::Save), "Save the log to a file"},
      {FUi->Copy, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "Copy the whole log to the clipboard"},
  };
  for (const TToolKey& k : toolKeys) {
    k.Button->SetShortcut(k.Key);
    k.Button->setToolTip(QStringLiteral("%1 (%2)").arg(QLatin1String(k.Tip), k.Key.toString(QKeySequence::NativeText)));
  }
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
    // The bounds of the design, taken before the first layout: a control
    // squeezed by a small window keeps them, and gets them back when the
    // window grows again.
    QVariant design = widget->property("DesignBounds");
    if (!design.isValid()) {
      design = widget->geometry();
      widget->setProperty("DesignBounds", design);
    }
    docked.push_back(widget);
    items.push_back({align, design.toRect()});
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
