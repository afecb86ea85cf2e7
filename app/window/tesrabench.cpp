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

// Where the window system's plugin would find no display, Qt gives up with
// an abort, before the options are even read. The plugin is the -platform
// argument's, else QT_QPA_PLATFORM's, else Wayland's or X11's by what the
// session offers; only those two need a display named in the environment.
bool DisplayMissing(int argc, char** argv) {
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  for (int i = 1; i < argc; ++i) {
    if ((std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) && i + 1 < argc)
      platform = argv[i + 1];
  }
  const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty()) return !x11 && !wayland;
  // A list ("wayland;xcb") is tried in turn: one plugin that can start is enough.
  for (QByteArray name : platform.split(';')) {
    // A plugin's arguments follow a colon: "xcb:display=...".
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) name.truncate(colon);
    name = name.trimmed();
    if (name == "xcb" ? x11 : name.startsWith("wayland") ? wayland : true) return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("tesrabench"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.5"));
  const bool noDisplay = DisplayMissing(argc, argv);
  if (AsksForHelpOrVersion(argc, argv) || noDisplay) {
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // Prints and exits for help, version and an unknown option.
    parser.process(core);
    if (!noDisplay) return 0;
    std::fprintf(stderr, "tesrabench: no display to open the window on (DISPLAY is not set); "
                         "tesrabench-cli runs the benchmark in a terminal\n");
    return 1;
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
