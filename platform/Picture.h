// A holder of one graphic, which a bitmap or the library's bitmap assigns
// itself to and from.
#pragma once

#include <memory>

#include "platform/Bitmap.h"

namespace platform {

// A holder of one graphic.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Takes ownership.
  void SetGraphic(std::unique_ptr<TGraphic> Value) { FGraphic = std::move(Value); }
  // The picture's graphic as a bitmap, which replaces any other graphic.
  TBitmap& Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  void Assign(TPersistent* Source) override;
  const char* ClassName() const override { return "TPicture"; }

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TGraphic> FGraphic;
};

} // namespace platform
