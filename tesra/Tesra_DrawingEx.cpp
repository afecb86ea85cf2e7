#include "tesra/Tesra_DrawingEx.h"
