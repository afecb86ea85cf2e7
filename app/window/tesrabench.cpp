// The program entry of the benchmark's window.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "app/window/AppFont.h"
#include "app/window/BenchMain.h"
#include "platform/ThemeNotifier.h"

int main(int argc, char** argv) {
  // Must exist before any widget or font is made, and outlives the form, which is declared later
  // and so destroyed first.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tesrabench"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tesra Bench"));
  QApplication::setApplicationVersion(QStringLiteral("1.5"));
  QApplication::setDesktopFileName(QStringLiteral("tesrabench"));
  // Theme, style and palette changes reach the controls that follow them.
  platform::AttachThemeNotifier();

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Measures the Tesra raster library beside the platform's own drawing, in a window.\n"
                     "For the terminal, reports and comparisons use tesrabench-cli."));
  parser.addHelpOption();
  parser.addVersionOption();
  // Exits the process itself after --help, --version or an unknown option, so no window appears
  // then.
  parser.process(application);

  QString warning;
  // Set before the form is constructed, so its widgets start out with this font.
  application.setFont(tesrabench::LoadFormFont(tesrabench::TahomaCandidates(), &warning));
  // A font warning goes to stderr and start-up continues.
  if (!warning.isEmpty()) std::fprintf(stderr, "tesrabench: %s\n", qPrintable(warning));

  tesrabench::TForm1 form;
  form.show();
  return application.exec();
}
