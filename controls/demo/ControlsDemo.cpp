// A window with every control of the program in its kinds and states, for a
// person to try them by hand. Not installed.
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/WinXPThemes.h"
#include "controls/demo/DemoSections.h"
#include "platform/ThemeNotifier.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  platform::AttachThemeNotifier();
  controls::LoadThemeLibrary();

  QScrollArea Window;
  Window.setWindowTitle("Controls demo");
  Window.setWidgetResizable(true);
  auto* Content = new QWidget;
  auto* Sections = new QVBoxLayout(Content);
  Sections->addWidget(MakeDragSpinsSection(Content));
  Sections->addWidget(MakeXTabsSection(Content));

  Sections->addWidget(MakeXButtonsSection(Content));
  Sections->addStretch(1);
  Window.setWidget(Content);
  Window.resize(720, 560);
  Window.show();
  const int Result = App.exec();
  controls::UnloadThemeLibrary();
  platform::DetachThemeNotifier();
  return Result;
}
