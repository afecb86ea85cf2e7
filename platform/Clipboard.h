// The system clipboard's image, read and written through the platform's
// image classes.
#pragma once

#include <QImage>

#include "tesra/Tesra.h"

namespace platform {

using tesra::TPersistent;

// The system clipboard (QClipboard; needs a QGuiApplication).
class TClipboard : public TPersistent {
public:
  void Assign(TPersistent* Source) override;
  // The image on the clipboard, null when it holds none.
  QImage Image() const;
  const char* ClassName() const override { return "TClipboard"; }

protected:
  void AssignTo(TPersistent* Dest) override;
};

TClipboard& Clipboard();

} // namespace platform
