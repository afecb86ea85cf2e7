/*
 * Holds the fixed table that pairs each benchmark test with the work the peers do in its place,
 * and prints it as plain text or Markdown. Phrase and match arrays with one entry per column, and
 * shared notes, are expanded into the rows of Table at program start; the lookups and predicates
 * then read those rows and change nothing. FindEquivalence leads from a test's name and blending
 * state to its row, and TaskOf turns a row into the task a peer is given. The text listing also
 * asks live peers for their calls, so the columns have to follow the order of MakePeers.
 */
#include "app/cli/peers/PeerTable.h"

#include <cstring>

namespace tesrabench {

// The same order holds for the Work and Match arrays below and for the peers of MakePeers, which
// PeerTableText indexes by column; moving one name means moving its entry in all of them.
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

// What each peer does, one phrase per column, shared by the rows whose work is alike. An entry
// that begins with NoPeerWork marks a column without work, which HasPeerWork tests by that prefix.
constexpr const char* StorePixel[PeerColumns] = {"store one pixel (setPixel, or a write through scanLine)",
                                                 "1 x 1 fill, SRC", "1 x 1 rectangle fill, SOURCE, no antialias",
                                                 NoPeerWork};
constexpr const char* OverPixel[PeerColumns] = {"1 x 1 fillRect or drawPoints, SourceOver", "1 x 1 fill, OVER",
                                                "1 x 1 rectangle fill, OVER, no antialias", NoPeerWork};
constexpr const char* AaPixel[PeerColumns] = {"antialiased fillRect of a 1 x 1 QRectF at the point, SourceOver",
                                              "1 x 1 trapezoid at the point, a8 mask, OVER",
                                              "antialiased 1 x 1 rectangle at the point, OVER", NoPeerWork};
// The pixman entry starts with the text of NoPeerWork and goes on with the reason, so it still
// counts as no work while the printed table explains why.
constexpr const char* StoreLine[PeerColumns] = {
    "drawLine, cosmetic pen, flat cap, no antialias, Source",
    "n/a (no line primitive; SRC through its shape clears the rest of the shape's box)",
    "1-pixel stroke, no antialias, SOURCE", NoPeerWork};
// For the rows drawn with an opaque pen: at alpha 0xFF Source and SourceOver store the same
// pixels, so pixman can take part through OVER here although it has no entry for a stored
// translucent line.
constexpr const char* OpaqueLine[PeerColumns] = {
    "drawLine, cosmetic pen, flat cap, no antialias, Source or SourceOver",
    "1-pixel-wide quad as two triangles, a1 mask, OVER (the colour is opaque)",
    "1-pixel stroke, no antialias, SOURCE or OVER", NoPeerWork};
constexpr const char* OverLine[PeerColumns] = {"drawLine, cosmetic pen, flat cap, no antialias, SourceOver",
                                               "1-pixel-wide quad as two triangles, a1 mask, OVER",
                                               "1-pixel stroke, no antialias, OVER", NoPeerWork};
constexpr const char* AaLine[PeerColumns] = {"antialiased drawLine, cosmetic pen, flat cap, SourceOver",
                                             "1-pixel-wide quad as two triangles, a8 mask, OVER",
                                             "antialiased 1-pixel stroke, OVER", NoPeerWork};
constexpr const char* NearestSrc[PeerColumns] = {
    "drawImage scaled, no smoothing, Source", "composite with a scale, NEAREST, SRC (or pixman_blt at equal sides)",
    "scaled pattern paint, FILTER_NEAREST, SOURCE", "memcpy of the same bytes, at equal sides"};
constexpr const char* NearestOver[PeerColumns] = {"drawImage scaled, no smoothing, SourceOver",
                                                  "composite with a scale, NEAREST, OVER",
                                                  "scaled pattern paint, FILTER_NEAREST, OVER", NoPeerWork};
// The exceptions at equal sides follow PeerFilterOf, which replaces the task's filter by sfNearest
// when Size equals DstSize.
constexpr const char* LinearSrc[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (none at equal sides), Source",
    "composite with a scale, BILINEAR (NEAREST or pixman_blt at equal sides), SRC",
    "scaled pattern paint, FILTER_BILINEAR (NEAREST at equal sides), SOURCE",
    "memcpy of the same bytes, at equal sides"};
constexpr const char* LinearOver[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (none at equal sides), SourceOver",
    "composite with a scale, BILINEAR (NEAREST at equal sides), OVER",
    "scaled pattern paint, FILTER_BILINEAR (NEAREST at equal sides), OVER", NoPeerWork};
// No memcpy here, even at equal sides: TMemcpyPeer::Calls gives nothing for sfSpline, and this
// column has to agree with it.
constexpr const char* SplineSrc[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (bilinear: Qt has no cubic; none at equal sides), Source",
    "composite, SEPARABLE_CONVOLUTION with KERNEL_CUBIC (NEAREST or pixman_blt at equal sides), SRC",
    "scaled pattern paint, FILTER_BEST (NEAREST at equal sides), SOURCE", NoPeerWork};
constexpr const char* SplineOver[PeerColumns] = {
    "drawImage scaled, SmoothPixmapTransform (bilinear: Qt has no cubic; none at equal sides), SourceOver",
    "composite, SEPARABLE_CONVOLUTION with KERNEL_CUBIC (NEAREST at equal sides), OVER",
    "scaled pattern paint, FILTER_BEST (NEAREST at equal sides), OVER", NoPeerWork};
constexpr const char* Mirror[PeerColumns] = {"QImage::mirror in place, or mirrored into a new image",
                                             "composite with a mirror transform, NEAREST, SRC, into a second image",
                                             "mirrored pattern paint, SOURCE, into a second surface",
                                             "memcpy of the same bytes into a second bitmap"};

// How the pixels compare, column by column beside a phrase array. Where the phrase is NoPeerWork
// the entry is pmNoWork, so each of these arrays fits only phrase arrays with the same gaps.
constexpr TPixelMatch SamePixels[PeerColumns] = {pmSame, pmSame, pmSame, pmNoWork};
constexpr TPixelMatch CanvasPixels[PeerColumns] = {pmPlaces, pmPlaces, pmPlaces, pmNoWork};
constexpr TPixelMatch Covered[PeerColumns] = {pmCoverage, pmCoverage, pmCoverage, pmNoWork};
// Goes with StoreLine, where pixman has no work; Walked is for OpaqueLine and OverLine, where it
// has.
constexpr TPixelMatch StoredLines[PeerColumns] = {pmLineWalk, pmNoWork, pmLineWalk, pmNoWork};
constexpr TPixelMatch Walked[PeerColumns] = {pmLineWalk, pmLineWalk, pmLineWalk, pmNoWork};
// Goes with the unblended nearest and linear stretches, which memcpy can match at equal sides;
// Sampled is for the blended ones, where memcpy has no work.
constexpr TPixelMatch Copied[PeerColumns] = {pmSampling, pmSampling, pmSampling, pmSame};
constexpr TPixelMatch Sampled[PeerColumns] = {pmSampling, pmSampling, pmSampling, pmNoWork};
constexpr TPixelMatch Kernel[PeerColumns] = {pmKernel, pmKernel, pmKernel, pmNoWork};
constexpr TPixelMatch CanvasCopy[PeerColumns] = {pmPlaces, pmPlaces, pmPlaces, pmPlaces};
constexpr TPixelMatch PlatformBlend[PeerColumns] = {pmTransparentSource, pmTransparentSource, pmTransparentSource,
                                                    pmNoWork};
// The memcpy column is pmCopy and not pmSame: it moves as many bytes as a flip but leaves them
// unflipped, so its pixels cannot be held to ours.
constexpr TPixelMatch Flipped[PeerColumns] = {pmSame, pmSame, pmSame, pmCopy};

constexpr const char* StoreNote = "we store the colour as given (straight alpha); the peers store it premultiplied";
constexpr const char* OverNote = "none but the alpha channel: we blend it as a colour";
constexpr const char* PlatformBlendNote =
    "the platform's canvas keeps no alpha in the source it fills, so every source pixel is transparent and the "
    "blend changes nothing; the peers blend that same source";
constexpr const char* SplatNote = "we splat 2 x 2 pixels with bilinear weights through the gamma table; the peers "
                                  "cover by area, without gamma";
constexpr const char* LineNote = "we omit the end point; each peer follows its own rule for the last pixel";
constexpr const char* AaLineNote = "we weight coverage through the gamma table (0.7); the peers by area";
constexpr const char* SplatLineNote = "we splat 2 x 2 pixels per step through the gamma table; the peers cover "
                                      "a one-pixel-wide line by area";
constexpr const char* CopyNote = "equal sides: we block-copy, as every peer's identity fast path does";
constexpr const char* SplineNote =
    "our cubic B-spline; Qt bilinear; Cairo's BEST picks its own kernel; at equal sides we and every peer copy";
constexpr const char* FlipNote = "we and Qt's mirror flip in place, the others write a second image";

// An array member cannot be initialised from another array, so the macro spells out the elements.
// It lists exactly four: were PeerColumns raised without extending it, the extra Work entries
// would be null and the extra Match entries zero, which is pmSame.
#define TESRA_WORK(Columns)                                                                                            \
  { Columns[0], Columns[1], Columns[2], Columns[3] }

// Values stand in the order of the fields of TPeerEquivalence: test, blend, shape, over,
// antialias, filter, horizontal, colour, work, match, note. A transfer test takes two rows, blend
// 0 and 1, and the others one row with -1. The vector is filled during static initialisation, so
// initialisers of globals in other source files must not rely on it.
const std::vector<TPeerEquivalence> Table = {
    {"SetPixel", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel), TESRA_WORK(SamePixels),
     StoreNote},
    {"SetPixelS", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel), TESRA_WORK(SamePixels),
     StoreNote},
    {"SetPixelT", -1, psPixel, true, false, sfNearest, true, TestColor, TESRA_WORK(OverPixel), TESRA_WORK(SamePixels),
     OverNote},
    {"SetPixelTS", -1, psPixel, true, false, sfNearest, true, TestColor, TESRA_WORK(OverPixel), TESRA_WORK(SamePixels),
     OverNote},
    {"SetPixelF", -1, psPixel, true, true, sfNearest, true, TestColor, TESRA_WORK(AaPixel), TESRA_WORK(Covered),
     SplatNote},
    {"SetPixelFS", -1, psPixel, true, true, sfNearest, true, TestColor, TESRA_WORK(AaPixel), TESRA_WORK(Covered),
     SplatNote},
    {"Canvas.Pixels", -1, psPixel, false, false, sfNearest, true, TestColor, TESRA_WORK(StorePixel),
     TESRA_WORK(CanvasPixels), StoreNote},
    {"Line", -1, psLine, false, false, sfNearest, true, TestColor, TESRA_WORK(StoreLine), TESRA_WORK(StoredLines),
     LineNote},
    {"LineS", -1, psLine, false, false, sfNearest, true, TestColor, TESRA_WORK(StoreLine), TESRA_WORK(StoredLines),
     LineNote},
    {"LineT", -1, psLine, true, false, sfNearest, true, TestColor, TESRA_WORK(OverLine), TESRA_WORK(Walked), LineNote},
    {"LineTS", -1, psLine, true, false, sfNearest, true, TestColor, TESRA_WORK(OverLine), TESRA_WORK(Walked), LineNote},
    {"LineA", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), TESRA_WORK(Covered), AaLineNote},
    {"LineAS", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), TESRA_WORK(Covered), AaLineNote},
    {"LineF", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), TESRA_WORK(Covered),
     SplatLineNote},
    {"LineFS", -1, psLine, true, true, sfNearest, true, TestColor, TESRA_WORK(AaLine), TESRA_WORK(Covered),
     SplatLineNote},
    {"LineToS", -1, psLine, false, false, sfNearest, true, OpaqueWhite, TESRA_WORK(OpaqueLine), TESRA_WORK(Walked),
     LineNote},
    {"Canvas.LineTo", -1, psLine, false, false, sfNearest, true, OpaqueBlack, TESRA_WORK(OpaqueLine),
     TESRA_WORK(Walked), LineNote},
    {"StretchTransfer (Nearest)", 0, psStretch, false, false, sfNearest, true, TestColor, TESRA_WORK(NearestSrc),
     TESRA_WORK(Copied), CopyNote},
    {"StretchTransfer (Nearest)", 1, psStretch, true, false, sfNearest, true, TestColor, TESRA_WORK(NearestOver),
     TESRA_WORK(Sampled), OverNote},
    {"StretchTransfer (Linear)", 0, psStretch, false, false, sfLinear, true, TestColor, TESRA_WORK(LinearSrc),
     TESRA_WORK(Copied), CopyNote},
    {"StretchTransfer (Linear)", 1, psStretch, true, false, sfLinear, true, TestColor, TESRA_WORK(LinearOver),
     TESRA_WORK(Sampled), OverNote},
    {"StretchTransfer (Spline)", 0, psStretch, false, false, sfSpline, true, TestColor, TESRA_WORK(SplineSrc),
     TESRA_WORK(Kernel), SplineNote},
    {"StretchTransfer (Spline)", 1, psStretch, true, false, sfSpline, true, TestColor, TESRA_WORK(SplineOver),
     TESRA_WORK(Kernel), SplineNote},
    {"Canvas.StretchDraw", -1, psStretch, false, false, sfNearest, true, TestColor, TESRA_WORK(NearestSrc),
     TESRA_WORK(CanvasCopy), CopyNote},
    {"AlphaBlend", -1, psStretch, true, false, sfNearest, true, TestColor, TESRA_WORK(NearestOver),
     TESRA_WORK(PlatformBlend), PlatformBlendNote},
    {"FlipHorz", -1, psFlip, false, false, sfNearest, true, TestColor, TESRA_WORK(Mirror), TESRA_WORK(Flipped),
     FlipNote},
    {"FlipVert", -1, psFlip, false, false, sfNearest, false, TestColor, TESRA_WORK(Mirror), TESRA_WORK(Flipped),
     FlipNote},
};

#undef TESRA_WORK

// The example worked out: red 255 x 127 / 255 = 127 (0x7F), green 127 x 127 / 255 = 63.25, rounded
// to 63 (0x3F), blue 0. The colour is written out in the text and does not follow a change of
// TestColor. The final newline is needed by PeerTableMarkdown, which overwrites the last
// character.
constexpr const char* RoundingNotes =
    "Colour and rounding: we take straight alpha and blend it as it is; the peers work premultiplied, so the\n"
    "test colour 0x7FFF7F00 (alpha 127) enters them as 0x7F7F3F00 (each channel x 127 / 255, rounded) and a\n"
    "stored pixel reads back premultiplied. The suite holds each peer's pixels to the table on an opaque\n"
    "background, where the colour channels of a straight and a premultiplied blend agree; each call a peer\n"
    "times gives the same pixels as its others. Every peer draws into storage allocated and aligned as our\n"
    "bitmaps are, and is timed by the same wall clock as we are.\n";

} // namespace

// The switch has no default, so that a compiler can warn of an enumerator left out. pmNoWork, and
// a value outside the enumeration, reach the return at the end.
const char* PixelMatchText(TPixelMatch Match) {
  switch (Match) {
  case pmSame: return "the same pixels";
  case pmPlaces: return "the same pixels change (the canvas takes the colour without alpha)";
  case pmLineWalk: return "the same lines, some pixels one step aside";
  case pmCoverage: return "the same places within a pixel, coverage weighted its own way";
  case pmSampling: return "a copy at equal sides; scaled, its own sample positions";
  case pmKernel: return "its own kernel";
  case pmTransparentSource: return "the same pixels: none (the platform's source is transparent)";
  case pmCopy: return "the same bytes copied, not flipped (a bound)";
  case pmNoWork: break;
  }
  return NoPeerWork;
}

// The reference, and the row pointers FindEquivalence gives, stay valid while the program runs, as
// the table is constant.
const std::vector<TPeerEquivalence>& PeerEquivalences() { return Table; }

// The first row that fits wins, and Blend counts only for rows that come in pairs. With
// "StretchTransfer (Linear)" and true, the row with blend 0 is passed over and the one with 1
// returned; "LineT" gives the same row for either value. Names must match exactly, case included.
const TPeerEquivalence* FindEquivalence(const std::string& Test, bool Blend) {
  for (const TPeerEquivalence& row : Table)
    if (Test == row.Test && (row.Blend < 0 || row.Blend == (Blend ? 1 : 0))) return &row;
  return nullptr;
}

// Compares only the length of NoPeerWork, three characters, so "n/a (no line primitive..." is no
// work either. Column must lie from 0 to PeerColumns - 1; it is not checked.
bool HasPeerWork(const TPeerEquivalence& Row, int Column) {
  return std::strncmp(Row.Work[Column], NoPeerWork, std::strlen(NoPeerWork)) != 0;
}

bool PlatformTest(const TPeerEquivalence& Row) {
  const std::string test = Row.Test;
  // rfind from position 0 can match only at the start, which makes it a prefix test: it takes
  // Canvas.Pixels, Canvas.LineTo and Canvas.StretchDraw. AlphaBlend lacks the prefix and is named
  // by itself.
  return test.rfind("Canvas.", 0) == 0 || test == "AlphaBlend";
}

bool BlendBoxOf(const TPeerEquivalence& Row) {
  // The second half catches AlphaBlend, a blended stretch with a single row. Canvas.StretchDraw
  // fails it because Over is false, and SetPixelT because its shape is not a stretch.
  return Row.Blend == 1 || (Row.Blend < 0 && Row.Shape == psStretch && Row.Over);
}

// Size and DstSize both stay 0 and thus equal, so a peer asked for its Calls with this task
// answers as for a stretch at equal sides. Count, the sizes and, for lines, Length have to be set
// before the task is prepared and timed.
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

// Tells the two rows of a transfer test apart in print, as in "StretchTransfer (Spline), blending
// on"; a row with -1 keeps its bare name.
std::string RowName(const TPeerEquivalence& Row) {
  std::string name = Row.Test;
  if (Row.Blend == 0) name += ", blending off";
  if (Row.Blend == 1) name += ", blending on";
  return name;
}

} // namespace

std::string PeerTableText() {
  // Made only to be asked for their calls; nothing is prepared or timed here. There must be at
  // least PeerColumns of them, as the index below is not checked.
  const auto peers = MakePeers();
  std::string out = "Equivalent work of the peers (--peers), per test, with the calls each peer times (the one\n"
                    "with the best median stands for it):\n";
  // Two leading spaces and the name padded to 11 make 13, so the lines below a peer align with its
  // work; the "differs" label is padded to the same width.
  const std::string indent(13, ' ');
  for (const TPeerEquivalence& row : Table) {
    out += "\n" + RowName(row) + "\n";
    for (int column = 0; column < PeerColumns; ++column) {
      std::string name = PeerColumnNames[column];
      // Pads short names but would cut one longer than 11 characters; the longest now, "Qt
      // raster", has 9 and leaves two spaces before the work.
      name.resize(11, ' ');
      out += "  " + name + row.Work[column] + "\n";
      // A column without work has no pixels to compare and no calls to list, so its line with the
      // reason is all it gets.
      if (!HasPeerWork(row, column)) continue;
      out += indent + "pixels: " + PixelMatchText(row.Match[column]) + "\n";
      std::string calls;
      for (const std::string& call : peers[static_cast<std::size_t>(column)]->Calls(TaskOf(row)))
        calls += (calls.empty() ? "" : "; ") + call;
      // A peer may give no calls for this task although its column names work; the line is then
      // left out.
      if (!calls.empty()) out += indent + "calls: " + calls + "\n";
    }
    out += "  differs    " + std::string(row.Differs) + "\n";
  }
  return out + "\n" + RoundingNotes;
}

// Built from the table alone, without making the peers, so it carries no list of calls.
std::string PeerTableMarkdown() {
  std::string out = "| Test |";
  for (const char* name : PeerColumnNames) out += std::string(" ") + name + " |";
  out += " What differs in ours |\n|---|";
  for (int column = 0; column < PeerColumns; ++column) out += "---|";
  // The last of six separator cells: one for the test, one per peer column and this one for the
  // differences. Their number must equal that of the header cells for the table to render.
  out += "---|\n";
  for (const TPeerEquivalence& row : Table) {
    out += "| " + RowName(row) + " |";
    for (int column = 0; column < PeerColumns; ++column) {
      // The phrases go in unescaped, so a vertical bar in one of them would split its cell.
      out += std::string(" ") + row.Work[column];
      if (HasPeerWork(row, column)) out += std::string(" *(") + PixelMatchText(row.Match[column]) + ")*";
      out += " |";
    }
    out += std::string(" ") + row.Differs + " |\n";
  }
  out += "\n";
  // Joins the hard-wrapped notes into one paragraph. The closing newline becomes a space too, and
  // the line after the loop turns it back.
  for (const char* p = RoundingNotes; *p; ++p) out += *p == '\n' ? ' ' : *p;
  out.back() = '\n';
  return out;
}

} // namespace tesrabench
