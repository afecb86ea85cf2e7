// The platform's image list: images of one fixed cell size, each with a
// one-bit mask, drawn transparently where the mask is set. Lists tell the
// controls that show their images about every change (change links) and
// about their own destruction (free notices), so no control keeps a
// reference to a list that is gone.
#pragma once

#include <QImage>

#include <functional>
#include <vector>

#include "platform/Graphics.h"
#include "platform/MonoBitmap.h"

namespace platform {

// A request the object cannot carry out in its current state.
class EInvalidOperation : public tesra::Exception {
public:
  using tesra::Exception::Exception;
};

class TCustomImageList;

// Registered with a list; its OnChange hears of every change of the list.
// A link unregisters itself when it goes away first; when the list goes
// first, Sender becomes null.
class TChangeLink : public tesra::TObject {
public:
  TChangeLink() = default;
  ~TChangeLink() override;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  TCustomImageList* Sender() const { return FSender; }
  // Fires OnChange with the list as Sender.
  void Change();
  tesra::TNotifyEvent OnChange;
  const char* ClassName() const override { return "TChangeLink"; }

private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TPersistent {
public:
  // Cells of Width x Height; a side below 1 becomes 1.
  TCustomImageList(int Width, int Height);
  ~TCustomImageList() override;
  TCustomImageList(const TCustomImageList&) = delete;
  TCustomImageList& operator=(const TCustomImageList&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FCells.size()); }

  // Appends a cell; the image's top-left cell-sized block is taken (pixels
  // it lacks are black), the mask's likewise (bits it lacks are clear). A
  // null Mask keeps every pixel opaque. Returns the new index.
  int Add(const QImage& Image, const TMonoBitmap* Mask);
  // Appends a cell whose mask is set where the image's pixel equals
  // MaskColor (clDefault: the colour of the image's bottom-left pixel).
  int AddMasked(const QImage& Image, TColor MaskColor);
  // Appends a cell of black pixels with a clear mask.
  int AddBlank();
  // Replace an existing cell. An image narrower or lower than the cell
  // fails with EInvalidOperation "Invalid image size"; an index outside the
  // list with "Unable to Replace Image".
  void Replace(int Index, const QImage& Image, const TMonoBitmap* Mask);
  void ReplaceMasked(int Index, const QImage& Image, TColor MaskColor);
  // Removes one cell (later ones move down) or all; indices outside do nothing.
  void Delete(int Index);
  void Clear();

  // The cell's image (Format_RGB32) and mask; null/empty outside the list.
  QImage GetImage(int Index) const;
  TMonoBitmap GetMask(int Index) const;

  // Draws cell Index at (X, Y) of Canvas at its natural size; pixels whose
  // mask bit is set leave the canvas as it was. Outside the list nothing.
  void Draw(TCanvas& Canvas, int X, int Y, int Index) const;

  void RegisterChanges(TChangeLink* Link);
  void UnRegisterChanges(TChangeLink* Link);
  // Calls Notice once when this list is destroyed, before its memory goes;
  // Key identifies the request so that RemoveFreeNotification can take it back.
  void FreeNotification(const void* Key, std::function<void(TCustomImageList*)> Notice);
  void RemoveFreeNotification(const void* Key);

  // Every change ends here: the links fire, then OnChange.
  virtual void Change();
  tesra::TNotifyEvent OnChange;
  const char* ClassName() const override { return "TCustomImageList"; }

private:
  struct TCell {
    QImage Image; // Format_RGB32, Width x Height
    TMonoBitmap Mask;
    // The image with alpha 0 where masked and 255 elsewhere, made once so
    // that drawing, which happens on every paint, allocates nothing.
    QImage Drawable;
  };
  struct TFreeNotice {
    const void* Key;
    std::function<void(TCustomImageList*)> Notice;
  };
  TCell MakeCell(const QImage& Image, const TMonoBitmap* Mask) const;
  TCell MakeMaskedCell(const QImage& Image, TColor MaskColor) const;
  void CheckImageSize(const QImage& Image) const;
  void CheckIndex(int Index) const;

  int FWidth;
  int FHeight;
  std::vector<TCell> FCells;
  std::vector<TChangeLink*> FLinks;
  std::vector<TFreeNotice> FFreeNotices;
};

class TImageList : public TCustomImageList {
public:
  // The platform's default cell size.
  TImageList() : TCustomImageList(16, 16) {}
  TImageList(int Width, int Height) : TCustomImageList(Width, Height) {}
  const char* ClassName() const override { return "TImageList"; }
};

} // namespace platform
