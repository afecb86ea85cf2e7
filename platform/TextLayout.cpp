/*
 * Turns a string into measured lines. LayoutText strips the prefixes first, then splits at hard
 * breaks, wraps each piece at spaces and lastly shortens lines that are too wide. Offsets count
 * bytes of the stripped text throughout, which is how the single underline position finds its
 * line.
 */
#include "platform/TextLayout.h"

#include "platform/Graphics.h"

namespace platform {

namespace {

constexpr std::string_view Ellipsis = "...";

bool IsContinuationByte(char C) { return (static_cast<unsigned char>(C) & 0xC0u) == 0x80u; }

// The next character boundary after Pos in UTF-8 text.
std::size_t NextBoundary(std::string_view Text, std::size_t Pos) {
  // Stepping one byte before looking guarantees progress, even from a stray continuation byte.
  ++Pos;
  while (Pos < Text.size() && IsContinuationByte(Text[Pos])) ++Pos;
  return Pos;
}

// A hard line of the stripped text: where it starts in it, and its bytes.
struct TSourceLine {
  std::size_t Start;
  // A view into the caller's string, which must outlive the lines.
  std::string_view Text;
};

std::vector<TSourceLine> SplitHardLines(std::string_view Text, bool SingleLine) {
  std::vector<TSourceLine> lines;
  if (SingleLine) {
    lines.push_back({0, Text});
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') continue;
    lines.push_back({start, Text.substr(start, i - start)});
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last break is added even when empty, so "a\n" gives two lines.
  lines.push_back({start, Text.substr(start)});
  return lines;
}

// Cuts Line to the longest start that fits Width with the ellipsis after it.
void ApplyEllipsis(TTextLine& Line, int Width, const TTextMeasure& Measure) {
  std::size_t keep = 0;
  for (std::size_t next = 0; next < Line.Text.size();) {
    next = NextBoundary(Line.Text, next);
    std::string candidate = Line.Text.substr(0, next);
    candidate += Ellipsis;
    // At one unit a character and Width 5, "abcdef" keeps 2 bytes: "ab..." fits and "abc..." does
    // not. If nothing fits, the ellipsis stands alone and may still overflow.
    if (Measure(candidate) > Width) break;
    keep = next;
  }
  Line.Text.resize(keep);
  // An underlined character that was cut away must not leave its mark on the ellipsis.
  if (Line.Underline >= static_cast<int>(keep)) Line.Underline = -1;
  Line.Text += Ellipsis;
  Line.Width = Measure(Line.Text);
}

} // namespace

std::string StripPrefixes(std::string_view Text, int& Underline) {
  std::string stripped;
  stripped.reserve(Text.size());
  Underline = -1;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '&') {
      stripped += Text[i];
      continue;
    }
    if (i + 1 >= Text.size()) break;
    ++i;
    if (Text[i] != '&') Underline = static_cast<int>(stripped.size());
    stripped += Text[i];
  }
  return stripped;
}

TTextLayout LayoutText(std::string_view Text, int Width, unsigned Format, const TTextMeasure& Measure) {
  int underline = -1;
  std::string stripped;
  if ((Format & DT_NOPREFIX) != 0) {
    stripped.assign(Text);
  } else {
    stripped = StripPrefixes(Text, underline);
    if ((Format & DT_HIDEPREFIX) != 0) underline = -1;
  }

  TTextLayout layout;
  const auto addLine = [&](std::size_t Start, std::string_view Bytes) {
    TTextLine line;
    line.Text.assign(Bytes);
    // Rebases the offset to the line: in "one &two" the underline is at 4, so a line starting at 4
    // gets 0. The value -1 fails the first test.
    if (underline >= static_cast<int>(Start) && underline < static_cast<int>(Start + Bytes.size()))
      line.Underline = underline - static_cast<int>(Start);
    line.Width = Measure(line.Text);
    layout.Lines.push_back(std::move(line));
  };

  const bool wordBreak = (Format & DT_WORDBREAK) != 0 && (Format & DT_SINGLELINE) == 0;
  for (const TSourceLine& source : SplitHardLines(stripped, (Format & DT_SINGLELINE) != 0)) {
    if (!wordBreak) {
      addLine(source.Start, source.Text);
      continue;
    }
    // Greedy: each line takes as many whole words as fit; the spaces at a
    // break belong to neither line.
    std::string_view rest = source.Text;
    std::size_t offset = source.Start;
    // The body runs at least once, so an empty hard line still yields a line.
    do {
      std::size_t end = 0; // end of the words that fit so far
      std::size_t pos = 0;
      while (pos < rest.size()) {
        std::size_t wordEnd = pos;
        while (wordEnd < rest.size() && rest[wordEnd] == ' ') ++wordEnd;
        while (wordEnd < rest.size() && rest[wordEnd] != ' ') ++wordEnd;
        // The first word is accepted unmeasured, so end passes 0 and rest shrinks on every round.
        // With Width 5 and one unit a character, "one two three" gives three lines, starting at 0,
        // 4 and 8.
        if (end != 0 && Measure(rest.substr(0, wordEnd)) > Width) break;
        end = wordEnd;
        pos = wordEnd;
      }
      addLine(offset, rest.substr(0, end));
      std::size_t next = end;
      while (next < rest.size() && rest[next] == ' ') ++next;
      rest = rest.substr(next);
      offset += next;
    } while (!rest.empty());
  }

  for (TTextLine& line : layout.Lines) {
    if ((Format & DT_END_ELLIPSIS) != 0 && line.Width > Width) ApplyEllipsis(line, Width, Measure);
    // Taken after the ellipsis step, which changes the line's width.
    if (line.Width > layout.Width) layout.Width = line.Width;
  }
  return layout;
}

} // namespace platform
