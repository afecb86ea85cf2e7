// What the window's tests share: the application (made by the test main)
// with the form's font and title, and a fixture that holds the window with
// its error dialog replaced by a list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/BenchTestSupport.h"
#include "app/window/AppFont.h"
#include "app/window/BenchMain.h"
#include "app/window/ErrorDialog.h"
#include "controls/DragSpins.h"
#include "controls/XButtons.h"
#include "controls/XTabs.h"

namespace tesrabench::testing {

inline void UseFormFont() {
  static const bool done = [] {
    QApplication::setApplicationDisplayName(QStringLiteral("Tesra Bench"));
    QApplication::setFont(LoadFormFont(TahomaCandidates(), nullptr));
    return true;
  }();
  (void)done;
}

class WindowTest : public ::testing::Test {
protected:
  explicit WindowTest(TPerformanceCounter Counter = GrowingCounter()) : Form((UseFormFont(), nullptr), Counter) {
    ExceptionDialog() = [this](const QString& Text) { Errors.push_back(Text); };
  }
  ~WindowTest() override {
    ExceptionDialog() = [](const QString&) {};
  }

  QWidget* Find(const char* Name) { return Form.findChild<QWidget*>(QString::fromLatin1(Name)); }
  QPushButton* Button(const char* Name) { return Form.findChild<QPushButton*>(QString::fromLatin1(Name)); }
  controls::TDragSpinEdit* Spin(const char* Name) {
    return Form.findChild<controls::TDragSpinEdit*>(QString::fromLatin1(Name));
  }
  template <typename T>
  T* Get(const char* Name) {
    return Form.findChild<T*>(QString::fromLatin1(Name));
  }
  QPlainTextEdit* Memo() { return Get<QPlainTextEdit>("LogMemo"); }
  controls::TXTabControl* Tabs() { return Get<controls::TXTabControl>("Tabs"); }
  QStackedWidget* Notebook() { return Get<QStackedWidget>("Notebook1"); }
  // A click on a test button, and the wait for its line (the test runs on
  // the window's worker thread).
  void Press(const char* Name) {
    QTest::mouseClick(Button(Name), Qt::LeftButton);
    Form.WaitUntilIdle();
  }
  void ClickTool(const char* Name) {
    auto* b = Get<controls::TXToolBtn>(Name);
    b->OnClick(b);
  }
  QStringList LogLines() { return Memo()->toPlainText().split(QLatin1Char('\n')); }
  static QString NameOf(const QString& Line) { return Line.section(QLatin1Char('\t'), 0, 0).trimmed(); }
  // Small counts, so that every test of every page is quick.
  void QuickCounts() {
    Spin("Count1")->SetValue(20);
    Spin("Count2")->SetValue(5);
    Spin("Count3")->SetValue(1);
    Spin("SrcSize")->SetValue(8);
    Spin("DstSize")->SetValue(8);
    Spin("eMiscCount")->SetValue(1);
    Spin("eMiscSize")->SetValue(8);
  }

  // Save's dialog answers with a file in a folder of the test's own and
  // counts how often it was asked.
  void AnswerSaveDialog() {
    SaveFile = SaveFolder.filePath(QStringLiteral("results.txt"));
    Form.ExecuteSaveDialog = [this](QWidget*) {
      ++SaveAsked;
      return SaveFile;
    };
  }
  static std::string ReadFile(const QString& Name) {
    std::ifstream in(Name.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TForm1 Form;
  std::vector<QString> Errors;
  QTemporaryDir SaveFolder;
  QString SaveFile;
  int SaveAsked = 0;
};

} // namespace tesrabench::testing

// Rectangles in failure messages as left, top, width, height.
inline void PrintTo(const QRect& R, std::ostream* Out) {
  *Out << "(" << R.x() << ", " << R.y() << ", " << R.width() << ", " << R.height() << ")";
}
