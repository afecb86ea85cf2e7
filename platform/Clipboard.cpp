/*
 * Moves images between the system clipboard and the bitmap classes. Writing hands over a QImage, a
 * TBitmap32 being converted through a temporary TBitmap first; reading into a TBitmap32 goes
 * through a TPicture. Other types fall to TPersistent.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/Bitmap32Conversion.h"
#include "platform/Colors.h"
#include "platform/Picture.h"

namespace platform {

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

QImage TClipboard::Image() const {
  // Without a GUI application reading gives a null image, whereas Assign throws.
  if (!HasGuiApplication()) return QImage();
  return QGuiApplication::clipboard()->image();
}

void TClipboard::Assign(TPersistent* Source) {
  if (!HasGuiApplication()) throw tesra::Exception("Cannot open clipboard");
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    // The deep copy keeps later drawing on the bitmap away from the clipboard's pixels.
    QGuiApplication::clipboard()->setImage(bitmap->Image().copy());
    return;
  }
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Source)) {
    TBitmap temporary;
    FillBitmapFromBitmap32(temporary, *bitmap32);
    QGuiApplication::clipboard()->setImage(temporary.Image().copy());
    return;
  }
  TPersistent::Assign(Source);
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
    TPicture picture;
    picture.Assign(this);
    // With no graphic Dest becomes 0 x 0 rather than keeping old pixels.
    if (picture.Graphic() == nullptr) {
      bitmap32->SetSize(0, 0);
      return;
    }
    // Rect equals the new size, so nothing is scaled; the result is opaque.
    AssignBitmap32FromGraphic(*bitmap32, *picture.Graphic(), picture.Width(), picture.Height(),
                              TRect{0, 0, picture.Width(), picture.Height()});
    return;
  }
  TPersistent::AssignTo(Dest);
}

} // namespace platform
