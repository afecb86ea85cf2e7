// The platform's drawing, on QImage and QPainter, one header per concern:
// colours, the drawing tools, the line walk, the canvas and device
// context, bitmaps, pictures and the clipboard. Nothing here draws through
// Tesra: the benchmark sets the platform beside the library.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Clipboard.h"
#include "platform/Colors.h"
#include "platform/GraphicsObjects.h"
#include "platform/LinePixels.h"
#include "platform/Picture.h"
