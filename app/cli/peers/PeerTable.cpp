/*
 * Holds a fixed table that pairs each benchmark test with the work every peer does for it, the
 * parameters of that work and a note on how it differs from ours. A lookup by test name and
 * blending state yields a row, from which a caller asks whether a given peer takes part and builds
 * the task to run. The same rows are also printed as plain text and as a Markdown table, so the
 * documentation and the tasks come from one source. Nothing here changes after start-up.
 */
#include "app/cli/peers/PeerTable.h"

#include <cstring>

namespace tesrabench {

// The column order for the whole file: the work texts below are indexed by the same numbers, so a
// change of order here must be made in every array too.
const char* const PeerColumnNames[PeerColumns] = {"Qt raster", "pixman", "Cairo", "memcpy"};

namespace {

using tesra::sfLinear;
using tesra::sfNearest;
using tesra::sfSpline;

// The colours the tests draw with besides the test colour: LineToS with
// the bitmap's pen (opaque white), Canvas.LineTo with the canvas's default
// pen (opaque black).
constexpr tesra::TColor32 OpaqueWhite = 0xFFFFFFFF;
constexpr tesra::TColor32 OpaqueBlack = 0xFF000000;

// Each array gives one cell per column, in the order of PeerColumnNames. A cell that begins with
// the text of NoPeerWork marks a peer that sits the test out, so the wording of a cell also
// decides what runs.
constexpr const char* StorePixel[PeerColumns] = {"QImage::setPixel", "1 x 1 fill_rectangles, SRC",
                                                 "1 x 1 rectangle fill, SOURCE, no antialias", NoPeerWork};
constexpr const char* OverPixel[PeerColumns] = {"1 x 1 fillRect, SourceOver", "1 x 1 fill_rectangles, OVER",
                                                "1 x 1 rectangle fill, OVER, no antialias", NoPeerWork};
constexpr const char* AaPixel[PeerColumns] = {"antialiased fillRect of a 1 x 1 QRectF at the point, SourceOver",
                                              "1 x 1 trapezoid at the point, a8 mask, OVER",
                                              "antialiased 1 x 1 rectangle at the point, OVER", NoPeerWork};
// Pixman's cell carries the reason for its absence in place of a method. The blended and
// antialiased lines below do have a pixman equivalent.
constexpr const char* StoreLine[PeerColumns] = {
    "drawLine, cosmetic pen, no antialias, Source",
    "n/a (no line primitive; SRC through its shape clears the rest of the image)",
    "1-pixel stroke, no antialias, SOURCE", NoPeerWork};
constexpr const char* OverLine[PeerColumns] = {"drawLine, cosmetic pen, no antialias, SourceOver",
                                               "1-pixel-wide quad as two triangles, a1 mask, OVER",
                                               "1-pixel stroke, no antialias, OVER", NoPeerWork};
constexpr const char* AaLine[PeerColumns] = {"antialiased drawLine, pen width 1, SourceOver",
                                             "1-pixel-wide quad as two triangles, a8 mask, OVER",
                                             "antialiased 1-pixel stroke, OVER", NoPeerWork};
constexpr const char* NearestSrc[PeerColumns] = {"drawImage scaled, no smoothing, Source",
                                                 "composite with a scale, NEAREST, SRC",
                                                 "scaled pattern paint, FILTER_NEAREST, SOURCE", NoPeerWork};
constexpr const char* NearestOver[PeerColumns] = {"drawImage scaled, no smoothing, SourceOver",
                                                  "composite with a scale, NEAREST, OVER",
                                                  "scaled pattern paint, FILTER_NEAREST, OVER", NoPeerWork};
constexpr const char* LinearSrc[PeerColumns] = {"drawImage scaled, SmoothPixmapTransform, Source",
                                                "composite with a scale, BILINEAR, SRC",
                                                "scaled pattern paint, FILTER_BILINEAR, SOURCE", NoPeerWork};
constexpr const char* LinearOver[PeerColumns] = {"drawImage scaled, SmoothPixmapTransform, SourceOver",
                                                 "composite with a scale, BILINEAR, OVER",
                                                 "scaled pattern paint, FILTER_BILINEAR, OVER", NoPeerWork};
// Qt's cell names a bilinear filter on purpose: it is the smoothest it offers, so these rows
// compare different kernels, as SplineNote tells the reader.
constexpr const char* SplineSrc[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (bilinear: Qt has no cubic), Source",
    "composite, SEPARABLE_CONVOLUTION with KERNEL_CUBIC, SRC", "scaled pattern paint, FILTER_BEST, SOURCE", NoPeerWork};
constexpr const char* SplineOver[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (bilinear: Qt has no cubic), SourceOver",
    "composite, SEPARABLE_CONVOLUTION with KERNEL_CUBIC, OVER", "scaled pattern paint, FILTER_BEST, OVER", NoPeerWork};
// The one array with work for memcpy, which moves as many bytes as a flip but leaves them in
// order.
constexpr const char* Mirror[PeerColumns] = {
    "QImage::mirror in place", "composite with a mirror transform, NEAREST, SRC, into a second image",
    "mirrored pattern paint, SOURCE, into a second surface", "memcpy of the same bytes into a second buffer"};

// The notes are shared between rows and end up in the last cell of a row, so a change of wording
// shows up in each test that uses the note.
constexpr const char* StoreNote = "we store the colour as given (straight alpha); the peers store it premultiplied";
constexpr const char* OverNote = "blend rounding differs (see below)";
constexpr const char* SplatNote = "we splat 2 x 2 pixels with bilinear weights through the gamma table; the peers "
                                  "cover by area, without gamma";
constexpr const char* LineNote = "we omit the end point; each peer follows its own rule for the last pixel";
constexpr const char* AaLineNote = "we weight coverage through the gamma table (0.7); the peers by area";
constexpr const char* CopyNote = "equal sides: we block-copy, as every peer's identity fast path does";
constexpr const char* SplineNote = "our cubic B-spline; Qt bilinear; Cairo's BEST picks its own kernel";
constexpr const char* FlipNote = "we and Qt flip in place, the others write a second image";

// An array member cannot be initialised from another array, so the four pointers are spelled out.
// The indexes are fixed at 0 to 3 and have to follow PeerColumns if it changes.
#define TESRA_WORK(Columns)                                                                                            \
  { Columns[0], Columns[1], Columns[2], Columns[3] }

// The initialisers are positional: test, blending, shape, over, antialias, filter, horizontal,
// colour, work, note. Over and antialias are neighbouring bools, so swapping them would still
// compile. Blending is -1 where the row serves both states, 0 for off only and 1 for on only; a
// test split by blending needs both rows, or one state finds no peer work.
const std::vector<TPeerEquivalence> Table = {
    {"SetPixel", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel), StoreNote},
    {"SetPixelS", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel), StoreNote},
    {"SetPixelT", -1, psPixel, true, false, sfNearest, true, TestColor, TESRA_WORK(OverPixel), OverNote},
    {"SetPixelTS", -1, psPixel, true, false, sfNearest, true, TestColor, TESRA_WORK(OverPixel), OverNote},
    {"SetPixelF", -1, psPixel, true, true, sfNearest, true, TestColor, TESRA_WORK(AaPixel), SplatNote},
    {"SetPixelFS", -1, psPixel, true, true, sfNearest, true, TestColor, TESRA_WORK(AaPixel), SplatNote},
    {"Canvas.Pixels", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel), StoreNote},
    {"Line", -1, psLine, false, false, sfNearest, true, TestColor, TESRA_WORK(StoreLine), LineNote},
    {"LineS", -1, psLine, false, false, sfNearest, true, TestColor, TESRA_WORK(StoreLine), LineNote},
    {"LineT", -1, psLine, true, false, sfNearest, true, TestColor, TESRA_WORK(OverLine), LineNote},
    {"LineTS", -1, psLine, true, false, sfNearest, true, TestColor, TESRA_WORK(OverLine), LineNote},
    {"LineA", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), AaLineNote},
    {"LineAS", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), AaLineNote},
    {"LineF", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), AaLineNote},
    {"LineFS", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), AaLineNote},
    {"LineToS", -1, psLine, false, false, sfNearest, true, OpaqueWhite, TESRA_WORK(StoreLine), LineNote},
    {"Canvas.LineTo", -1, psLine, false, false, sfNearest, true, OpaqueBlack, TESRA_WORK(StoreLine), LineNote},
    {"StretchTransfer (Nearest)", 0, psStretch, false, false, sfNearest, true, TestColor, TESRA_WORK(NearestSrc),
     CopyNote},
    {"StretchTransfer (Nearest)", 1, psStretch, true, false, sfNearest, true, TestColor, TESRA_WORK(NearestOver),
     OverNote},
    {"StretchTransfer (Linear)", 0, psStretch, false, false, sfLinear, true, TestColor, TESRA_WORK(LinearSrc),
     CopyNote},
    {"StretchTransfer (Linear)", 1, psStretch, true, false, sfLinear, true, TestColor, TESRA_WORK(LinearOver),
     OverNote},
    {"StretchTransfer (Spline)", 0, psStretch, false, false, sfSpline, true, TestColor, TESRA_WORK(SplineSrc),
     SplineNote},
    {"StretchTransfer (Spline)", 1, psStretch, true, false, sfSpline, true, TestColor, TESRA_WORK(SplineOver),
     SplineNote},
    {"Canvas.StretchDraw", -1, psStretch, false, false, sfNearest, true, TestColor, TESRA_WORK(NearestSrc), CopyNote},
    {"AlphaBlend", -1, psStretch, true, false, sfNearest, true, TestColor, TESRA_WORK(NearestOver), OverNote},
    {"FlipHorz", -1, psFlip, false, false, sfNearest, true, TestColor, TESRA_WORK(Mirror), FlipNote},
    {"FlipVert", -1, psFlip, false, false, sfNearest, false, TestColor, TESRA_WORK(Mirror), FlipNote},
};

#undef TESRA_WORK

// The green channel shows the rounding: 127 x 127 / 255 is 63.25, stored as 63 or 0x3F. The text
// has to end with a newline, since PeerTableMarkdown replaces its last character.
constexpr const char* RoundingNotes =
    "Colour and rounding: we take straight alpha and blend it as it is; the peers work premultiplied, so the\n"
    "test colour 0x7FFF7F00 (alpha 127) enters them as 0x7F7F3F00 (each channel x 127 / 255, rounded) and a\n"
    "stored pixel reads back premultiplied. Each peer divides by 255 with its own integer approximation (Cairo\n"
    "from doubles through 16-bit channels), so a blended pixel may differ from ours, and between peers, by a\n"
    "step; the work is the same.\n";

} // namespace

const std::vector<TPeerEquivalence>& PeerEquivalences() { return Table; }

// Returns the first row that fits, or null for a test without one, so callers must check.
// "StretchTransfer (Linear)" with blending on passes over the row marked 0 and returns the one
// marked 1, while "FlipHorz" finds its single row either way. The pointer refers into the static
// table and is not the caller's to free.
const TPeerEquivalence* FindEquivalence(const std::string& Test, bool Blend) {
  for (const TPeerEquivalence& row : Table)
    if (Test == row.Test && (row.Blend < 0 || row.Blend == (Blend ? 1 : 0))) return &row;
  return nullptr;
}

bool HasPeerWork(const TPeerEquivalence& Row, int Column) {
  // Compares just the prefix, which lets a cell add its reason after the marker. Column is not
  // checked and must be below PeerColumns.
  return std::strncmp(Row.Work[Column], NoPeerWork, std::strlen(NoPeerWork)) != 0;
}

// Copies what the row fixes. Count, the sizes, the line length and the coordinate tables keep
// their defaults of zero or null, so the caller has to fill them in before a peer prepares the
// task.
TPeerTask TaskOf(const TPeerEquivalence& Row) {
  TPeerTask task;
  task.Shape = Row.Shape;
  task.Over = Row.Over;
  task.Antialias = Row.Antialias;
  task.Filter = Row.Filter;
  task.Horizontal = Row.Horizontal;
  task.Color = Row.Color;
  return task;
}

namespace {

std::string RowName(const TPeerEquivalence& Row) {
  std::string name = Row.Test;
  // A row for both blending states gets no suffix; the two rows of a split test would otherwise
  // print under the same name.
  if (Row.Blend == 0) name += ", blending off";
  if (Row.Blend == 1) name += ", blending on";
  return name;
}

} // namespace

std::string PeerTableText() {
  std::string out = "Equivalent work of the peers (--peers), per test:\n";
  for (const TPeerEquivalence& row : Table) {
    out += "\n" + RowName(row) + "\n";
    for (int column = 0; column < PeerColumns; ++column) {
      std::string name = PeerColumnNames[column];
      // Pads to the width of "differs" and its four spaces, so that all texts start in one column.
      // A name longer than 11 characters would be cut.
      name.resize(11, ' ');
      out += "  " + name + row.Work[column] + "\n";
    }
    out += "  differs    " + std::string(row.Differs) + "\n";
  }
  return out + "\n" + RoundingNotes;
}

std::string PeerTableMarkdown() {
  std::string out = "| Test |";
  for (const char* name : PeerColumnNames) out += std::string(" ") + name + " |";
  // The separator row needs one cell per heading: the test, the four peers and the note make six.
  out += " How it differs |\n|---|";
  for (int column = 0; column < PeerColumns; ++column) out += "---|";
  out += "---|\n";
  for (const TPeerEquivalence& row : Table) {
    out += "| " + RowName(row) + " |";
    // Cells go in unescaped, so a vertical bar in a work text or note would split the row.
    for (int column = 0; column < PeerColumns; ++column) out += std::string(" ") + row.Work[column] + " |";
    out += std::string(" ") + row.Differs + " |\n";
  }
  out += "\n";
  // The line breaks suit a terminal; here they become spaces, which makes the notes one paragraph.
  for (const char* p = RoundingNotes; *p; ++p) out += *p == '\n' ? ' ' : *p;
  // The last newline has just become a space; this turns it back.
  out.back() = '\n';
  return out;
}

} // namespace tesrabench
