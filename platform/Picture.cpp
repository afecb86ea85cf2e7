/*
 * Moves images into and out of a picture that owns at most one graphic. Assign takes from another
 * picture, a bitmap or the clipboard and writes through Bitmap(), which supplies a bitmap when
 * none is held; AssignTo fills a library bitmap from whatever graphic is there.
 */
#include "platform/Picture.h"

#include "platform/Bitmap32Conversion.h"
#include "platform/Clipboard.h"

namespace platform {

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TBitmap& TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get());
  // Reached for an empty picture as well as for another kind of graphic, which is destroyed below;
  // pointers obtained from Graphic() then dangle.
  if (bitmap == nullptr) {
    auto created = std::make_unique<TBitmap>();
    bitmap = created.get();
    FGraphic = std::move(created);
  }
  return *bitmap;
}

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    FGraphic.reset();
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    if (picture == this) return;
    // Only a bitmap is copied; a source without one leaves this picture empty.
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture->Graphic()))
      Bitmap().Assign(bitmap);
    else
      FGraphic.reset();
    return;
  }
  if (dynamic_cast<TBitmap*>(Source) != nullptr || dynamic_cast<tesra::TBitmap32*>(Source) != nullptr) {
    Bitmap().Assign(Source);
    return;
  }
  if (dynamic_cast<TClipboard*>(Source) != nullptr) {
    const QImage image = Clipboard().Image();
    if (image.isNull()) {
      FGraphic.reset();
      return;
    }
    TBitmap& bitmap = Bitmap();
    const bool hasAlpha = image.hasAlphaChannel();
    bitmap.SetPixelFormat(hasAlpha ? pf32bit : pf24bit);
    bitmap.SetWidth(image.width());
    bitmap.SetHeight(image.height());
    QPainter painter(&bitmap.Image());
    // Source mode replaces the pixels, alpha included, instead of blending the image over what the
    // bitmap held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* bitmap32 = dynamic_cast<tesra::TBitmap32*>(Dest)) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) {
      AssignBitmap32FromBitmap(*bitmap32, *bitmap);
    } else if (FGraphic) {
      AssignBitmap32FromGraphic(*bitmap32, *FGraphic, FGraphic->Width(), FGraphic->Height(),
                                TRect{0, 0, Width(), Height()});
    } else {
      // A picture without a graphic has nothing to give: the copy is empty.
      bitmap32->SetSize(0, 0);
    }
    return;
  }
  TPersistent::AssignTo(Dest);
}

} // namespace platform
