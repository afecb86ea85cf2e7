/*
 * Registers Tahoma from the first folder whose regular file loads, then builds the font by family
 * name; a Tahoma the desktop already knows serves as well, without a warning.
 */
#include "app/window/AppFont.h"

#include <QFileInfo>
#include <QFontDatabase>

namespace tesrabench {

QStringList TahomaCandidates() {
  return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/share/fonts/truetype/wine"),
          QStringLiteral("/usr/local/share/wine/fonts")};
}

QFont LoadFormFont(const QStringList& Candidates, QString* Warning) {
  bool found = false;
  for (const QString& folder : Candidates) {
    const QString regular = folder + QStringLiteral("/tahoma.ttf");
    if (!QFileInfo::exists(regular)) continue;
    // addApplicationFont returns -1 for a file it cannot load, and the search then goes on to the
    // next folder. The bold file's result is not checked, so a missing bold does not count as a
    // failure.
    found = QFontDatabase::addApplicationFont(regular) >= 0;
    const QString bold = folder + QStringLiteral("/tahomabd.ttf");
    if (QFileInfo::exists(bold)) QFontDatabase::addApplicationFont(bold);
    if (found) break;
  }
  if (!found && !QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
    if (Warning != nullptr)
      *Warning = QStringLiteral("the font Tahoma was not found (install fonts-wine); using the desktop's sans font");
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setPixelSize(11);
    return fallback;
  }
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}

} // namespace tesrabench
