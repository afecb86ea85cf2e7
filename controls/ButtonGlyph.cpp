/*
 * Turns a button's picture into one cached image per visual state and paints it with the caption
 * and the drop-down arrow. PaintContent gets positions from ComputeLayout, which measures the
 * caption and hands over to ComputeGlyphLayout; DrawGlyphImage then has PrepareStateImage look up
 * the state's image or build it through BuildStateImage and SourceCell. Built images sit in slots
 * of TGlyphList objects that buttons share through the global GlyphCache, so a glyph itself holds
 * just list pointers and slot numbers. A change of picture source goes through GlyphChanged, which
 * gives those slots back before the owner is notified.
 */
#include "controls/ButtonGlyph.h"

#include <algorithm>

namespace controls {

using platform::clBtnFace;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clDefault;
using platform::COLORREF;
using platform::ColorToRGB;
using platform::CopyAsRGB32;
using platform::ImagePixelRGB;
using platform::RGBToPixel;

// Can be null while glyphs are still alive: a glyph destroyed when no lists are left deletes the
// cache, whoever else exists. PrepareStateImage therefore creates it again before building an
// image.
TGlyphCache* GlyphCache = nullptr;

namespace {

// Colours the disabled pictures treat specially, 0x00BBGGRR.
constexpr COLORREF RgbWhite = 0xFFFFFF;
// Becomes the button shadow colour when a strip brings its own disabled cell.
constexpr COLORREF RgbGrey = 0x808080;
// Counts as background, like white, when the disabled picture is derived from the up cell.
constexpr COLORREF RgbSilver = 0xC0C0C0;

COLORREF PixelAt(const QImage& Image, int X, int Y) { return ImagePixelRGB(Image, X, Y); }

// Writes a whole 32-bit pixel, so Image must have a 32-bit format and X must lie inside the row;
// neither is checked here.
void PutPixel(QImage& Image, int X, int Y, COLORREF Colour) {
  reinterpret_cast<std::uint32_t*>(Image.scanLine(Y))[X] = RGBToPixel(Colour);
}

} // namespace

// ===========================================================================
// Shared image lists
// ===========================================================================

TGlyphList::TGlyphList(int Width, int Height) : TImageList(Width, Height) {}

// The range check lets ReleaseSlot accept -1 and numbers past the end.
bool TGlyphList::SlotUsed(int Slot) const {
  return Slot >= 0 && Slot < static_cast<int>(FUsedSlots.size()) && FUsedSlots[static_cast<std::size_t>(Slot)];
}

// When every bit is set, find returns end() and the slot equals the size: used, free, used gives
// slot 1, while used, used gives slot 2. The cell is appended before any bit changes, so a failing
// AddBlank leaves the bookkeeping as it was.
int TGlyphList::ReserveSlot() {
  auto free = std::find(FUsedSlots.begin(), FUsedSlots.end(), false);
  const int slot = static_cast<int>(free - FUsedSlots.begin());
  if (slot >= Count()) AddBlank();
  if (slot >= static_cast<int>(FUsedSlots.size())) FUsedSlots.resize(static_cast<std::size_t>(slot) + 1, false);
  FUsedSlots[static_cast<std::size_t>(slot)] = true;
  // Counted here rather than by the callers, so that a reserved slot
  // released again keeps the count equal to the number of set bits.
  ++FUsedCount;
  return slot;
}

int TGlyphList::AddWithMask(const QImage& Image, const TMonoBitmap& Mask) {
  const int slot = ReserveSlot();
  try {
    Replace(slot, Image, &Mask);
  } catch (...) {
    // A cell that could not be filled must not stay taken.
    ReleaseSlot(slot);
    throw;
  }
  return slot;
}

// Follows the same reserve, fill, release-on-failure order as AddWithMask, so a rejected image
// leaves UsedCount unchanged.
int TGlyphList::AddWithMaskColor(const QImage& Image, TColor Color) {
  const int slot = ReserveSlot();
  try {
    ReplaceMasked(slot, Image, Color);
  } catch (...) {
    ReleaseSlot(slot);
    throw;
  }
  return slot;
}

// The guard makes a second release of the same slot harmless; without it FUsedCount would drop
// twice and ReleaseList could free a list still in use.
void TGlyphList::ReleaseSlot(int Slot) {
  if (!SlotUsed(Slot)) return;
  FUsedSlots[static_cast<std::size_t>(Slot)] = false;
  --FUsedCount;
}

TGlyphCache::TGlyphCache() = default;
TGlyphCache::~TGlyphCache() = default;

// The returned pointer survives later additions, because the vector moves the unique_ptrs and not
// the lists. A new list has no used slot, so ReleaseList would free it at once; the caller has to
// reserve a slot to keep it.
TGlyphList* TGlyphCache::AcquireList(int Width, int Height) {
  // The newest list first: the buttons made last are the likeliest to ask again.
  for (auto it = FGlyphLists.rbegin(); it != FGlyphLists.rend(); ++it)
    if ((*it)->Width() == Width && (*it)->Height() == Height) return it->get();
  FGlyphLists.push_back(std::make_unique<TGlyphList>(Width, Height));
  return FGlyphLists.back().get();
}

// Erasing destroys the list, so a caller must drop its own pointer after this call whether or not
// other buttons kept the list alive.
void TGlyphCache::ReleaseList(TGlyphList* List) {
  if (List == nullptr || List->UsedCount() != 0) return;
  std::erase_if(FGlyphLists, [List](const std::unique_ptr<TGlyphList>& L) { return L.get() == List; });
}

// ===========================================================================
// Layout
// ===========================================================================

TGlyphLayout ComputeGlyphLayout(const TRect& Client, TPoint Offset, int GlyphWidth, int GlyphHeight, bool ShowText,
                                const std::function<TPoint(const TRect& Bounds)>& MeasureText, TButtonLayout Layout,
                                int Margin, int Spacing, bool ShowArrow) {
  // Positions are worked out relative to the client's top left corner; Client.Left, Client.Top and
  // Offset are added only at the end. Example: a 100 x 30 client, a 16 x 16 picture on the left, a
  // 40 x 13 caption, Margin -1, Spacing 4 and no arrow give Margin (100 - 60 + 1) / 2 = 20, the
  // picture at (20, 7) and the caption at (40, 8).
  const int CW = Client.Right - Client.Left, CH = Client.Bottom - Client.Top;
  const int GW = GlyphWidth, GH = GlyphHeight;
  const int AW = ShowArrow ? DropArrowWidth : 0, AH = ShowArrow ? DropArrowHeight : 0;
  const bool hasGlyph = GW != 0 && GH != 0;

  // A picture above or below nothing is laid out as a picture beside the
  // caption, on the horizontal axis throughout.
  if ((Layout == blGlyphTop || Layout == blGlyphBottom) && !hasGlyph) Layout = blGlyphLeft;
  // Must follow the change of Layout above, since it selects the axis for everything below.
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;

  int TW = 0, TH = 0;
  if (ShowText && MeasureText) {
    // Beside a picture the arrow takes its width from the caption's line; above or below one the
    // caption may use the full width.
    const TPoint size = MeasureText(TRect{0, 0, horizontal ? CW - AW : CW, CH});
    TW = size.X;
    TH = size.Y;
  }

  TPoint glyph{0, 0}, arrow{0, 0}, text{0, 0};
  if (horizontal) {
    // An odd leftover pixel goes above the picture but below the caption: with 13 pixels to share,
    // the picture starts at 7 and a caption of equal height at 6.
    glyph.Y = (CH - GH + 1) / 2;
    text.Y = (CH - TH) / 2;
  } else {
    // Picture and arrow are centred as one unit, while the caption is centred on its own.
    glyph.X = (CW - GW - AW) / 2;
    text.X = (CW - TW) / 2;
    arrow.X = hasGlyph ? glyph.X + GW : text.X + TW;
  }

  // With one part missing there is no gap to fill. Zero also replaces an automatic Spacing, so
  // Margin -1 then takes the centring branch and not the division into thirds: a lone 16-pixel
  // picture in 100 starts at (100 - 16 + 1) / 2 = 42.
  if (TW == 0 || TH == 0 || GW == 0 || GH == 0) Spacing = 0;

  const int S = horizontal ? CW : CH;
  // The free room is split evenly before, between and after the parts: 100 - (16 + 40) = 44 gives
  // 14 for both values, and the last gap gets the remaining 16. The arrow counts along the
  // horizontal axis only.
  if (Margin == -1 && Spacing == -1) {
    const int total = horizontal ? GW + TW + AW : GH + TH;
    Margin = (S - total) / 3;
    Spacing = Margin;
  } else if (Margin == -1) {
    const int total = horizontal ? GW + Spacing + TW + AW : GH + Spacing + TH;
    // Content larger than the client gives a negative margin and sticks out on both sides: 60 in
    // 50 gives (-10 + 1) / 2 = -4.
    Margin = (S - total + 1) / 2;
  } else if (Spacing == -1) {
    // Centres the caption in what the margin, the picture and, horizontally, the arrow leave over:
    // 100 wide, Margin 4, picture 16 and caption 40 give (100 - 20 - 40) / 2 = 20.
    Spacing = horizontal ? (S - (Margin + GW + AW) - TW) / 2 : (S - (Margin + GH) - TH) / 2;
  }

  switch (Layout) {
  case blGlyphLeft:
    glyph.X = Margin;
    text.X = glyph.X + GW + Spacing;
    arrow.X = text.X + TW;
    break;
  case blGlyphRight:
    // Worked backwards from the right edge, so Margin is the distance on that side. The order from
    // left to right is caption, picture, arrow.
    arrow.X = CW - Margin - AW;
    glyph.X = arrow.X - GW;
    text.X = glyph.X - Spacing - TW;
    break;
  case blGlyphTop:
    glyph.Y = Margin;
    text.Y = glyph.Y + GH + Spacing;
    break;
  case blGlyphBottom:
    glyph.Y = CH - Margin - GH;
    text.Y = glyph.Y - Spacing - TH;
    break;
  }
  // Depends on the Y positions set in the switch, so it has to come after it. A 16-pixel picture
  // puts the three-pixel arrow (16 - 3) / 2 = 6 below its top.
  arrow.Y = hasGlyph ? glyph.Y + (GH - AH) / 2 : text.Y + (TH - AH) / 2;

  const int dx = Client.Left + Offset.X, dy = Client.Top + Offset.Y;
  TGlyphLayout result;
  result.GlyphPos = {glyph.X + dx, glyph.Y + dy};
  result.ArrowPos = {arrow.X + dx, arrow.Y + dy};
  result.TextRect = {text.X + dx, text.Y + dy, text.X + dx + TW, text.Y + dy + TH};
  return result;
}

// ===========================================================================
// The glyph of one button
// ===========================================================================

TButtonGlyph::TButtonGlyph() {
  if (GlyphCache == nullptr) GlyphCache = new TGlyphCache;
}

// The link is unregistered before it is destroyed, so the image list keeps no pointer to it. The
// state images go before HasNoLists is asked, as a list held only by this glyph would otherwise
// keep the cache alive.
TButtonGlyph::~TButtonGlyph() {
  if (FImages != nullptr) {
    FImages->RemoveFreeNotification(this);
    FImages->UnRegisterChanges(FImageChangeLink.get());
  }
  FImageChangeLink.reset();
  ReleaseStateImages();
  if (GlyphCache != nullptr && GlyphCache->HasNoLists()) {
    delete GlyphCache;
    GlyphCache = nullptr;
  }
}

bool TButtonGlyph::HasGlyphMask() const { return FGlyphMask.Width() != 0 && FGlyphMask.Height() != 0; }

// The division is whole-number: an 80-pixel strip of 5 cells gives 16, one of 3 pixels gives 0,
// which PrepareStateImage treats as nothing to draw. FNumGlyphs is never below 1, since
// SetNumGlyphs replaces anything out of range.
int TButtonGlyph::PictureWidth() const { return FImages != nullptr ? FImages->Width() : FGlyph.Width() / FNumGlyphs; }

int TButtonGlyph::PictureHeight() const { return FImages != nullptr ? FImages->Height() : FGlyph.Height(); }

void TButtonGlyph::SetGlyph(const TBitmap* Value) {
  ReleaseStateImages();
  if (Value != nullptr) {
    FGlyph.Assign(const_cast<TBitmap*>(Value));
  } else {
    FGlyph.SetWidth(0);
    FGlyph.SetHeight(0);
  }
  // Passing &FGlyph as the sender is what makes GlyphChanged read the transparent colour anew.
  // DeriveNumGlyphs notifies again, so the owner hears twice, the second time with the new cell
  // count.
  GlyphChanged(&FGlyph);
  DeriveNumGlyphs();
}

// The cell count comes from the glyph alone, so a new mask leaves NumGlyphs and the transparent
// colour as they are.
void TButtonGlyph::SetGlyphMask(const TBitmap* Value) {
  ReleaseStateImages();
  if (Value != nullptr) {
    FGlyphMask.Assign(const_cast<TBitmap*>(Value));
  } else {
    FGlyphMask.SetWidth(0);
    FGlyphMask.SetHeight(0);
  }
  GlyphChanged(&FGlyphMask);
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
  ReleaseStateImages();
  // A value out of range becomes 1 and is not clamped to the nearest limit: 0 and 6 both give 1.
  FNumGlyphs = FImages == nullptr && Value >= 1 && Value <= MaxNumGlyphs ? Value : 1;
  GlyphChanged(nullptr);
}

// Assumes square cells: 80 x 16 gives 5. A strip of 96 x 16 would give 6, above the maximum, and
// 40 x 16 does not divide evenly, so both count as a single cell.
void TButtonGlyph::DeriveNumGlyphs() {
  const int w = FGlyph.Width(), h = FGlyph.Height();
  int n = 1;
  if (w != 0 && h != 0 && w % h == 0) {
    n = w / h;
    if (n > MaxNumGlyphs) n = 1;
  }
  SetNumGlyphs(n);
}

// The old list is detached first, even when Value is the same list, so registrations do not pile
// up. One link object serves successive lists and is dropped when Value is null. DeriveNumGlyphs
// at the end releases the old images, notifies the owner and, with no list set, brings back the
// strip's own cell count.
void TButtonGlyph::SetImages(TCustomImageList* Value) {
  if (FImages != nullptr) {
    FImages->RemoveFreeNotification(this);
    FImages->UnRegisterChanges(FImageChangeLink.get());
  }
  FImages = Value;
  if (FImages != nullptr) {
    if (!FImageChangeLink) {
      FImageChangeLink = std::make_unique<platform::TChangeLink>();
      FImageChangeLink->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
    }
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this, [this](TCustomImageList*) { ImagesDestroyed(); });
  } else {
    FImageChangeLink.reset();
  }
  DeriveNumGlyphs();
}

void TButtonGlyph::ImagesDestroyed() {
  // The list is going: it has dropped our link already, so only the
  // reference and the images made from it are left to clear.
  FImages = nullptr;
  FImageChangeLink.reset();
  DeriveNumGlyphs();
}

// The index is stored unchecked and compared with the list's count when an image is prepared, so
// it may be set before the list is assigned or filled. Without a list it affects no picture, hence
// no notification.
void TButtonGlyph::SetImageIndex(int Value) {
  FImageIndex = Value;
  if (FImages != nullptr) GlyphChanged(nullptr);
}

void TButtonGlyph::GlyphChanged(TObject* Sender) {
  // An empty glyph has no pixel to read, so the previous colour stays.
  if (Sender == &FGlyph && FGlyph.Width() != 0 && FGlyph.Height() != 0)
    FTransparentColor = static_cast<TColor>(PixelAt(FGlyph.Image(), 0, FGlyph.Height() - 1));
  // Has to precede the notification: an owner that repaints at once would otherwise get the old
  // image from the recorded slot.
  ReleaseStateImages();
  if (OnGlyphChange) OnGlyphChange(this);
}

// Slots are released before their list, because ReleaseList frees a list only when its used count
// is 0. The pointer is cleared either way, as the list may be gone or belong to other buttons from
// now on. Calling this twice in a row does no harm.
void TButtonGlyph::ReleaseStateImages() {
  for (int k = 0; k < 2; ++k) {
    for (int& slot : FStateSlots[k]) {
      if (slot != -1 && FStateLists[k] != nullptr) FStateLists[k]->ReleaseSlot(slot);
      slot = -1;
    }
    if (FStateLists[k] != nullptr && GlyphCache != nullptr) GlyphCache->ReleaseList(FStateLists[k]);
    FStateLists[k] = nullptr;
  }
}

TStateImage TButtonGlyph::PrepareStateImage(TXBtnState State) {
  // With fewer cells every missing state shows the up picture, while a
  // missing disabled cell is derived from it.
  if (State != xsDisabled && State >= FNumGlyphs) State = xsNormal;
  // The lookup uses the state after the replacement above, so with 3 cells xsLatched (3) and xsHot
  // (4) share the slot of xsNormal. Disabled images are recorded in row 0 and all others in row 1.
  if (FStateSlots[1][State] != -1) return {1, FStateSlots[1][State]};
  if (FStateSlots[0][State] != -1) return {0, FStateSlots[0][State]};
  if (GlyphCache == nullptr) GlyphCache = new TGlyphCache;

  // The early returns record nothing, so an empty source or an index out of range is examined
  // again at the next call.
  if (FImages == nullptr) {
    if (FGlyph.Width() == 0 || FGlyph.Height() == 0) return {State == xsDisabled ? 0 : 1, -1};
  } else if (FImageIndex < 0 || FImageIndex >= FImages->Count()) {
    return {State == xsDisabled ? 0 : 1, -1};
  }
  // A strip narrower than its cell count leaves cells of no width: nothing to show.
  if (PictureWidth() <= 0 || PictureHeight() <= 0) return {State == xsDisabled ? 0 : 1, -1};

  TStateImage built;
  try {
    built = BuildStateImage(State);
  } catch (...) {
    // A list this glyph holds no slot in must go back now: once its other
    // users release theirs the cache frees it under our reference.
    const int k = State == xsDisabled ? 0 : 1;
    // If another state still has a slot in this list, the list and the pointer must stay.
    if (std::all_of(std::begin(FStateSlots[k]), std::end(FStateSlots[k]), [](int Slot) { return Slot == -1; })) {
      GlyphCache->ReleaseList(FStateLists[k]);
      FStateLists[k] = nullptr;
    }
    throw;
  }
  // Our bitmaps hold no device resources beyond a painter; end it so the
  // source keeps only its pixels.
  FGlyph.Canvas()->Release();
  FGlyphMask.Canvas()->Release();
  return built;
}

// Mask is written only when HasMask comes back true; a set bit means background. With an image
// list Cell is ignored and ImageIndex selects the entry.
QImage TButtonGlyph::SourceCell(int Cell, TMonoBitmap* Mask, bool* HasMask) const {
  const int W = PictureWidth(), H = PictureHeight();
  if (FImages != nullptr) {
    // The entry as the list draws it over white; its own mask says what is background.
    QImage cell(W, H, QImage::Format_RGB32);
    // White is treated as background in the derived disabled picture, so whatever the list leaves
    // undrawn drops out there.
    cell.fill(0xFFFFFFFFu);
    {
      TCanvas canvas(&cell);
      FImages->Draw(canvas, 0, 0, FImageIndex);
    }
    *Mask = FImages->GetMask(FImageIndex);
    *HasMask = true;
    return cell;
  }
  const QImage& strip = FGlyph.Image();
  if (HasGlyphMask()) {
    *Mask = TMonoBitmap::FromImage(FGlyphMask.Image(), Cell * W, 0, W, H, RgbWhite);
    *HasMask = true;
  } else {
    *HasMask = false;
  }
  // Cell 2 of a strip with 16-pixel cells starts at x = 32; the mask above is cut from the same
  // rectangle.
  return CopyAsRGB32(strip, Cell * W, 0, W, H);
}

// Expects GlyphCache to exist and the picture size to be positive, both ensured by
// PrepareStateImage.
TStateImage TButtonGlyph::BuildStateImage(TXBtnState State) {
  const int W = PictureWidth(), H = PictureHeight();
  const int k = State == xsDisabled ? 0 : 1;
  // The extra column and row make room for the highlight copy, whose last pixel falls at (W, H).
  const int extra = State == xsDisabled ? 1 : 0;
  if (FStateLists[k] == nullptr) FStateLists[k] = GlyphCache->AcquireList(W + extra, H + extra);
  TGlyphList& list = *FStateLists[k];

  // The disabled state is number 1, so a single-cell source falls back to cell 0, from which its
  // disabled picture is derived.
  const int c = State < FNumGlyphs ? State : 0;
  TMonoBitmap mask;
  bool hasMask = false;
  const QImage cell = SourceCell(c, &mask, &hasMask);

  int slot = -1;
  if (State != xsDisabled) {
    // Without a mask each cell is keyed on its own bottom-left pixel, whereas the disabled
    // pictures compare with FTransparentColor, read from the first cell of the strip.
    slot = hasMask ? list.AddWithMask(cell, mask) : list.AddWithMaskColor(cell, clDefault);
  } else if (FNumGlyphs >= 2) {
    // The strip's own disabled cell, its black-and-white scheme mapped to
    // the system's 3-D colours.
    const COLORREF highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
    const COLORREF transparent = ColorToRGB(FTransparentColor);
    QImage work(W + 1, H + 1, QImage::Format_RGB32);
    work.fill(0xFFFFFFFFu);
    TMonoBitmap cellMask = hasMask ? mask : TMonoBitmap(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const COLORREF original = PixelAt(cell, x, y);
        COLORREF shown = original == RgbWhite ? highlight : original;
        if (shown == RgbGrey) shown = shadow;
        PutPixel(work, x, y, shown);
        // The transparent colour is that of the glyph as drawn, before the mapping.
        if (!hasMask) cellMask.SetBit(x, y, original == transparent);
      }
    // The strip's cell is one pixel smaller each way than the work image and the list's cell, so
    // the mask is brought to their size.
    cellMask.Resize(W + 1, H + 1, true);
    slot = list.AddWithMask(work, cellMask);
  } else {
    // Derived: the picture's shape embossed, a highlight copy one pixel
    // down and right under the shadow-coloured shape.
    const COLORREF face = ColorToRGB(clBtnFace), highlight = ColorToRGB(clBtnHighlight),
                   shadow = ColorToRGB(clBtnShadow);
    const COLORREF transparent = ColorToRGB(FTransparentColor);
    // Marks the pixels to emboss. White and silver ones drop out even where the mask calls them
    // opaque, so light areas inside a picture show the button face.
    std::vector<bool> shape(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const COLORREF p = PixelAt(cell, x, y);
        bool background = p == RgbWhite || p == RgbSilver;
        if (hasMask)
          background = background || mask.Bit(x, y);
        else
          background = background || p == transparent;
        shape[static_cast<std::size_t>(y) * W + x] = !background;
      }
    QImage work(W + 1, H + 1, QImage::Format_RGB32);
    // The face colour fills the background here because it is also the colour keyed as transparent
    // when the image is added below.
    work.fill(RGBToPixel(face));
    // The highlight pass must run first so that the shadow covers it where they meet: a shape
    // pixel at (3, 5) puts a highlight at (4, 6), which remains visible only if (4, 6) is not part
    // of the shape itself.
    for (int pass = 0; pass < 2; ++pass) {
      const int d = pass == 0 ? 1 : 0;
      const COLORREF colour = pass == 0 ? highlight : shadow;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (shape[static_cast<std::size_t>(y) * W + x]) PutPixel(work, x + d, y + d, colour);
    }
    slot = list.AddWithMaskColor(work, clBtnFace);
  }
  // Recorded only once the image is in the list; if adding it throws, the entry stays -1 and the
  // check in PrepareStateImage remains right.
  FStateSlots[k][State] = slot;
  return {k, slot};
}

// A disabled image is one pixel wider and higher than the size used for the layout, so its
// highlight reaches just past the picture's box.
void TButtonGlyph::DrawGlyphImage(TCanvas& Canvas, TPoint Position, TXBtnState State) {
  const TStateImage image = PrepareStateImage(State);
  if (image.Slot == -1) return;
  FStateLists[image.List]->Draw(Canvas, Position.X, Position.Y, image.Slot);
}

} // namespace controls

// ===========================================================================
// Caption, arrow and content
// ===========================================================================

namespace controls {

namespace {

// Keeps the canvas's pen, brush and font colour as the caller left them
// while a routine paints with its own.
class TCanvasToolsGuard {
public:
  explicit TCanvasToolsGuard(TCanvas& Canvas)
      : FCanvas(Canvas),
        FPenColor(Canvas.Pen().Color()),
        FPenWidth(Canvas.Pen().Width()),
        FPenStyle(Canvas.Pen().Style()),
        FBrushColor(Canvas.Brush().Color()),
        FBrushStyle(Canvas.Brush().Style()),
        FFontColor(Canvas.Font().Color()) {}
  // Restoring in the destructor covers the case of a drawing call that throws as well.
  ~TCanvasToolsGuard() {
    FCanvas.Pen().SetColor(FPenColor);
    FCanvas.Pen().SetWidth(FPenWidth);
    FCanvas.Pen().SetStyle(FPenStyle);
    FCanvas.Brush().SetColor(FBrushColor);
    FCanvas.Brush().SetStyle(FBrushStyle);
    FCanvas.Font().SetColor(FFontColor);
  }
  TCanvasToolsGuard(const TCanvasToolsGuard&) = delete;
  TCanvasToolsGuard& operator=(const TCanvasToolsGuard&) = delete;

private:
  // Held by reference, so the canvas must outlive the guard.
  TCanvas& FCanvas;
  TColor FPenColor;
  int FPenWidth;
  platform::TPenStyle FPenStyle;
  TColor FBrushColor;
  platform::TBrushStyle FBrushStyle;
  TColor FFontColor;
};

unsigned AlignmentFormat(TAlignment Alignment) {
  switch (Alignment) {
  case taRightJustify: return platform::DT_RIGHT;
  case taCenter: return platform::DT_CENTER;
  default: return platform::DT_LEFT;
  }
}

// The filled triangle of the drop-down arrow with its top row at (X + 4..8, Y).
void PaintArrow(TCanvas& Canvas, int X, int Y, TColor Color) {
  Canvas.Pen().SetColor(Color);
  Canvas.Pen().SetStyle(platform::psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Brush().SetColor(Color);
  Canvas.Brush().SetStyle(platform::bsSolid);
  // The corners describe rows of five, three and one pixels: X + 4..8, X + 5..7 and X + 6.
  Canvas.Polygon({TPoint{X + 4, Y}, TPoint{X + 8, Y}, TPoint{X + 6, Y + 2}});
}

} // namespace

void TButtonGlyph::DrawCaptionText(TCanvas& Canvas, std::string_view Caption, const TRect& TextRect, bool WordWrap,
                                   TAlignment Alignment, TXBtnState State, TColor LightColor, TColor DarkColor) {
  const unsigned format =
      AlignmentFormat(Alignment) | platform::DT_VCENTER | (WordWrap ? platform::DT_WORDBREAK : platform::DT_SINGLELINE);
  TCanvasToolsGuard guard(Canvas);
  Canvas.Brush().SetStyle(platform::bsClear);
  if (State == xsDisabled) {
    // DrawText is given local copies, as TextRect is const and the same call can alter its
    // rectangle when measuring. The light copy comes first so that the dark one lies on top.
    TRect shifted{TextRect.Left + 1, TextRect.Top + 1, TextRect.Right + 1, TextRect.Bottom + 1};
    Canvas.Font().SetColor(LightColor);
    Canvas.DrawText(Caption, shifted, format);
    TRect rect = TextRect;
    Canvas.Font().SetColor(DarkColor);
    Canvas.DrawText(Caption, rect, format);
  } else {
    TRect rect = TextRect;
    // LightColor and DarkColor play no part here; the caller sets the font colour beforehand.
    Canvas.DrawText(Caption, rect, format);
  }
}

void TButtonGlyph::DrawDropArrow(TCanvas& Canvas, int X, int Y, TXBtnState State) {
  TCanvasToolsGuard guard(Canvas);
  if (State == xsDisabled) {
    // The embossed look of the disabled picture: a highlight copy one pixel
    // down and right under the shadow-coloured arrow.
    PaintArrow(Canvas, X + 1, Y + 1, clBtnHighlight);
    PaintArrow(Canvas, X, Y, clBtnShadow);
  } else {
    // Uses the font colour so that the arrow matches an enabled caption.
    PaintArrow(Canvas, X, Y, Canvas.Font().Color());
  }
}

TGlyphLayout TButtonGlyph::ComputeLayout(TCanvas& Canvas, const TRect& Client, TPoint Offset, bool ShowGlyph,
                                         bool ShowText, std::string_view Caption, bool WordWrap, TButtonLayout Layout,
                                         int Margin, int Spacing, bool ShowArrow) {
  // A hidden picture is passed as size 0, which ComputeGlyphLayout takes as no picture: no
  // spacing, and the arrow lines up with the caption.
  const int gw = ShowGlyph ? PictureWidth() : 0, gh = ShowGlyph ? PictureHeight() : 0;
  // Measured with the caption's own line breaks, and at word boundaries
  // only when it wraps.
  const auto measure = [&](const TRect& Bounds) {
    TRect rect = Bounds;
    // DT_CALCRECT makes this a measurement: the rectangle is adjusted and nothing is painted.
    Canvas.DrawText(Caption, rect, platform::DT_CALCRECT | (WordWrap ? platform::DT_WORDBREAK : 0u));
    return TPoint{rect.Right - rect.Left, rect.Bottom - rect.Top};
  };
  return ComputeGlyphLayout(Client, Offset, gw, gh, ShowText && !Caption.empty(), measure, Layout, Margin, Spacing,
                            ShowArrow);
}

// The canvas font must be set before the call, since it both measures and draws the caption. State
// does not enter the layout, so a change of state moves nothing unless the caller passes a
// different Offset, which shifts picture, caption and arrow together.
TRect TButtonGlyph::PaintContent(TCanvas& Canvas, const TRect& Client, TPoint Offset, bool ShowGlyph, bool ShowText,
                                 std::string_view Caption, bool WordWrap, TAlignment Alignment, TButtonLayout Layout,
                                 int Margin, int Spacing, bool ShowArrow, TXBtnState State, TColor LightColor,
                                 TColor DarkColor) {
  const TGlyphLayout layout =
      ComputeLayout(Canvas, Client, Offset, ShowGlyph, ShowText, Caption, WordWrap, Layout, Margin, Spacing, ShowArrow);
  if (ShowGlyph) DrawGlyphImage(Canvas, layout.GlyphPos, State);
  if (ShowText) DrawCaptionText(Canvas, Caption, layout.TextRect, WordWrap, Alignment, State, LightColor, DarkColor);
  if (ShowArrow) DrawDropArrow(Canvas, layout.ArrowPos.X, layout.ArrowPos.Y, State);
  return layout.TextRect;
}

} // namespace controls
