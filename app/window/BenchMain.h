// The benchmark's main window: the four pages of inputs and test buttons
// on the left, the results log with its tool strip on the right. The form
// file (BenchMain.ui) creates and sets up every control; this class docks
// them, hands them to the harness it owns and wires the handlers.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/BenchHarness.h"

namespace Ui {
class TForm1;
} // namespace Ui

namespace tesrabench {

class TFormControls;
class TInputBlocker;

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(QWidget* Parent = nullptr, TPerformanceCounter Counter = SteadyClockCounter());
  ~TForm1() override;

  TBenchHarness& Harness() { return *FHarness; }

  // Asks for the file Save writes; an empty name cancels. The platform's
  // save dialog (no filter, no default extension) unless a test replaces it.
  std::function<QString(QWidget* Parent)> ExecuteSaveDialog;

  // The log commands do nothing while a test runs.
  void ClearClick();
  void CopyClick();
  void SaveClick();
  void TabChange();

  // A test runs on a worker thread while the window stays painted, shows
  // the wait cursor and the test's name in its caption, and takes no input
  // but closing, which ends the program at once.
  bool Busy() const { return FBusy; }
  // Handles events until the running test's line is in the log.
  void WaitUntilIdle();

protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void FormCreate();
  void FormDestroy();
  // The page keys and the tool buttons' shortcuts, named in their tool tips.
  void SetUpKeys();
  // Docks the children of Parent that carry an "Align" property, then theirs.
  void AlignControls(QWidget* Parent);
  // Runs a test button's handler on the worker; ignored while one runs.
  void RunInBackground(std::function<void()> Run);
  void ShowRunning(const QString& Name);
  void ShowBusyCaption();
  void TestFinished(const QString& Error);
  void EndBusy();

  std::unique_ptr<Ui::TForm1> FUi;
  std::unique_ptr<TFormControls> FControls;
  std::unique_ptr<TBenchHarness> FHarness;
  bool FShown = false;
  bool FBusy = false;
  std::thread FWorker;
  std::unique_ptr<TInputBlocker> FBlocker;
  QString FTitle;
  QString FRunning;
  QElapsedTimer FRunningSince;
  QTimer FBusyTick;
};

// The default of ExecuteSaveDialog.
QString ExecutePlatformSaveDialog(QWidget* Parent);

} // namespace tesrabench
