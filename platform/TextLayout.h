// The line layout of text drawn with the DT_ format flags, apart from any
// font: prefix processing, hard and word-wrapped line breaks and the end
// ellipsis, measured through a callback, so it is tested without a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TTextLine {
  std::string Text;
  // Byte offset in Text of the character a "&" prefix underlines, or -1.
  int Underline = -1;
  int Width = 0;
};

struct TTextLayout {
  std::vector<TTextLine> Lines;
  // The widest line.
  int Width = 0;
};

// The width of a run of text in the font drawn with.
using TTextMeasure = std::function<int(std::string_view Text)>;

// Text without its prefixes: "&&" becomes "&", "&x" becomes "x" and
// Underline the byte offset of that x (the last such one counts); a lone
// "&" at the end is dropped. Underline is -1 when nothing is underlined.
std::string StripPrefixes(std::string_view Text, int& Underline);

// Lines of Text for a rectangle Width pixels wide under Format (DT_ flags):
// prefixes processed unless DT_NOPREFIX (DT_HIDEPREFIX strips them without
// an underline); unless DT_SINGLELINE, "\r\n", "\n" and "\r" break lines;
// with DT_WORDBREAK a line breaks before a word that would pass the right
// edge (a word wider than the rectangle stands alone and overflows); with
// DT_END_ELLIPSIS a line wider than the rectangle is cut to fit with "..."
// after it. Empty text gives one empty line.
TTextLayout LayoutText(std::string_view Text, int Width, unsigned Format, const TTextMeasure& Measure);

} // namespace platform
