#include "app/window/BenchMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// The adapters answer from the widgets, except while a test runs on the
// worker thread: then they answer from a copy taken on the interface thread
// before it started, and keep what the test writes (the run-all's Blend,
// a count set back) for the widgets once it is done. The worker never
// touches a widget.
class TSpinEditInput : public TBenchInput {
public:
  explicit TSpinEditInput(controls::TDragSpinEdit* Edit) : FEdit(Edit) {}
  long double Value() override { return FFrozen ? FValue : FEdit->Value(); }
  void SetValue(long double Value) override {
    if (!FFrozen) {
      FEdit->SetValue(Value);
      return;
    }
    FValue = FMaxValue > FMinValue ? std::clamp(Value, FMinValue, FMaxValue) : Value;
    FValueWritten = true;
  }
  long double MinValue() const override { return FFrozen ? FMinValue : FEdit->MinValue(); }
  long double MaxValue() const override { return FFrozen ? FMaxValue : FEdit->MaxValue(); }
  void SetMaxValue(long double Value) override {
    if (!FFrozen) {
      FEdit->SetMaxValue(Value);
      return;
    }
    FMaxValue = Value;
    FMaxWritten = true;
  }

  void Freeze() {
    FValue = FEdit->Value();
    FMinValue = FEdit->MinValue();
    FMaxValue = FEdit->MaxValue();
    FValueWritten = FMaxWritten = false;
    FFrozen = true;
  }
  void Thaw() {
    FFrozen = false;
    if (FMaxWritten) FEdit->SetMaxValue(FMaxValue);
    if (FValueWritten) FEdit->SetValue(FValue);
  }

private:
  controls::TDragSpinEdit* FEdit;
  bool FFrozen = false;
  bool FValueWritten = false;
  bool FMaxWritten = false;
  long double FValue = 0, FMinValue = 0, FMaxValue = 0;
};

class TCheckBoxState : public TBenchCheck {
public:
  explicit TCheckBoxState(QCheckBox* Box) : FBox(Box) {}
  bool Checked() const override { return FFrozen ? FChecked : FBox->isChecked(); }
  void SetChecked(bool Value) override {
    if (!FFrozen) {
      FBox->setChecked(Value);
      return;
    }
    FChecked = Value;
    FWritten = true;
  }

  void Freeze() {
    FChecked = FBox->isChecked();
    FWritten = false;
    FFrozen = true;
  }
  void Thaw() {
    FFrozen = false;
    if (FWritten) FBox->setChecked(FChecked);
  }

private:
  QCheckBox* FBox;
  bool FFrozen = false;
  bool FWritten = false;
  bool FChecked = false;
};

// A button's caption and Tag do not change: they are read once, so that
// the worker can ask for them.
class TPushButtonCommand : public TBenchCommand {
public:
  explicit TPushButtonCommand(QPushButton* Button)
      : FButton(Button), FCaption(Button->text().toStdString()), FTag(Button->property("Tag").toInt()) {}
  std::string Caption() const override { return FCaption; }
  int Tag() const override { return FTag; }
  QPushButton* Button() const { return FButton; }

private:
  QPushButton* FButton;
  std::string FCaption;
  int FTag;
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

  void Freeze() {
    for (auto& input : Inputs) input->Freeze();
    for (auto& check : Checks) check->Freeze();
  }
  void Thaw() {
    for (auto& input : Inputs) input->Thaw();
    for (auto& check : Checks) check->Thaw();
  }

  TBenchControls Controls;
  std::vector<std::unique_ptr<TSpinEditInput>> Inputs;
  std::vector<std::unique_ptr<TCheckBoxState>> Checks;
  std::vector<std::unique_ptr<TPushButtonCommand>> Commands;
};

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

// Input while a test runs goes nowhere: no other command may start before
// the running one's line is in the log. Painting, resizing, the clipboard
// and closing the window go on.
class TInputBlocker : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop: return true;
    default: return false;
    }
  }
};

TForm1::TForm1(QWidget* Parent, TPerformanceCounter Counter)
    : QWidget(Parent), ExecuteSaveDialog(ExecutePlatformSaveDialog), FUi(std::make_unique<Ui::TForm1>()) {
  InitFormResources();
  FUi->setupUi(this);
  // Every pixel of the window is covered by the panels, so there is no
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
  // Lines come from the worker while a test runs: they reach the box
  // through the interface thread's queue, in order, before the run's end.
  harness.LogMemo.OnLineAdded = [memo](const std::string& Line) {
    QMetaObject::invokeMethod(
        memo, [memo, text = QString::fromStdString(Line)] { memo->AppendLine(text); }, Qt::AutoConnection);
  };
  harness.OnTestStart = [this](const TBenchCommand* Sender) {
    QMetaObject::invokeMethod(
        this, [this, name = QString::fromStdString(Sender->Caption())] { ShowRunning(name); }, Qt::AutoConnection);
  };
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
    TBenchCommand* sender = command.get();
    connect(command->Button(), &QPushButton::clicked, this, [this, &harness, &d, sender] {
      RunInBackground([&harness, &d, sender] { harness.RunCommand(d.Page, d.RunAll, sender); });
    });
  }
  TBenchInput* size2 = FControls->Controls.Input("Size2");
  FUi->Size2->OnChange = [&harness, size2](QObject*) { RunGuarded([&] { harness.Size2Change(size2); }); };
  FUi->Tabs->OnChange = [this](QObject*) { TabChange(); };
  FUi->Clear->OnClick = [this](QObject*) { RunGuarded([this] { ClearClick(); }); };
  FUi->Save->OnClick = [this](QObject*) { RunGuarded([this] { SaveClick(); }); };
  FUi->Copy->OnClick = [this](QObject*) { RunGuarded([this] { CopyClick(); }); };

  // The caption counts the seconds of the running test, so that a long one
  // is seen to be running rather than hung.
  FBusyTick.setInterval(250);
  connect(&FBusyTick, &QTimer::timeout, this, &TForm1::ShowBusyCaption);

  AlignControls(this);
  FormCreate();
}

TForm1::~TForm1() {
  // Closing the window during a test ends the program at once (closeEvent);
  // a window destroyed by its owner waits for the test instead.
  if (FWorker.joinable()) FWorker.join();
  if (FBusy) EndBusy();
  FormDestroy();
}

void TForm1::RunInBackground(std::function<void()> Run) {
  if (FBusy) return;
  FBusy = true;
  // Everything the test reads of the form is read here, on this thread.
  FControls->Freeze();
  FTitle = windowTitle();
  if (!FBlocker) FBlocker = std::make_unique<TInputBlocker>();
  qApp->installEventFilter(FBlocker.get());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FBusyTick.start();
  FWorker = std::thread([this, Run = std::move(Run)] {
    QString error;
    try {
      Run();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    QMetaObject::invokeMethod(
        this, [this, error] { TestFinished(error); }, Qt::QueuedConnection);
  });
}

void TForm1::ShowRunning(const QString& Name) {
  if (!FBusy) return;
  FRunning = Name;
  FRunningSince.start();
  ShowBusyCaption();
}

void TForm1::ShowBusyCaption() {
  if (!FBusy || FRunning.isEmpty()) return;
  const qint64 seconds = FRunningSince.elapsed() / 1000;
  QString caption = QStringLiteral("Running ") + FRunning;
  if (seconds > 0) caption += QStringLiteral(", %1 s").arg(seconds);
  if (caption != windowTitle()) setWindowTitle(caption);
}

void TForm1::TestFinished(const QString& Error) {
  FWorker.join();
  EndBusy();
  if (!Error.isEmpty()) ShowException(Error);
}

void TForm1::EndBusy() {
  FBusy = false;
  FBusyTick.stop();
  FRunning.clear();
  qApp->removeEventFilter(FBlocker.get());
  QApplication::restoreOverrideCursor();
  setWindowTitle(FTitle);
  // What the test wrote into the form (the run-all's Blend) reaches the widgets.
  RunGuarded([this] { FControls->Thaw(); });
}

void TForm1::WaitUntilIdle() {
  while (FBusy) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TForm1::closeEvent(QCloseEvent* Event) {
  if (!FBusy) {
    QWidget::closeEvent(Event);
    return;
  }
  // The timed loop cannot be stopped where it is, and the user asked to
  // leave: the program ends now, without waiting for the test.
  std::fflush(nullptr);
  std::_Exit(0);
}

void TForm1::FormCreate() { FHarness->FormCreate(); }

void TForm1::FormDestroy() { FHarness->FormDestroy(); }

void TForm1::ClearClick() {
  if (!FBusy) FHarness->ClearClick();
}

void TForm1::CopyClick() {
  if (FBusy) return;
  FUi->LogMemo->selectAll();
  FUi->LogMemo->copy();
}

void TForm1::SaveClick() {
  if (FBusy) return;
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
