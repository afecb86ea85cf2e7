// Block and stretched transfers between bitmaps; the kernel resampler they
// use for the smooth filters is Tesra_Resampler.h.
#pragma once

#include <cstdint>
#include <vector>

#include "tesra/Tesra.h"
#include "tesra/Tesra_Dispatch.h"
#include "tesra/Tesra_Resampler.h"

namespace tesra {

// Copies SrcRect of Src onto DstRect of Dst, scaled with StretchFilter where
// the sizes differ, combining each pixel by CombineOp. Only pixels inside
// DstClip, DstRect and Dst's bounds change; neither bitmap is notified.
void StretchTransfer(TBitmap32* Dst, TRect DstRect, TRect DstClip, TBitmap32* Src, TRect SrcRect,
                     TStretchFilter StretchFilter, TDrawMode CombineOp, const TPixelCombineEvent& CombineCallBack);

// Refills the transfer routine table for Level (SelectSimdLevel calls it
// for every unit).
void SelectTransformRoutines(TSimdLevel Level);

} // namespace tesra
