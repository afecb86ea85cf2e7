// The results log's text box: the platform's multi-line text box, editable,
// that keeps each result's rate beside its name whether or not its scroll
// bar shows, keeps the newest line in view while the reader has not
// scrolled away, and keeps a selection from taking in lines appended
// after it.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include <vector>

namespace tesrabench {

// A line of the log that holds a tab: the widths of what comes before the
// tab and after it, in pixels of the log's font.
struct TTabbedLine {
  double Head;
  double Tail;
};

// Whether a tabbed line fits on one text line of Width with tab stops
// every TabStop pixels: the tab goes to the first stop after the head.
bool TabbedLineFits(const TTabbedLine& Line, int TabStop, double Width);

// The tab stop for a text area of Width whose width without the scroll bar
// is FullWidth: DesignTabStop where that already keeps every line that
// fits FullWidth on one line, else the widest smaller stop that does (a
// line too long for Width at any stop is left to wrap).
int FitTabStop(int DesignTabStop, double FullWidth, double Width, const std::vector<TTabbedLine>& Lines);

class TLogMemo : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit TLogMemo(QWidget* Parent = nullptr);

  // The tab stop of the design's text box, kept while the whole width is there.
  int DesignTabStop() const { return FDesignTabStop; }
  void SetDesignTabStop(int Value);

  // Appends Line below the last one. The view follows to it unless the
  // reader has scrolled up; a selection ending at the end of the text stays
  // where it ended.
  void AppendLine(const QString& Line);
  // What the box shows, one entry a line (empty for an empty box).
  QStringList Lines() const;
  // The view follows appended lines (the reader has not scrolled up).
  bool FollowsNewest() const { return FFollowing; }

protected:
  bool viewportEvent(QEvent* Event) override;

private:
  void RefitTabStop();
  void ScrollMoved(int Value);
  void RangeChanged(int Minimum, int Maximum);

  int FDesignTabStop = 80;
  bool FFollowing = true;
  // Set while the box moves its own scroll bar, so that only the reader's
  // moves decide whether the view follows.
  bool FScrolling = false;
};

} // namespace tesrabench
