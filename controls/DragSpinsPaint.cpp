#include "controls/DragSpins.h"

namespace controls {

void TDragSpinButton::DrawArrows(TCanvas&, TDragArea, int, int, int, int) {}
void TDragSpinButton::PaintFace(TCanvas&) {}
void TPositionPopup::PaintPopup(TCanvas&) {}
void TPositionPopup::PaintScale(TCanvas&) {}
void TPositionPopup::PaintThumb(TCanvas&) {}

} // namespace controls
