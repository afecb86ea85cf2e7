#include "tesra/Tesra_Transforms.h"
