// The program entry of the benchmark's window.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>

#include "app/window/AppFont.h"
#include "app/window/BenchMain.h"
#include "platform/ThemeNotifier.h"

namespace {

void DescribeCommandLine(QCommandLineParser& Parser) {
  Parser.setApplicationDescription(
      QStringLiteral("Measures the Tesra raster library beside the platform's own drawing, in a window.\n"
                     "For the terminal, reports and comparisons use tesrabench-cli."));
  Parser.addHelpOption();
  Parser.addVersionOption();
}

// Help and version are answered before the window system is asked for a
// display, so that they work over ssh and in scripts without one.
bool AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
      if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("tesrabench"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.5"));
  if (AsksForHelpOrVersion(argc, argv)) {
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // Prints and exits (as it does for an unknown option).
    parser.process(core);
    return 0;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tesra Bench"));
  QApplication::setDesktopFileName(QStringLiteral("tesrabench"));
  // Theme, style and palette changes reach the controls that follow them.
  platform::AttachThemeNotifier();

  QCommandLineParser parser;
  DescribeCommandLine(parser);
  parser.process(application);

  QString warning;
  application.setFont(tesrabench::LoadFormFont(tesrabench::TahomaCandidates(), &warning));
  if (!warning.isEmpty()) std::fprintf(stderr, "tesrabench: %s\n", qPrintable(warning));

  tesrabench::TForm1 form;
  form.show();
  return application.exec();
}
