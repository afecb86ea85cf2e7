#include "app/window/LogMemo.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace tesrabench {

namespace {
// Text advances are kept in 64ths of a pixel: widths that agree to that
// are the same width.
constexpr double WidthTolerance = 1.0 / 128.0;
} // namespace

bool TabbedLineFits(const TTabbedLine& Line, int TabStop, double Width) {
  if (TabStop <= 0) return false;
  const double stop = (std::floor(Line.Head / TabStop) + 1.0) * TabStop;
  return stop + Line.Tail <= Width + WidthTolerance;
}

int FitTabStop(int DesignTabStop, double FullWidth, double Width, const std::vector<TTabbedLine>& Lines) {
  // The lines that must stay whole: those that are whole without the bar
  // and can be whole in what is left (at a stop of one pixel the tab takes
  // the least room it can).
  std::vector<TTabbedLine> kept;
  for (const TTabbedLine& line : Lines)
    if (TabbedLineFits(line, DesignTabStop, FullWidth) && TabbedLineFits(line, 1, Width)) kept.push_back(line);
  for (int stop = DesignTabStop; stop > 1; --stop) {
    bool all = true;
    for (const TTabbedLine& line : kept) all = all && TabbedLineFits(line, stop, Width);
    if (all) return stop;
  }
  return 1;
}

TLogMemo::TLogMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  // The lines wrap at the box's width, so there is nothing to scroll to
  // sideways; Qt would still show a bar for the last pixels of a line that
  // just fits, and take its height from the view.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &TLogMemo::ScrollMoved);
  connect(bar, &QScrollBar::rangeChanged, this, &TLogMemo::RangeChanged);
  // Lines the reader types or deletes count as much as appended ones.
  connect(document(), &QTextDocument::contentsChanged, this, &TLogMemo::RefitTabStop);
}

void TLogMemo::SetDesignTabStop(int Value) {
  if (Value == FDesignTabStop) return;
  FDesignTabStop = Value;
  RefitTabStop();
}

void TLogMemo::AppendLine(const QString& Line) {
  // Positions, not a cursor: a copy of the box's cursor moves with the text.
  const QTextCursor cursor = textCursor();
  const bool selected = cursor.hasSelection();
  const int anchor = cursor.anchor(), position = cursor.position();
  QScrollBar* bar = verticalScrollBar();
  const int view = bar->value();
  FScrolling = true;
  appendPlainText(Line);
  if (selected) {
    // The selection's end at the end of the text would move with the text
    // appended there: put it back where it was.
    QTextCursor kept(document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(kept);
  }
  bar->setValue(FFollowing ? bar->maximum() : view);
  FScrolling = false;
}

QStringList TLogMemo::Lines() const {
  QStringList lines;
  if (document()->isEmpty()) return lines;
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) lines << block.text();
  return lines;
}

bool TLogMemo::viewportEvent(QEvent* Event) {
  const bool result = QPlainTextEdit::viewportEvent(Event);
  // The viewport narrows when the vertical scroll bar appears.
  if (Event->type() == QEvent::Resize) RefitTabStop();
  return result;
}

void TLogMemo::RefitTabStop() {
  const double margin = document()->documentMargin();
  const double width = viewport()->width() - 2 * margin;
  const double fullWidth = contentsRect().width() - 2 * margin;
  int stop = FDesignTabStop;
  if (width < fullWidth) {
    const QFontMetricsF metrics(font());
    std::vector<TTabbedLine> lines;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
      const QString text = block.text();
      const qsizetype tab = text.indexOf(QLatin1Char('\t'));
      if (tab < 0 || text.indexOf(QLatin1Char('\t'), tab + 1) >= 0) continue;
      lines.push_back({metrics.horizontalAdvance(text.left(tab)), metrics.horizontalAdvance(text.mid(tab + 1))});
    }
    stop = FitTabStop(FDesignTabStop, fullWidth, width, lines);
  }
  if (tabStopDistance() != stop) setTabStopDistance(stop);
}

void TLogMemo::ScrollMoved(int Value) {
  if (FScrolling) return;
  FFollowing = Value >= verticalScrollBar()->maximum();
}

void TLogMemo::RangeChanged(int, int Maximum) {
  // The text grew or was laid out anew (wider, narrower, wrapped): a view
  // that follows stays on the last line.
  if (!FFollowing) return;
  const bool scrolling = FScrolling;
  FScrolling = true;
  verticalScrollBar()->setValue(Maximum);
  FScrolling = scrolling;
}

} // namespace tesrabench
