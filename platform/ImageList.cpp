/*
 * Keeps equally sized image cells, draws them with masked pixels left out, and reports changes to
 * the controls that use them. Incoming images are cropped or padded to the cell size and turned
 * into a colour image, a mask and a ready-to-draw copy, so drawing does no mask work. Edits to the
 * cells finish in Change, which fires the registered links and then the list's own handler. A list
 * and its links hold plain pointers to each other, so whichever is destroyed first clears the
 * other's pointer.
 */
#include "platform/ImageList.h"

#include <QPainter>

#include <algorithm>

namespace platform {

// ===========================================================================
// Change links
// ===========================================================================

TChangeLink::~TChangeLink() {
  // The list stores only a raw pointer to the link, so the link must be taken out before its
  // memory goes.
  if (FSender != nullptr) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FSender);
}

// ===========================================================================
// Image list
// ===========================================================================

TCustomImageList::TCustomImageList(int Width, int Height) : FWidth(std::max(Width, 1)), FHeight(std::max(Height, 1)) {}

TCustomImageList::~TCustomImageList() {
  // Take both tables first: a notice may unregister its link or remove its
  // own request while we walk them.
  std::vector<TChangeLink*> links;
  links.swap(FLinks);
  // With the sender cleared, a link destroyed later, even inside one of the notices below, does
  // not call back into this list.
  for (TChangeLink* link : links) link->FSender = nullptr;
  std::vector<TFreeNotice> notices;
  notices.swap(FFreeNotices);
  for (TFreeNotice& notice : notices)
    if (notice.Notice) notice.Notice(this);
}

void TCustomImageList::CheckImageSize(const QImage& Image) const {
  // A null image has width 0 and cell sides are at least 1, so it is rejected here too, although
  // Add accepts it.
  if (Image.width() < FWidth || Image.height() < FHeight) throw EInvalidOperation("Invalid image size");
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Unable to Replace Image");
}

TCustomImageList::TCell TCustomImageList::MakeCell(const QImage& Image, const TMonoBitmap* Mask) const {
  TCell cell;
  cell.Image = QImage(FWidth, FHeight, QImage::Format_RGB32);
  cell.Image.fill(0xFF000000u);
  // Only the overlap is copied: a 10x20 image in a 16x16 list gives w = 10 and h = 16, and columns
  // 10 to 15 keep the black fill.
  const int w = std::min(FWidth, Image.width()), h = std::min(FHeight, Image.height());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(cell.Image.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = RGBToPixel(ImagePixelRGB(Image, x, y));
  }
  cell.Mask = Mask != nullptr ? Mask->Copy(0, 0, FWidth, FHeight) : TMonoBitmap(FWidth, FHeight);
  // Drawn source-over, masked pixels keep the canvas and the rest replace it exactly.
  cell.Drawable = QImage(FWidth, FHeight, QImage::Format_ARGB32);
  for (int y = 0; y < FHeight; ++y) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(cell.Image.constScanLine(y));
    auto* line = reinterpret_cast<std::uint32_t*>(cell.Drawable.scanLine(y));
    for (int x = 0; x < FWidth; ++x) line[x] = cell.Mask.Bit(x, y) ? 0u : (source[x] | 0xFF000000u);
  }
  return cell;
}

TCustomImageList::TCell TCustomImageList::MakeMaskedCell(const QImage& Image, TColor MaskColor) const {
  COLORREF colour = 0;
  if (MaskColor == clDefault) {
    // The bottom-left pixel exists only in a non-null image; otherwise the mask colour stays
    // black.
    if (!Image.isNull()) colour = ImagePixelRGB(Image, 0, Image.height() - 1);
  } else {
    colour = ColorToRGB(MaskColor);
  }
  const TMonoBitmap mask = TMonoBitmap::FromImage(Image, 0, 0, FWidth, FHeight, colour);
  return MakeCell(Image, &mask);
}

int TCustomImageList::Add(const QImage& Image, const TMonoBitmap* Mask) {
  FCells.push_back(MakeCell(Image, Mask));
  Change();
  return Count() - 1;
}

int TCustomImageList::AddMasked(const QImage& Image, TColor MaskColor) {
  FCells.push_back(MakeMaskedCell(Image, MaskColor));
  Change();
  return Count() - 1;
}

int TCustomImageList::AddBlank() { return Add(QImage(), nullptr); }

void TCustomImageList::Replace(int Index, const QImage& Image, const TMonoBitmap* Mask) {
  // The size is checked before the index, so when both are wrong the size error is the one thrown;
  // either way the cell is untouched and no change is sent.
  CheckImageSize(Image);
  CheckIndex(Index);
  FCells[static_cast<std::size_t>(Index)] = MakeCell(Image, Mask);
  Change();
}

void TCustomImageList::ReplaceMasked(int Index, const QImage& Image, TColor MaskColor) {
  CheckImageSize(Image);
  CheckIndex(Index);
  FCells[static_cast<std::size_t>(Index)] = MakeMaskedCell(Image, MaskColor);
  Change();
}

void TCustomImageList::Delete(int Index) {
  // Unlike Replace, a bad index is ignored silently and sends no change.
  if (Index < 0 || Index >= Count()) return;
  FCells.erase(FCells.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  if (FCells.empty()) return;
  FCells.clear();
  Change();
}

QImage TCustomImageList::GetImage(int Index) const {
  if (Index < 0 || Index >= Count()) return QImage();
  // QImage shares its pixels until one side writes, so a caller painting on the result does not
  // alter the cell.
  return FCells[static_cast<std::size_t>(Index)].Image;
}

TMonoBitmap TCustomImageList::GetMask(int Index) const {
  if (Index < 0 || Index >= Count()) return TMonoBitmap();
  return FCells[static_cast<std::size_t>(Index)].Mask;
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index) const {
  if (Index < 0 || Index >= Count()) return;
  // A painter cannot begin on a null image, which is what a bitmap has while either side is 0.
  if (Canvas.HasImage() && Canvas.Image().isNull()) return;
  Canvas.Changing();
  QPainter& painter = Canvas.Painter();
  // The canvas keeps one painter between calls, so the composition mode set here is undone
  // afterwards.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(X, Y, FCells[static_cast<std::size_t>(Index)].Drawable);
  painter.restore();
  Canvas.Changed();
}

void TCustomImageList::RegisterChanges(TChangeLink* Link) {
  if (Link == nullptr) return;
  // A link belongs to one list at a time; registering it here first removes it from its former
  // list.
  if (Link->FSender != nullptr && Link->FSender != this) Link->FSender->UnRegisterChanges(Link);
  Link->FSender = this;
  // Registering twice keeps a single entry, so the link fires once per change.
  if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Link) {
  if (Link == nullptr) return;
  auto it = std::find(FLinks.begin(), FLinks.end(), Link);
  if (it == FLinks.end()) return;
  FLinks.erase(it);
  // Reached only when the link was found in this list, so a link registered with another list
  // keeps its sender.
  Link->FSender = nullptr;
}

void TCustomImageList::FreeNotification(const void* Key, std::function<void(TCustomImageList*)> Notice) {
  // Each key holds at most one request; a new one replaces the old.
  RemoveFreeNotification(Key);
  FFreeNotices.push_back({Key, std::move(Notice)});
}

void TCustomImageList::RemoveFreeNotification(const void* Key) {
  std::erase_if(FFreeNotices, [Key](const TFreeNotice& N) { return N.Key == Key; });
}

void TCustomImageList::Change() {
  // A link may unregister (and its owner go) inside its handler.
  const std::vector<TChangeLink*> links = FLinks;
  // The walk uses a copy, but each pointer is looked up in the live table before use, so a link
  // removed by an earlier handler is skipped without being dereferenced. A link added meanwhile
  // waits for the next change.
  for (TChangeLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->Change();
  if (OnChange) OnChange(this);
}

} // namespace platform
