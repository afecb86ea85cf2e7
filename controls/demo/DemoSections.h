// One section of the controls demo per unit; each is built by a function in
// its own file so that every unit adds its controls without touching the
// others'.
#pragma once

class QWidget;

// The drag spin buttons in every kind and state, and drag spin edits.
QWidget* MakeDragSpinsSection(QWidget* Parent);
// The tab strips: the window's two, a vetoing one, upwards, stretched and squeezed.
QWidget* MakeXTabsSection(QWidget* Parent);
// The glyph buttons: tool buttons, display modes, groups, repeat, menus.
QWidget* MakeXButtonsSection(QWidget* Parent);
