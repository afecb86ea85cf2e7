// The benchmark's main window: the four pages of inputs and test buttons
// on the left, the results log with its tool strip on the right. The form
// file (BenchMain.ui) creates and sets up every control; this class docks
// them, hands them to the harness it owns and wires the handlers.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/core/BenchHarness.h"

namespace Ui {
class TForm1;
} // namespace Ui

namespace tesrabench {

class TFormControls;

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(QWidget* Parent = nullptr, TPerformanceCounter Counter = SteadyClockCounter());
  ~TForm1() override;

  TBenchHarness& Harness() { return *FHarness; }

  // Asks for the file Save writes; an empty name cancels. The platform's
  // save dialog (no filter, no default extension) unless a test replaces it.
  std::function<QString(QWidget* Parent)> ExecuteSaveDialog;

  void ClearClick();
  void CopyClick();
  void SaveClick();
  void TabChange();

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void FormCreate();
  void FormDestroy();
  // The page keys and the tool buttons' shortcuts, named in their tool tips.
  void SetUpKeys();
  // Docks the children of Parent that carry an "Align" property, then theirs.
  void AlignControls(QWidget* Parent);

  std::unique_ptr<Ui::TForm1> FUi;
  std::unique_ptr<TFormControls> FControls;
  std::unique_ptr<TBenchHarness> FHarness;
  bool FShown = false;
};

// The default of ExecuteSaveDialog.
QString ExecutePlatformSaveDialog(QWidget* Parent);

} // namespace tesrabench
