/*
 * Runs the benchmark's pixel, line, stretch and flip tasks through Cairo. Prepare copies the
 * pictures into bitmaps held by the object and lays Cairo surfaces over them, Time draws on the
 * surface through a short-lived context, and Pixel reads the outcome straight from the bitmap.
 * Prepare must therefore come before the other two. Time passes the drawing calls as callables to
 * shared loops, after setting up colour, operator and pattern.
 */
#include "app/cli/peers/CairoPeer.h"

#include <cairo.h>

#include "app/cli/peers/PeerLoops.h"

namespace tesrabench {

namespace {

// Cairo does not copy the pixels, so the bitmap must outlive the surface and keep its memory in
// place. Rows are packed without padding: a width of 100 gives a stride of 400 bytes.
cairo_surface_t* SurfaceOn(tesra::TBitmap32& Bits) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Bits.Bits), CAIRO_FORMAT_ARGB32,
                                             Bits.Width, Bits.Height,
                                             Bits.Width * static_cast<int>(sizeof(std::uint32_t)));
}

// Stored work of one colour: many shapes in one path fill once the pixels
// that each would have filled, the same pixels as one call per shape.
// Blended work must keep one call per shape, where a pixel covered twice
// is blended twice.
constexpr int BatchedCall = 1;
// An opaque colour stored or blended: the same pixels.
constexpr int OverCall = 1;

// Cairo takes straight alpha as reals and premultiplies itself.
void SetColor(cairo_t* Cr, tesra::TColor32 C) {
  // Alpha is the top byte, then red, green and blue: 0x80FF0000 becomes red 1.0 with alpha 128 /
  // 255, about 0.5.
  cairo_set_source_rgba(Cr, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, (C & 0xFF) / 255.0,
                        (C >> 24) / 255.0);
}

// Owns a context for the length of one timed run.
struct TContext {
  cairo_t* Cr;
  explicit TContext(cairo_surface_t* Surface) : Cr(cairo_create(Surface)) {}
  ~TContext() { cairo_destroy(Cr); }
  // A copy would destroy the same context twice.
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;
};

} // namespace

TCairoPeer::~TCairoPeer() { Release(); }

// Clearing the pointers makes a repeated call harmless, as when the destructor runs after Prepare
// has released and failed to build anew.
void TCairoPeer::Release() {
  if (FTarget) cairo_surface_destroy(FTarget);
  if (FDest) cairo_surface_destroy(FDest);
  FTarget = nullptr;
  FDest = nullptr;
}

std::string TCairoPeer::Version() const { return cairo_version_string(); }

// The position of an entry is the value of Task.Call that selects it in Time, so the batches and
// the OVER stroke must stay second, matching BatchedCall and OverCall. The OVER stroke is offered
// as an alternative to SOURCE for opaque colours alone, because a translucent one would give other
// pixels.
std::vector<std::string> TCairoPeer::Calls(const TPeerTask& Task) const {
  switch (Task.Shape) {
  case psPixel:
    if (Task.Antialias) return {"antialiased 1 x 1 rectangle, OVER"};
    if (Task.Over) return {"1 x 1 rectangle fill, OVER, no antialias"};
    return {"1 x 1 rectangle fill, SOURCE, no antialias", "rectangles in batches, one fill, SOURCE, no antialias"};
  case psLine:
    if (Task.Antialias) return {"antialiased 1-pixel stroke, OVER"};
    if (Task.Over) return {"1-pixel stroke, OVER, no antialias"};
    if (OpaqueColor(Task)) return {"1-pixel stroke, SOURCE, no antialias", "1-pixel stroke, OVER, no antialias"};
    return {"1-pixel stroke, SOURCE, no antialias"};
  case psStretch: return {"scaled pattern paint"};
  case psFlip: return {"mirrored pattern paint, SOURCE, into a second surface"};
  }
  return {};
}

void TCairoPeer::Prepare(const TPeerTask& Task, const tesra::TBitmap32* Source, const tesra::TBitmap32* Dest) {
  // The old surfaces point into the bitmaps that are about to be refilled, so they go first.
  Release();
  CopyPremultiplied(Source, Task.Size, FTargetBits);
  FTarget = SurfaceOn(FTargetBits);
  FIntoDest = Task.Shape == psStretch || Task.Shape == psFlip;
  if (FIntoDest) {
    // A stretch may blend with what lies beneath and gets the destination picture; a flip replaces
    // all pixels and needs just a surface of the source's size.
    CopyPremultiplied(Task.Shape == psStretch ? Dest : nullptr, Task.Shape == psStretch ? Task.DstSize : Task.Size,
                      FDestBits);
    FDest = SurfaceOn(FDestBits);
  }
}

void TCairoPeer::Time(const TPeerTask& Task, TChronograph& Timer) {
  TContext context(FIntoDest ? FDest : FTarget);
  cairo_t* cr = context.Cr;
  // Antialiased shapes blend even if Task.Over is false, since partly covered pixels must mix with
  // the background.
  const bool over = Task.Over || Task.Antialias || (Task.Shape == psLine && Task.Call == OverCall);
  cairo_set_operator(cr, over ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  switch (Task.Shape) {
  case psPixel:
    SetColor(cr, Task.Color);
    if (Task.Antialias) {
      TimeFloatPixels(Task, Timer, [&](float X, float Y) {
        // Antialiasing keeps Cairo's default here, so a rectangle at x = 2.5 covers half of pixel
        // 2 and half of pixel 3.
        cairo_rectangle(cr, X, Y, 1, 1);
        cairo_fill(cr);
      });
    } else if (Task.Call == BatchedCall) {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      // Fetched before the loop starts, so the callable just reads coordinates; N must not exceed
      // their number.
      const std::vector<tesra::TPoint> points = IntPoints(Task);
      TimePixelBatches(Task, Timer, [&](int N) {
        for (int i = 0; i < N; ++i)
          cairo_rectangle(cr, points[static_cast<std::size_t>(i)].X, points[static_cast<std::size_t>(i)].Y, 1, 1);
        // Filling also clears the path, so the next batch starts empty.
        cairo_fill(cr);
      });
    } else {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      TimeIntPixels(Task, Timer, [&](int X, int Y) {
        cairo_rectangle(cr, X, Y, 1, 1);
        cairo_fill(cr);
      });
    }
    break;
  case psLine:
    SetColor(cr, Task.Color);
    cairo_set_line_width(cr, 1.0);
    if (!Task.Antialias) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Pixel centres lie at .5 in Cairo's coordinates.
    TimeLines(Task, Timer, [&](int C, int X2, int Y2) {
      cairo_move_to(cr, C + 0.5, C + 0.5);
      cairo_line_to(cr, X2 + 0.5, Y2 + 0.5);
      cairo_stroke(cr);
    });
    break;
  case psStretch:
  case psFlip: {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(FTarget);
    cairo_matrix_t matrix;
    if (Task.Shape == psStretch) {
      // A pattern matrix maps destination to source, the reverse of the enlargement: from 100 to
      // 400 pixels the scale is 0.25, and destination x 200 reads source x 50.
      const double scale = static_cast<double>(Task.Size) / Task.DstSize;
      cairo_matrix_init_scale(&matrix, scale, scale);
      const tesra::TStretchFilter filter = PeerFilterOf(Task);
      cairo_pattern_set_filter(pattern, filter == tesra::sfNearest  ? CAIRO_FILTER_NEAREST
                                        : filter == tesra::sfLinear ? CAIRO_FILTER_BILINEAR
                                                                    : CAIRO_FILTER_BEST);
      // Repeats the edge pixels outwards; otherwise filters reaching past the border would mix in
      // transparency.
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else {
      // Pattern x = Size - x (or y): the mirror about the centre line.
      const double side = Task.Size;
      if (Task.Horizontal)
        cairo_matrix_init(&matrix, -1, 0, 0, 1, side, 0);
      else
        cairo_matrix_init(&matrix, 1, 0, 0, -1, 0, side);
      // With a side of 100 the centre 0.5 maps to 99.5, again a pixel centre, so nothing needs
      // interpolating.
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    }
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(cr, pattern);
    // Overrides the operator chosen above, so a flip replaces pixels whatever Task.Over says.
    if (Task.Shape == psFlip) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    TimeRepeated(Timer, Task.Count, [&] { cairo_paint(cr); });
    // The context holds its own reference to the pattern, so this gives up just the one taken at
    // creation.
    cairo_pattern_destroy(pattern);
    break;
  }
  }
  // Completes any pending drawing before Pixel reads the memory directly.
  cairo_surface_flush(FIntoDest ? FDest : FTarget);
}

// Returns the stored value, which is premultiplied. X and Y are not checked and must lie inside
// the bitmap.
tesra::TColor32 TCairoPeer::Pixel(int X, int Y) const {
  const tesra::TBitmap32& bits = FIntoDest ? FDestBits : FTargetBits;
  return bits.Bits[static_cast<std::size_t>(Y) * static_cast<std::size_t>(bits.Width) + static_cast<std::size_t>(X)];
}

} // namespace tesrabench
