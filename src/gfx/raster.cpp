#include "gfx/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "gfx/font.h"

namespace slx {
namespace {

using i64 = long long;

constexpr int kTableRadii = 64;  // discs below this radius read their row widths from a table

constexpr i64 ISqrt(i64 v) {
  if (v < 0) return -1;
  i64 lo = 0;
  i64 hi = 1;
  while (hi * hi <= v) hi *= 2;
  while (hi - lo > 1) {  // invariant: lo^2 <= v < hi^2
    const i64 mid = lo + (hi - lo) / 2;
    (mid * mid <= v ? lo : hi) = mid;
  }
  return lo;
}

// Where radius r's rows start in the table of small discs.
constexpr int TableOffset(int r) { return r * (r + 1) / 2; }

// Row half-widths of the small discs, radius after radius: entry TableOffset(r) + |dy|.
struct TDiscTable {
  std::array<std::uint8_t, TableOffset(kTableRadii)> Width{};

  constexpr TDiscTable() {
    for (int r = 0; r < kTableRadii; ++r)
      for (int dy = 0; dy <= r; ++dy)
        Width[static_cast<std::size_t>(TableOffset(r)) + static_cast<std::size_t>(dy)] =
            static_cast<std::uint8_t>(ISqrt(i64{r} * r + r - i64{dy} * dy));
  }
};

constexpr TDiscTable kDiscTable;

// Exact floor(sqrt(r^2 + r - dy^2)) for any radius, -1 outside the disc.
i64 HalfWidth(i64 r, i64 dy) {
  if (r < 0) return -1;
  if (dy < 0) dy = -dy;
  if (dy > r) return -1;
  if (r < kTableRadii)
    return kDiscTable.Width[static_cast<std::size_t>(TableOffset(static_cast<int>(r)) + dy)];
  const i64 v = r * r + r - dy * dy;
  auto w = static_cast<i64>(std::sqrt(static_cast<double>(v)));
  while (w * w > v) --w;
  while ((w + 1) * (w + 1) <= v) ++w;
  return w;
}

// Paints n >= 1 pixels from p with one colour. The views draw a million small discs, so short runs
// are written with a few overlapping word stores instead of a memset call.
inline void PaintRun(std::uint8_t* p, int n, std::uint8_t color) {
  if (n >= 8) {
    const std::uint64_t word = 0x0101010101010101ULL * color;
    std::uint8_t* const last = p + n - 8;
    for (; p < last; p += 8) std::memcpy(p, &word, 8);
    std::memcpy(last, &word, 8);
  } else if (n >= 4) {
    const std::uint32_t word = 0x01010101U * color;
    std::memcpy(p, &word, 4);
    std::memcpy(p + n - 4, &word, 4);
  } else if (n >= 2) {
    const auto word = static_cast<std::uint16_t>(0x0101U * color);
    std::memcpy(p, &word, 2);
    std::memcpy(p + n - 2, &word, 2);
  } else {
    *p = color;
  }
}

// Paints row[x0..x1] (both inside the row) with one colour.
inline void PaintSpan(std::uint8_t* row, int x0, int x1, std::uint8_t color) {
  if (x1 >= x0) PaintRun(row + x0, x1 - x0 + 1, color);
}

// Star discs up to this radius are unrolled at compile time: constant-size stores, no loop.
using raster_detail::kUnrolledRadii;
using raster_detail::TSmallDiscPainter;

constexpr int Abs(int v) { return v < 0 ? -v : v; }

template <int R, int... D>
void PaintSmallDisc(std::uint8_t* centre, std::uint8_t color, std::integer_sequence<int, D...>) {
  constexpr std::uint8_t const* widths = kDiscTable.Width.data() + TableOffset(R);
  (std::memset(centre + std::ptrdiff_t{D - R} * TFrameBuffer::kWidth - widths[Abs(D - R)], color,
               2 * widths[Abs(D - R)] + 1),
   ...);
}

template <int R>
void PaintSmallDisc(std::uint8_t* centre, std::uint8_t color) {
  PaintSmallDisc<R>(centre, color, std::make_integer_sequence<int, 2 * R + 1>{});
}

template <int... R>
constexpr std::array<TSmallDiscPainter, sizeof...(R)> SmallDiscPainters(
    std::integer_sequence<int, R...>) {
  return {&PaintSmallDisc<R>...};
}

// Paints row y's columns x0..x1 (clipped already) with the fill, pattern anchored to the screen.
inline void PaintFillSpan(std::uint8_t* row, int y, int x0, int x1, const TFill& fill) {
  const std::uint8_t bits = fill.Pattern[static_cast<std::size_t>(y & 7)];
  if (bits == 0xFF) return PaintSpan(row, x0, x1, fill.Color);
  if (bits == 0x00) return PaintSpan(row, x0, x1, fill.Background);
  for (int x = x0; x <= x1; ++x)
    row[x] = ((bits >> (7 - (x & 7))) & 1) ? fill.Color : fill.Background;
}

// Clips [a, b] to the row; false if nothing of it is on screen.
inline bool ClipSpan(i64 a, i64 b, int& x0, int& x1) {
  a = std::max<i64>(a, 0);
  b = std::min<i64>(b, TFrameBuffer::kWidth - 1);
  if (a > b) return false;
  x0 = static_cast<int>(a);
  x1 = static_cast<int>(b);
  return true;
}

bool FillIsOutline(const TFill& fill, std::uint8_t outline) {
  // One word compare: comparing the arrays calls memcmp, once for every disc drawn.
  std::uint64_t bits = 0;
  std::memcpy(&bits, fill.Pattern.data(), sizeof bits);
  return fill.Color == outline && bits == ~std::uint64_t{0};
}

}  // namespace

const std::array<TSmallDiscPainter, kUnrolledRadii> raster_detail::kSmallDiscPainters =
    SmallDiscPainters(std::make_integer_sequence<int, kUnrolledRadii>{});

TDiscRowsPainter::TDiscRowsPainter(TFrameBuffer& frame, const TFill& fill, std::uint8_t outline,
                                   int first_row, int last_row)
    : frame_(frame),
      fill_(fill),
      outline_(outline),
      first_row_(std::max(first_row, 0)),
      last_row_(std::min(last_row, TFrameBuffer::kHeight - 1)),
      one_colour_(FillIsOutline(fill, outline)) {}

int DiscHalfWidth(int r, int dy) { return static_cast<int>(HalfWidth(r, dy)); }

void FillDisc(TFrameBuffer& frame, int x, int y, int r, const TFill& fill, std::uint8_t outline) {
  FillDiscRows(frame, x, y, r, fill, outline, 0, TFrameBuffer::kHeight - 1);
}

void FillDiscRows(TFrameBuffer& frame, int x, int y, int r, const TFill& fill, std::uint8_t outline,
                  int first_row, int last_row) {
  if (r < 0) return;
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, TFrameBuffer::kHeight - 1);
  const i64 cx = x;
  const i64 cy = y;
  const i64 rr = r;
  if (cx + rr < 0 || cx - rr >= TFrameBuffer::kWidth) return;
  if (cy + rr < first_row || cy - rr > last_row) return;
  const i64 dy_first = std::max(-rr, first_row - cy);
  const i64 dy_last = std::min(rr, last_row - cy);
  const bool one_colour = FillIsOutline(fill, outline);

  // The views' case: a small star disc in one colour, its columns on the screen. No clipping of
  // the spans, the row widths straight from the table; a disc wholly in the rows (the most of
  // them) is painted unrolled.
  if (one_colour && r < kTableRadii && x - r >= 0 && x + r < TFrameBuffer::kWidth) {
    if (r < kUnrolledRadii && y - r >= first_row && y + r <= last_row)
      return raster_detail::kSmallDiscPainters[static_cast<std::size_t>(r)](frame.Row(y) + x,
                                                                            outline);
    const std::uint8_t* widths = kDiscTable.Width.data() + TableOffset(r);
    for (auto dy = static_cast<int>(dy_first); dy <= dy_last; ++dy) {
      const int w = widths[dy < 0 ? -dy : dy];
      PaintRun(frame.Row(y + dy) + x - w, 2 * w + 1, outline);
    }
    return;
  }

  for (i64 dy = dy_first; dy <= dy_last; ++dy) {
    const int row_y = static_cast<int>(cy + dy);
    std::uint8_t* row = frame.Row(row_y);
    const i64 w = HalfWidth(rr, dy);
    int x0 = 0;
    int x1 = 0;
    if (one_colour) {
      if (ClipSpan(cx - w, cx + w, x0, x1)) PaintSpan(row, x0, x1, outline);
      continue;
    }
    // The inside of row dy: pixels whose four neighbours are in the disc too.
    const i64 inner = std::min({w - 1, HalfWidth(rr, dy - 1), HalfWidth(rr, dy + 1)});
    if (inner >= 0 && ClipSpan(cx - inner, cx + inner, x0, x1))
      PaintFillSpan(row, row_y, x0, x1, fill);
    if (ClipSpan(cx - w, cx - inner - 1, x0, x1)) PaintSpan(row, x0, x1, outline);
    if (ClipSpan(cx + inner + 1, cx + w, x0, x1)) PaintSpan(row, x0, x1, outline);
  }
}

void FillPieSlice(TFrameBuffer& frame, int x, int y, int start_angle, int end_angle, int r,
                  const TFill& fill, std::uint8_t outline) {
  if (r < 0) return;
  const i64 sweep = i64{end_angle} - start_angle;
  if (sweep >= 360 || sweep <= -360) return FillDisc(frame, x, y, r, fill, outline);
  // Normalise to a counter-clockwise sweep [start, start + span] with start in [0, 360).
  const double start = static_cast<double>(((i64{start_angle} % 360) + 360) % 360);
  const double span = static_cast<double>(((sweep % 360) + 360) % 360);
  const i64 cx = x;
  const i64 cy = y;
  const i64 rr = r;
  auto inside = [&](i64 dx, i64 dy) {
    const i64 w = HalfWidth(rr, dy);
    if (w < 0 || dx < -w || dx > w) return false;
    if (dx == 0 && dy == 0) return true;
    double a =
        std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
    if (a < 0) a += 360.0;
    double from_start = a - start;
    if (from_start < 0) from_start += 360.0;
    return from_start <= span + 1e-9;
  };
  const i64 dy_first = std::max(-rr, -cy);
  const i64 dy_last = std::min(rr, TFrameBuffer::kHeight - 1 - cy);
  const i64 dx_first = std::max(-rr, -cx);
  const i64 dx_last = std::min(rr, TFrameBuffer::kWidth - 1 - cx);
  for (i64 dy = dy_first; dy <= dy_last; ++dy) {
    const int row_y = static_cast<int>(cy + dy);
    std::uint8_t* row = frame.Row(row_y);
    for (i64 dx = dx_first; dx <= dx_last; ++dx) {
      if (!inside(dx, dy)) continue;
      const bool edge =
          !inside(dx - 1, dy) || !inside(dx + 1, dy) || !inside(dx, dy - 1) || !inside(dx, dy + 1);
      const int px = static_cast<int>(cx + dx);
      if (edge) {
        row[px] = outline;
      } else {
        PaintFillSpan(row, row_y, px, px, fill);
      }
    }
  }
}

void DrawText(TFrameBuffer& frame, int x, int y, std::string_view text, std::uint8_t color) {
  const i64 top = y;
  if (top + kGlyphHeight <= 0 || top >= TFrameBuffer::kHeight) return;
  i64 left = x;
  for (const char ch : text) {
    const i64 cell = left;
    left += kGlyphWidth;
    if (cell >= TFrameBuffer::kWidth) break;
    if (cell + kGlyphWidth <= 0) continue;
    const TGlyph* glyph = FontGlyph(static_cast<unsigned char>(ch));
    if (glyph == nullptr) continue;
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      const i64 py = top + gy;
      if (py < 0 || py >= TFrameBuffer::kHeight) continue;
      const std::uint8_t bits = (*glyph)[static_cast<std::size_t>(gy)];
      if (bits == 0) continue;
      std::uint8_t* row = frame.Row(static_cast<int>(py));
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        const i64 px = cell + gx;
        if (((bits >> (7 - gx)) & 1) && px >= 0 && px < TFrameBuffer::kWidth)
          row[static_cast<int>(px)] = color;
      }
    }
  }
}

}  // namespace slx
