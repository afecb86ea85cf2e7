// Docking of child controls, as the form describes its panels: a control
// aligned to the top, bottom, left or right edge keeps its height (or width)
// and takes the whole remaining breadth of that edge; the client-aligned
// control takes what is left. Plain arithmetic on rectangles, so the
// window's resizing is tested without a display.
#pragma once

#include <QRect>
#include <QString>
#include <vector>

namespace tesrabench {

enum TAlign : int { alNone, alTop, alBottom, alLeft, alRight, alClient };

// "alTop" and the like, as the form file names them; alNone for anything else.
TAlign AlignFromName(const QString& Name);

struct TDockItem {
  TAlign Align;
  // The control's bounds before the layout: the size it keeps, and the
  // position that orders controls of the same alignment (the topmost top
  // control docks first, the rightmost right control docks first, ...).
  QRect Bounds;
};

// The bounds of every item inside Client, in the order of Items. Items
// with alNone keep their bounds. Sizes never go below 0.
std::vector<QRect> DockLayout(const QRect& Client, const std::vector<TDockItem>& Items);

// The default tab stop of a multi-line text box on the platform the form
// was designed for: 32 dialog units, that is eight times the dialog average
// character width, which is the width of the 52 letters A to Z and a to z
// (LettersWidth) over 52, rounded as (LettersWidth / 26 + 1) / 2.
int DefaultTabStop(int LettersWidth);

} // namespace tesrabench
