/*
 * Places docked rectangles by cutting strips off a shrinking free area. The passes run in a fixed
 * order, top, bottom, left, right, client, and each starts from the edges the earlier ones left.
 * So top and bottom strips span the full width, while left and right ones fit between them.
 */
#include "app/window/DockLayout.h"

#include <algorithm>
#include <numeric>

namespace tesrabench {

TAlign AlignFromName(const QString& Name) {
  if (Name == QLatin1String("alTop")) return alTop;
  if (Name == QLatin1String("alBottom")) return alBottom;
  if (Name == QLatin1String("alLeft")) return alLeft;
  if (Name == QLatin1String("alRight")) return alRight;
  if (Name == QLatin1String("alClient")) return alClient;
  return alNone;
}

std::vector<QRect> DockLayout(const QRect& Client, const std::vector<TDockItem>& Items) {
  std::vector<QRect> result;
  result.reserve(Items.size());
  // Items that no pass below touches, those with alNone, keep this copy.
  for (const TDockItem& item : Items) result.push_back(item.Bounds);

  // What is still free; QRect's right and bottom are inclusive, so work with edges.
  int left = Client.left(), top = Client.top();
  int right = Client.left() + Client.width(), bottom = Client.top() + Client.height();
  auto place = [&](TAlign Align, auto&& Before, auto&& Dock) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < Items.size(); ++i)
      if (Items[i].Align == Align) order.push_back(i);
    // Compares the original bounds, not the results; items level with each other keep their order
    // in Items.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t A, std::size_t B) { return Before(Items[A].Bounds, Items[B].Bounds); });
    for (std::size_t i : order) result[i] = Dock(Items[i].Bounds);
  };
  auto span = [](int From, int To) { return std::max(0, To - From); };

  place(
      alTop, [](const QRect& A, const QRect& B) { return A.top() < B.top(); },
      [&](const QRect& B) {
        const int h = std::min(B.height(), span(top, bottom));
        const QRect r(left, top, span(left, right), h);
        top += h;
        return r;
      });
  place(
      alBottom, [](const QRect& A, const QRect& B) { return A.bottom() > B.bottom(); },
      [&](const QRect& B) {
        const int h = std::min(B.height(), span(top, bottom));
        // The edge moves before the rectangle is built, since QRect takes its top-left corner:
        // bottom 80 and height 20 give y = 60.
        bottom -= h;
        return QRect(left, bottom, span(left, right), h);
      });
  place(
      alLeft, [](const QRect& A, const QRect& B) { return A.left() < B.left(); },
      [&](const QRect& B) {
        const int w = std::min(B.width(), span(left, right));
        const QRect r(left, top, w, span(top, bottom));
        left += w;
        return r;
      });
  place(
      alRight, [](const QRect& A, const QRect& B) { return A.right() > B.right(); },
      [&](const QRect& B) {
        const int w = std::min(B.width(), span(left, right));
        right -= w;
        return QRect(right, top, w, span(top, bottom));
      });
  // Nothing shrinks here, so several client items all get the same rectangle.
  place(
      alClient, [](const QRect&, const QRect&) { return false; },
      [&](const QRect&) { return QRect(left, top, span(left, right), span(top, bottom)); });
  return result;
}

int DefaultTabStop(int LettersWidth) {
  if (LettersWidth <= 0) return 0;
  // Integer division throughout: 312 gives 12, then 13 / 2 = 6, so 48; 338 gives 13, then 14 / 2 =
  // 7, so 56.
  return 8 * ((LettersWidth / 26 + 1) / 2);
}

} // namespace tesrabench
