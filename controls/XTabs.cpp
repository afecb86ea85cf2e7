/*
 * Draws a strip of tabs and turns presses on it into picks. Free functions measure the tabs, fit
 * them into the row and hit-test them; the tab and its list report their changes through
 * TXTabs::Changed to the control, which just marks its cached layout stale. The next paint, hit
 * test or rectangle query calls ComputeTabRects, which refills FLayout; painting reads FLayout
 * directly, so that call has to come first. A press runs through HitTestTab, PickTab, SetTabIndex
 * and NotifyChange, while assigning TabIndex directly stops before NotifyChange.
 */
#include "controls/XTabs.h"

#include "controls/ControlsAccessible.h"
#include "controls/GDIEx.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace controls {

// ===========================================================================
// Layout
// ===========================================================================

namespace {

// Round to nearest, halves to even, as the default floating-point mode does.
int RoundHalfEven(float X) { return static_cast<int>(std::nearbyint(X)); }

// Products and quotients are formed in extended precision and rounded once
// to a single when stored, so a width never carries a double rounding that
// depends on how the compiler orders the steps.
float Fit(float Minimum, float Natural, float Budget, float Flexible) {
  // The tab's part of the room left above the minimums, in proportion to what it can give up.
  // Natural 40, minimum 18, room 12 and a flexible sum of 22 give 22 * 12 / 22 = 12, so the tab
  // becomes 30 wide.
  const long double share = static_cast<long double>(Natural - Minimum) * Budget / Flexible;
  return static_cast<float>(Minimum + share);
}

} // namespace

// A caption measuring 24 beside a 16 pixel bitmap gives 13 + 24 + 16 + 3 = 56. A tab with neither
// comes out at the bare padding of 13; the floor of 18 is applied by the fitting, and then just
// when the row has to shrink.
int TabWidth(const QString& Caption, int BitmapWidth, const std::function<int(const QString&)>& TextWidth) {
  int width = TabPadding;
  if (!Caption.isEmpty()) {
    QString shown = Caption;
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    width += TextWidth(shown);
  }
  if (BitmapWidth > 0) {
    width += BitmapWidth;
    if (!Caption.isEmpty()) width += TabBitmapGap;
  }
  return width;
}

TTabLayout ComputeTabRects(const TTabLayoutParams& P, const std::vector<int>& NaturalWidths) {
  TTabLayout layout;
  TRect& area = layout.TabArea;
  area = TRect{0, 0, P.Width, P.Height};
  // Without an explicit height the band leaves two pixels of the strip free. At height 20 it is 18
  // high: tpTop puts it at 2..20, against the lower edge, and tpBottom at 0..18.
  int bandHeight = P.TabHeight > 0 ? P.TabHeight : P.Height - 2;
  if (P.Height < bandHeight) bandHeight = P.Height;
  if (P.TabPosition == tpTop)
    area.Top += P.Height - bandHeight;
  else
    area.Bottom -= P.Height - bandHeight;

  // The row ends where the right-aligned children begin, and the border counts just when there are
  // such children. Width 200 with margins 3 and 3 leaves 194; a child of 40 and a border of 2
  // bring that down to 200 - 40 - 2 - 6 = 152.
  int budget = P.Width - P.RightAlignedWidth;
  if (P.RightAlignedWidth != 0) budget -= P.BorderWidth;
  budget -= P.MarginLeft + P.MarginRight;

  const int count = static_cast<int>(NaturalWidths.size());
  const bool validIndex = P.TabIndex >= 0 && P.TabIndex < count;
  std::vector<float> natural(NaturalWidths.size());
  std::vector<float> minimum(NaturalWidths.size());
  float total = 0;
  float minimumTotal = 0;
  for (int i = 0; i < count; ++i) {
    natural[i] = static_cast<float>(NaturalWidths[i]);
    // The selected tab's minimum is its full natural width, so the others shrink first. With a
    // TabIndex outside the list no tab gets this privilege and each minimum is 18.
    minimum[i] = i == P.TabIndex && natural[i] > TabMinWidth ? natural[i] : float(TabMinWidth);
    total += natural[i];
    minimumTotal += minimum[i];
  }

  // Shrinks every tab from its natural width towards its minimum in
  // proportion to what it can give up. When nothing can be given up (the
  // natural widths sum exactly to the minimums) every tab takes its minimum.
  auto shrink = [&](float rest) {
    // The lambda captures by reference, so this reads the totals as they stand at the call. The
    // overflow branch below relies on that after it has lowered the selected minimum.
    const float flexible = total - minimumTotal;
    for (int i = 0; i < count; ++i)
      natural[i] = flexible != 0 ? Fit(minimum[i], natural[i], rest, flexible) : minimum[i];
  };

  if (total <= budget) {
    // Stretching keeps the proportions: naturals 40 and 57 in a budget of 194 become 80 and 114.
    // The test of total keeps an empty list from dividing by zero.
    if (P.StretchTabs && total > 0)
      for (float& w : natural) w = static_cast<float>(static_cast<long double>(budget) * w / total);
  } else if (minimumTotal <= budget) {
    // The minimums fit, so what is left above them is shared out. Naturals 60 (selected) and 40 in
    // a budget of 90 have minimums 60 and 18; the remaining 12 goes to the second tab, giving 60
    // and 30.
    shrink(static_cast<float>(budget - RoundHalfEven(minimumTotal)));
  } else {
    // Even the minimums overflow: the selected tab gives up what it can,
    // but never below the common floor.
    if (validIndex) {
      float& selected = minimum[P.TabIndex];
      // The selected tab gets what the other minimums leave over. Three tabs of 50 with a budget
      // of 80 start from 50 + 18 + 18 = 86, so the selected one drops to 80 + 50 - 86 = 44. With a
      // budget of 40 the result would be 4 and the floor of 18 takes over.
      selected = static_cast<float>(budget) + selected - minimumTotal;
      if (selected < TabMinWidth) selected = TabMinWidth;
      minimumTotal = 0;
      for (float m : minimum) minimumTotal += m;
    }
    // The minimums now use up the budget or exceed it, so the rest is 0 and each tab takes its
    // minimum. In the second case the row runs past the budget instead of narrowing further.
    shrink(static_cast<float>(std::max(0, budget - RoundHalfEven(minimumTotal))));
  }

  layout.TabRects.reserve(NaturalWidths.size());
  float x = static_cast<float>(P.MarginLeft);
  for (int i = 0; i < count; ++i) {
    // Edges are rounded, not widths, and x keeps its fraction. One tab's right edge is therefore
    // the next one's left, without gaps or drift: three tabs of 64.67 from 3 get the edges 3, 68,
    // 132 and 197.
    const int left = RoundHalfEven(x);
    x += natural[i];
    layout.TabRects.push_back(TRect{left, area.Top, RoundHalfEven(x), area.Bottom});
  }
  return layout;
}

// Tests the plain rectangles, not the slanted outlines. A slant painted across the border between
// two tabs belongs to whichever rectangle holds the pixel.
int HitTestTab(const std::vector<TRect>& TabRects, int X, int Y) {
  for (std::size_t i = 0; i < TabRects.size(); ++i) {
    const TRect& r = TabRects[i];
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return static_cast<int>(i);
  }
  return -1;
}

// ===========================================================================
// TXTab
// ===========================================================================

TXTab::TXTab(TXTabs* Collection)
    : FCollection(Collection),
      FBitmap(std::make_unique<platform::TBitmap>()),
      FColor(Collection && Collection->Owner() ? Collection->Owner()->Color() : platform::clBtnFace) {
  // Drawn without its background: the colour of its lower-left pixel is
  // left out. Copying a picture in keeps this setting.
  FBitmap->SetTransparent(true);
}

void TXTab::SetCaption(const QString& Value) {
  FCaption = Value;
  Changed();
}

void TXTab::SetBitmap(platform::TBitmap* Value) {
  if (Value != nullptr) {
    FBitmap->Assign(Value);
  } else {
    // The bitmap object stays and is just emptied, so Bitmap() can be dereferenced at any time.
    // Zero width is what the measuring and the painting take as "no bitmap".
    FBitmap->SetWidth(0);
    FBitmap->SetHeight(0);
  }
  Changed();
}

void TXTab::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TXTab::SetEnabled(bool Value) {
  FEnabled = Value;
  Changed();
}

// Searched on each call rather than stored, so inserting, deleting or moving tabs leaves no stale
// index behind.
int TXTab::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

QString TXTab::DisplayName() const { return FCaption.isEmpty() ? QStringLiteral("TXTab") : FCaption; }

void TXTab::Assign(const TXTab& Source) {
  if (&Source == this) return;
  // Each setter below may report a change; the bracket folds them into one. The tab stays in its
  // own collection at its own place, as just the contents are copied.
  if (FCollection) FCollection->BeginUpdate();
  SetCaption(Source.FCaption);
  SetBitmap(Source.FBitmap.get());
  SetColor(Source.FColor);
  SetEnabled(Source.FEnabled);
  SetTag(Source.FTag);
  if (FCollection) FCollection->EndUpdate();
}

void TXTab::Changed() {
  if (FCollection) FCollection->Changed(this);
}

// ===========================================================================
// TXTabs
// ===========================================================================

TXTabs::TXTabs(TXTabControl* Owner) : FOwner(Owner) {}

TXTabs::~TXTabs() = default;

int TXTabs::IndexOf(const TXTab* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

TXTab& TXTabs::Add() { return Insert(Count()); }

// The bracket makes the insertion and the caption a single change. The returned reference survives
// later insertions, because the list holds pointers and the tab itself does not move.
TXTab& TXTabs::Add(const QString& Caption) {
  BeginUpdate();
  TXTab& tab = Add();
  tab.SetCaption(Caption);
  EndUpdate();
  return tab;
}

TXTab& TXTabs::Insert(int Index) {
  // An index out of range is pulled to the nearest end, whereas Delete and Move ignore one.
  Index = std::clamp(Index, 0, Count());
  auto it = FItems.insert(FItems.begin() + Index, std::make_unique<TXTab>(this));
  TXTab& tab = **it;
  Changed(nullptr);
  return tab;
}

void TXTabs::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  Changed(nullptr);
}

void TXTabs::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed(nullptr);
}

void TXTabs::Move(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || FromIndex >= Count() || ToIndex < 0 || ToIndex >= Count() || FromIndex == ToIndex) return;
  auto item = std::move(FItems[static_cast<std::size_t>(FromIndex)]);
  FItems.erase(FItems.begin() + FromIndex);
  // ToIndex is the tab's final position, counted after its removal. Moving 0 to 2 in A, B, C first
  // leaves B, C and then gives B, C, A; the range check above keeps the insertion point within the
  // shortened list.
  FItems.insert(FItems.begin() + ToIndex, std::move(item));
  Changed(nullptr);
}

void TXTabs::Assign(const TXTabs& Source) {
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  // Add gives the new tab the owner's colour, which Assign then replaces with the source's. The
  // copies share nothing with the source list.
  for (const auto& item : Source.FItems) Add().Assign(*item);
  EndUpdate();
}

void TXTabs::EndUpdate() {
  // Brackets nest, and the outermost end reports once, even if nothing changed in between. An end
  // without a matching begin is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed(nullptr);
}

void TXTabs::Changed(TXTab* Item) {
  if (FUpdateCount == 0) Update(Item);
}

void TXTabs::Update(TXTab*) {
  if (FOwner) FOwner->InvalidateLayout();
}

// ===========================================================================
// TXTabControl
// ===========================================================================

namespace {

// A plain parent (a form or a panel) shows the button face.
constexpr TColor PlainParentColor = platform::clBtnFace;

// The hover highlight is cleared at most this long after the pointer left.
constexpr int HoverPollMs = 100;

// The size of a strip just created, before its owner places it.
constexpr int DefaultWidth = 200;
constexpr int DefaultHeight = 20;

} // namespace

TXTabControl::TXTabControl(QWidget* Parent) : QWidget(Parent), FTabs(std::make_unique<TXTabs>(this)) {
  InstallControlsAccessibility();
  // The whole strip is painted from the back buffer: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  // Without tracking, moves would arrive just while a button is held and no tab would light up on
  // hover.
  setMouseTracking(true);
  FColor = InheritedColor();
  FTabHoverTimer.setInterval(HoverPollMs);
  QObject::connect(&FTabHoverTimer, &QTimer::timeout, this, [this] { TabHoverCheck(); });
  resize(DefaultWidth, DefaultHeight);
}

TXTabControl::~TXTabControl() {
  // The tabs report changes to this control; they go first.
  FTabs.reset();
}

QSize TXTabControl::sizeHint() const { return {DefaultWidth, DefaultHeight}; }

// Looks the colour up by property name, so a parent of any class can supply it. Without a parent
// the current colour stays. The value is a snapshot, taken at construction, when ParentColor is
// switched on and when the parent changes.
TColor TXTabControl::InheritedColor() const {
  const QWidget* parent = parentWidget();
  if (parent == nullptr) return FColor;
  const QVariant value = parent->property("Color");
  return value.isValid() ? value.toInt() : PlainParentColor;
}

void TXTabControl::SetColor(TColor Value) {
  // Cleared before the comparison: assigning the colour already shown still detaches the control
  // from its parent's colour.
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  update();
}

void TXTabControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  if (Value) {
    const TColor inherited = InheritedColor();
    if (inherited != FColor) {
      FColor = inherited;
      update();
    }
  }
}

void TXTabControl::SetBgColor(TColor Value) {
  FBgColor = Value;
  update();
}

void TXTabControl::SetBoldSelection(bool Value) {
  if (Value == FBoldSelection) return;
  FBoldSelection = Value;
  // Bold text is wider, so the selected tab has to be measured again, not just repainted.
  InvalidateLayout();
}

void TXTabControl::SetBorderWidth(int Value) {
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  // Has to come before AlignControls, which places the children inside contentsRect and so depends
  // on these margins.
  setContentsMargins(Value, Value, Value, Value);
  AlignControls();
  // The budget of the tabs depends on the border as soon as a child sits at
  // the right, so the cached layout is stale too.
  InvalidateLayout();
}

void TXTabControl::SetLineColor(TColor Value) {
  if (Value == FLineColor) return;
  FLineColor = Value;
  update();
}

void TXTabControl::SetMarginLeft(int Value) {
  if (Value == FMarginLeft) return;
  FMarginLeft = Value;
  InvalidateLayout();
}

void TXTabControl::SetMarginRight(int Value) {
  if (Value == FMarginRight) return;
  FMarginRight = Value;
  InvalidateLayout();
}

void TXTabControl::SetStretchTabs(bool Value) {
  if (Value == FStretchTabs) return;
  FStretchTabs = Value;
  InvalidateLayout();
}

void TXTabControl::SetTabHeight(int Value) {
  // Clamped before the comparison, so a negative value on a height of 0 counts as no change.
  Value = std::max(Value, 0);
  if (Value == FTabHeight) return;
  FTabHeight = Value;
  InvalidateLayout();
}

void TXTabControl::SetTabIndex(int Value) {
  // The current index is filtered out first, so OnChanging is not asked about it. Any other value
  // is offered to the handler, including one outside the list.
  if (Value == FTabIndex || !CanChangeTab(Value)) return;
  FTabIndex = Value;
  // The selection affects widths as well as colours: the selected tab has its own minimum and may
  // be bold.
  InvalidateLayout();
  // An index outside the tabs has no child to announce, so it is selected without an accessibility
  // event.
  if (QAccessible::isActive() && Value >= 0 && Value < FTabs->Count()) {
    QAccessibleEvent event(this, QAccessible::Selection);
    event.setChild(Value);
    QAccessible::updateAccessibility(&event);
  }
}

void TXTabControl::SetTabPosition(TXTabPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  InvalidateLayout();
}

void TXTabControl::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  update();
}

void TXTabControl::SetTabs(const TXTabs& Value) {
  FLayoutValid = false;
  FTabs->Assign(Value);
}

QStringList TXTabControl::TabCaptions() const {
  QStringList captions;
  for (int i = 0; i < FTabs->Count(); ++i) captions << FTabs->Items(i).Caption();
  return captions;
}

// Replaces the tabs outright, so bitmaps, colours and tags of the old ones are gone. TabIndex is
// left alone and applies to whichever new tab takes that position.
void TXTabControl::SetTabCaptions(const QStringList& Captions) {
  FLayoutValid = false;
  FTabs->BeginUpdate();
  FTabs->Clear();
  for (const QString& caption : Captions) FTabs->Add(caption);
  FTabs->EndUpdate();
}

bool TXTabControl::CanChangeTab(int NewTab) {
  // Without a handler the change is allowed; a handler refuses it by clearing the flag it gets by
  // reference.
  bool allowChange = true;
  if (OnChanging) OnChanging(this, NewTab, allowChange);
  return allowChange;
}

void TXTabControl::NotifyChange() {
  if (OnChange) OnChange(this);
}

// Cheap to call repeatedly: update() just schedules a paint, so several changes in a row cost one
// new layout.
void TXTabControl::InvalidateLayout() {
  FLayoutValid = false;
  update();
}

platform::TFont TXTabControl::CanvasFont(int Index) const {
  platform::TFont result;
  result.AssignQFont(font());
  // Bold is added to the style the font already has. Measuring and painting both take their font
  // from here; if they differed, captions would be cut or leave a gap.
  if (FBoldSelection && Index == FTabIndex) result.SetStyle(result.Style() | platform::fsBold);
  result.SetColor(FFontColor);
  return result;
}

int TXTabControl::TabWidth(const TXTab& Tab) {
  TCanvas& canvas = *FBackBuffer.Canvas();
  canvas.SetFont(CanvasFont(Tab.Index()));
  // The qualifier is needed because this member hides the free function of the same name.
  return controls::TabWidth(Tab.Caption(), Tab.Bitmap().Width(),
                            [&](const QString& s) { return canvas.TextWidth(s.toStdString()); });
}

int TXTabControl::RightAlignedWidth() const {
  int width = 0;
  for (QObject* child : children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Windows parented to the strip, such as dialogs, take no room in the row. isHidden looks at
    // the child's own state, so a shown child counts even while the strip itself is not on screen.
    // AlignControls must use the same filter, or the tabs would run under the children.
    if (w && !w->isWindow() && !w->isHidden() && w->property("Align").toString() == QLatin1String("alRight"))
      width += w->width();
  }
  return width;
}

void TXTabControl::AlignControls() {
  const QRect client = contentsRect();
  // QRect::right() is the last pixel inside, so one is added to get an exclusive edge. With width
  // 200 and a border of 2 this is 198; a first child of 40 goes to 158 and the next one stacks to
  // its left.
  int right = client.right() + 1;
  for (QObject* child : children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow() || w->isHidden() || w->property("Align").toString() != QLatin1String("alRight")) continue;
    right -= w->width();
    w->setGeometry(right, client.top(), w->width(), client.height());
  }
}

// Collects the control's state for the free function of the same name. The natural widths depend
// on font, captions and selection, so a setter that touches one of these must call
// InvalidateLayout.
void TXTabControl::ComputeTabRects() {
  if (FLayoutValid) return;
  TTabLayoutParams params;
  params.Width = width();
  params.Height = height();
  params.TabHeight = FTabHeight;
  params.TabPosition = FTabPosition;
  params.RightAlignedWidth = RightAlignedWidth();
  params.BorderWidth = FBorderWidth;
  params.MarginLeft = FMarginLeft;
  params.MarginRight = FMarginRight;
  params.StretchTabs = FStretchTabs;
  params.TabIndex = FTabIndex;
  std::vector<int> natural;
  natural.reserve(static_cast<std::size_t>(FTabs->Count()));
  for (int i = 0; i < FTabs->Count(); ++i) natural.push_back(TabWidth(FTabs->Items(i)));
  FLayout = controls::ComputeTabRects(params, natural);
  FLayoutValid = true;
}

int TXTabControl::HitTestTab(int X, int Y) {
  ComputeTabRects();
  return controls::HitTestTab(FLayout.TabRects, X, Y);
}

TRect TXTabControl::TabRect(int Index) {
  ComputeTabRects();
  // The index is checked after the layout is refreshed, against the rectangles that really exist;
  // any other index gives an empty rectangle.
  if (Index < 0 || Index >= static_cast<int>(FLayout.TabRects.size())) return TRect{0, 0, 0, 0};
  return FLayout.TabRects[static_cast<std::size_t>(Index)];
}

TRect TXTabControl::TabArea() {
  ComputeTabRects();
  return FLayout.TabArea;
}

// A child of the strip under the pointer, or another window covering it, counts as having left the
// strip.
bool TXTabControl::UnderCursor() const { return QApplication::widgetAt(QCursor::pos()) == this; }

// Moves outside the strip are not delivered here, so leaving it is noticed by polling. The timer
// keeps running while the pointer is inside and stops itself once the highlight is cleared.
void TXTabControl::TabHoverCheck() {
  if (UnderCursor()) return;
  FHotTab = -1;
  FTabHoverTimer.stop();
  update();
}

void TXTabControl::mousePressEvent(QMouseEvent* Event) {
  // The base handler marks the event as ignored, so accept has to follow it.
  QWidget::mousePressEvent(Event);
  // The strip is a window of its own: its clicks do not reach the parent.
  Event->accept();
  const QPoint p = Event->position().toPoint();
  PickTab(HitTestTab(p.x(), p.y()));
}

void TXTabControl::PickTab(int Index) {
  // The range test comes first because Items throws for an index outside the list.
  if (Index < 0 || Index >= FTabs->Count() || !FTabs->Items(Index).Enabled() || Index == FTabIndex) return;
  // A pick reports itself even when OnChanging kept the old tab: the owner
  // may want to know the user tried.
  SetTabIndex(Index);
  NotifyChange();
}

void TXTabControl::PickNeighbour(int Direction) {
  const int count = FTabs->Count();
  if (count == 0) return;
  // From no selection the first step lands on the first (or last) tab.
  int i = FTabIndex >= 0 && FTabIndex < count ? FTabIndex : (Direction > 0 ? -1 : count);
  for (int step = 0; step < count; ++step) {
    // The added count keeps the remainder from going negative: with 4 tabs, stepping back from 0
    // gives ((0 - 1) % 4 + 4) % 4 = 3. At most count steps are made, so the loop ends even if no
    // tab is enabled; coming back round to the selected tab is harmless, as PickTab ignores it.
    i = ((i + Direction) % count + count) % count;
    if (FTabs->Items(i).Enabled()) {
      PickTab(i);
      return;
    }
  }
}

void TXTabControl::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  Event->accept();
  const QPoint p = Event->position().toPoint();
  int i = HitTestTab(p.x(), p.y());
  // A disabled tab does not light up; the pointer over it counts as being over none.
  if (i >= 0 && !FTabs->Items(i).Enabled()) i = -1;
  // Moves within one tab end here, without a repaint. A changed hot tab needs just a repaint,
  // since hovering alters no width.
  if (i == FHotTab) return;
  FHotTab = i;
  if (i >= 0) FTabHoverTimer.start();
  update();
}

void TXTabControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  AlignControls();
  InvalidateLayout();
}

void TXTabControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  switch (Event->type()) {
  case QEvent::FontChange: InvalidateLayout(); break;
  case QEvent::PaletteChange:
  case QEvent::StyleChange:
  case QEvent::ThemeChange:
    // System colours are resolved at each paint: a new palette only needs one.
    update();
    break;
  case QEvent::ParentChange:
    if (FParentColor) {
      FColor = InheritedColor();
      update();
    }
    break;
  default: break;
  }
}

void TXTabControl::childEvent(QChildEvent* Event) {
  QWidget::childEvent(Event);
  if (Event->added() || Event->removed()) {
    // A removed child has already left children(), so the remaining ones close up to the right
    // edge and the tabs regain its room.
    AlignControls();
    InvalidateLayout();
  }
}

void TXTabControl::paintEvent(QPaintEvent*) {
  // The device format: opaque pixels, whatever the canvas set them with.
  FBackBuffer.SetWidth(width());
  FBackBuffer.SetHeight(height());
  // PaintTabStrip indexes FLayout.TabRects by tab number, so the layout has to match the list
  // before it runs.
  ComputeTabRects();
  if (FBackBuffer.Width() > 0 && FBackBuffer.Height() > 0) PaintTabStrip(*FBackBuffer.Canvas());
  FBackBuffer.Canvas()->Release();
  QPainter painter(this);
  painter.drawImage(0, 0, FBackBuffer.Image());
}

namespace {

// The slant of a tab's sides: three pixels in, over the band's height.
constexpr int Slant = 3;
// Caption format: one line, centred vertically, cut with an ellipsis.
constexpr unsigned CaptionFormat =
    platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_LEFT | platform::DT_END_ELLIPSIS;

TRect Offset(const TRect& R, int DX, int DY) { return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

} // namespace

void TXTabControl::PaintTabStrip(TCanvas& Canvas) {
  const TRect full{0, 0, width(), height()};
  const TColor topColor = ShadeColor(FColor, -128);
  const TColor bottomColor = ShadeColor(FColor, +64);
  TRect r = full;
  DrawBevelFrame(Canvas, r, topColor, bottomColor);
  Canvas.Brush().SetStyle(platform::bsSolid);
  Canvas.Brush().SetColor(FBgColor);
  Canvas.FillRect(r);
  const int count = FTabs->Count();
  // An empty strip stops at the bevel and the background, without the rounded frame drawn further
  // down.
  if (count == 0) return;

  // Back to front, so each tab's right slant lies under its left neighbour;
  // the selected tab comes last, over its neighbours and the strip's frame.
  for (int i = count - 1; i >= 0; --i)
    if (i != FTabIndex) PaintTab(FTabs->Items(i), Canvas, FLayout.TabRects[static_cast<std::size_t>(i)]);
  r = full;
  DrawRoundedFrame(Canvas, r, topColor, bottomColor, 1);
  if (FTabIndex >= 0 && FTabIndex < count)
    PaintTab(FTabs->Items(FTabIndex), Canvas, FLayout.TabRects[static_cast<std::size_t>(FTabIndex)]);
}

void TXTabControl::PaintTab(TXTab& Tab, TCanvas& Canvas, const TRect& Rect) {
  const int index = Tab.Index();
  // A disabled tab at TabIndex is painted as one at rest, though PaintTabStrip still draws it last
  // and CanvasFont may still make it bold.
  const bool selected = index == FTabIndex && Tab.Enabled();
  const bool hot = index == FHotTab;

  TColor light, dark, face;
  if (Tab.Enabled()) {
    light = ShadeColor(Tab.Color(), +64);
    dark = ShadeColor(Tab.Color(), -64);
    face = selected ? Tab.Color() : ShadeColor(Tab.Color(), -32);
  } else {
    // A disabled face is blended with the strip's background, and its outline shades are taken
    // from the blend, so the whole tab fades together.
    face = MixColors(FBgColor, ShadeColor(Tab.Color(), -32), 200);
    light = ShadeColor(face, +48);
    dark = ShadeColor(face, -48);
  }

  // The body lies inside the rectangle, but the slants reach three pixels beyond it. A rectangle
  // from 3 to 63 gives L = 4 and R = 61, with the feet at 1 and 64, so neighbouring tabs overlap
  // and their drawing order matters.
  int L = Rect.Left + 1;
  int T = Rect.Top;
  int R = Rect.Right - 2;
  int B = Rect.Bottom - 1;
  // A tab at rest sinks a pixel towards its open side, so the picked and
  // the hovered tab stand out.
  if (!selected && !hot) {
    const int sink = FTabPosition == tpTop ? 1 : -1;
    T += sink;
    B += sink;
  }

  auto& pen = Canvas.Pen();
  pen.SetWidth(1);
  // The face is filled without an outline. The edges follow as separate lines, because they need
  // different shades and the side facing the open edge gets none.
  pen.SetStyle(platform::psClear);
  Canvas.Brush().SetStyle(platform::bsSolid);
  Canvas.Brush().SetColor(face);
  const int d = Slant;
  if (FTabPosition == tpTop) {
    Canvas.Polygon({{L - d, B + 1}, {L + d, T + 1}, {R - d, T + 1}, {R + d, B + 1}});
    pen.SetStyle(platform::psSolid);
    pen.SetColor(light);
    Canvas.MoveTo(L - d, B);
    Canvas.LineTo(L + d, T + 1);
    Canvas.LineTo(L + d + 1, T);
    Canvas.LineTo(R - d - 1, T);
    pen.SetColor(dark);
    Canvas.MoveTo(R - d - 1, T);
    Canvas.LineTo(R + d - 1, B - 1);
    // Repeats the right slant one pixel further right and down in a darker shade, which gives the
    // tab its thickness.
    pen.SetColor(ShadeColor(dark, -96));
    Canvas.MoveTo(R - d, T + 1);
    Canvas.LineTo(R + d, B);
  } else {
    // The same shape turned upside down, open at the top. Here the shadow also runs along the
    // lower edge, dark on B - 1 and darker on B.
    Canvas.Polygon({{L + d, B}, {L - d, T}, {R + d, T}, {R - d, B}});
    pen.SetStyle(platform::psSolid);
    pen.SetColor(light);
    Canvas.MoveTo(L - d, T);
    Canvas.LineTo(L + d, B - 1);
    Canvas.LineTo(L + d + 1, B);
    pen.SetColor(dark);
    Canvas.MoveTo(L + d + 2, B - 1);
    Canvas.LineTo(R - d - 1, B - 1);
    Canvas.LineTo(R - d - 1, B);
    Canvas.LineTo(R + d - 1, T + 1);
    pen.SetColor(ShadeColor(dark, -96));
    Canvas.MoveTo(L + d + 1, B);
    Canvas.LineTo(R - d - 1, B);
    Canvas.LineTo(R - d, B - 1);
    Canvas.LineTo(R + d, T);
  }

  // Six pixels in from the rectangle on either side, which is the room TabPadding reserves along
  // with its one spare pixel. Change these insets and TabPadding together.
  TRect content{L + 5, T + 1, R - 4, B - 1};
  const platform::TBitmap& bitmap = Tab.Bitmap();
  if (bitmap.Width() > 0 && bitmap.Height() > 0) {
    // Centred between the content's top and bottom: with T = 2, B = 19 and a height of 16 the
    // picture starts at (21 - 16) / 2 = 2.
    Canvas.Draw(content.Left, (T + 1 + B - 1 - bitmap.Height()) / 2, bitmap);
    content.Left += bitmap.Width() + 2;
  }

  // A solid brush would paint a box behind the text, over the face just drawn.
  Canvas.Brush().SetStyle(platform::bsClear);
  Canvas.SetFont(CanvasFont(index));
  const std::string caption = Tab.Caption().toStdString();
  if (Tab.Enabled()) {
    DrawTextInRect(Canvas, caption, content, CaptionFormat);
  } else {
    // The engraved look: a light copy one pixel right and down, then the dark caption over it. In
    // the reverse order the light copy would cover the dark one.
    Canvas.Font().SetColor(light);
    DrawTextInRect(Canvas, caption, Offset(content, 1, 1), CaptionFormat);
    Canvas.Font().SetColor(dark);
    DrawTextInRect(Canvas, caption, content, CaptionFormat);
  }
  Canvas.Brush().SetStyle(platform::bsSolid);
}

} // namespace controls
