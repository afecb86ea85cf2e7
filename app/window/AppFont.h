// The window's font: Tahoma at 11 pixels, as the form was designed. Debian
// ships a free Tahoma with its Windows compatibility fonts outside the
// fontconfig paths, so the program registers it itself.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tesrabench {

// Where the font files are looked for, first match wins.
QStringList TahomaCandidates();

// Registers the regular and bold Tahoma found among Candidates and returns
// the form's font: Tahoma, 11 pixels. Where none is found, the desktop's
// sans font at 11 pixels, and Warning names what was missing.
QFont LoadFormFont(const QStringList& Candidates, QString* Warning);

} // namespace tesrabench
