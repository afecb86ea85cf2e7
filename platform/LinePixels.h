// The classic integer walk of a one-pixel line, whole or clipped.
#pragma once

#include <vector>

#include "tesra/Tesra.h"

namespace platform {

using tesra::TPoint;
using tesra::TRect;

// The pixels a one-pixel line from From to To sets, in walking order, the
// end point left out: one pixel per step of the longer axis; the other
// coordinate is the exact one rounded to nearest, a tie going to the
// larger coordinate, so the line's pixels do not depend on its direction.
void LinePixels(TPoint From, TPoint To, std::vector<TPoint>& Pixels);
// The same pixels, only those inside Clip (right and bottom exclusive),
// found without walking the parts outside: a line may be long.
void LinePixels(TPoint From, TPoint To, const TRect& Clip, std::vector<TPoint>& Pixels);

} // namespace platform
