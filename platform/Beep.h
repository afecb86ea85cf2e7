// The system's default sound.
#pragma once

#include <functional>

namespace platform {

// Plays the default beep (QApplication::beep; nothing without an application).
void Beep();
// Routes Beep elsewhere (an empty handler restores the default): tests
// count beeps this way without a sound device.
void SetBeepHandler(std::function<void()> Handler);

} // namespace platform
