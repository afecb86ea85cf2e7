// What a screen reader sees of our own controls, where Qt's defaults see a
// nameless filler: the tab strip as a list of page tabs, each with its
// caption, selection and a press that picks it; a glyph button as a push
// button with its caption, tool tip and shortcut; a number edit as a spin
// box named by its label, with its value, limits and step.
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace controls {

// Installs the factory once; every control's constructor calls it, so any
// program that uses the controls has it.
void InstallControlsAccessibility();

// The factory itself (class name as Qt's meta-object gives it).
QAccessibleInterface* ControlsAccessibleFactory(const QString& ClassName, QObject* Object);

// A caption as it reads aloud: each "&" that marks a mnemonic dropped, "&&"
// read as one "&".
QString StripMnemonic(const QString& Caption);

} // namespace controls
