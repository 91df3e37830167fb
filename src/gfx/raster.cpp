#include "gfx/raster.h"

#include <algorithm>
#include <bit>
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
// Entry r of kSmallDiscPainters paints radius r around `centre`, which must be at least r pixels
// from every edge.
constexpr int kUnrolledRadii = 16;
using TSmallDiscPainter = void (*)(std::uint8_t* centre, std::uint8_t color);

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

constexpr std::array<TSmallDiscPainter, kUnrolledRadii> kSmallDiscPainters =
    SmallDiscPainters(std::make_integer_sequence<int, kUnrolledRadii>{});

}  // namespace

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
      return kSmallDiscPainters[static_cast<std::size_t>(r)](frame.Row(y) + x, outline);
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

TReverseDiscPainter::TInk::TInk(const TFill& fill, std::uint8_t outline)
    : Fill(fill), Outline(outline), OneColour(FillIsOutline(fill, outline)) {}

TReverseDiscPainter::TReverseDiscPainter(int first_row, int last_row)
    : TReverseDiscPainter(nullptr, first_row, last_row) {}

TReverseDiscPainter::TReverseDiscPainter(TFrameBuffer& frame, int first_row, int last_row)
    : TReverseDiscPainter(&frame, first_row, last_row) {}

TReverseDiscPainter::TReverseDiscPainter(TFrameBuffer* frame, int first_row, int last_row)
    : frame_(frame),
      first_row_(std::max(first_row, 0)),
      last_row_(std::min(last_row, TFrameBuffer::kHeight - 1)) {
  if (first_row_ > last_row_) return;
  // The tiles the rows touch; their rows beyond first_row..last_row count as covered, so that a
  // tile at the edge of the rows can be full.
  const int first_band = first_row_ / kTileRows;
  const int last_band = last_row_ / kTileRows;
  for (int band = first_band; band <= last_band; ++band) {
    int outside = 0;
    for (int y = band * kTileRows; y < (band + 1) * kTileRows; ++y) {
      const bool inside = y >= first_row_ && y <= last_row_;
      outside += inside ? 0 : 1;
      const std::uint64_t word = inside ? 0 : ~std::uint64_t{0};
      std::fill_n(covered_.begin() + std::ptrdiff_t{y} * kWords, kWords, word);
    }
    std::fill_n(full_words_.begin() + std::ptrdiff_t{band} * kWords, kWords,
                static_cast<std::uint8_t>(outside));
    full_tiles_[static_cast<std::size_t>(band)] = 0;
  }
  // The word after the tiles' last row is read with a row's last word (and never counts).
  covered_[static_cast<std::size_t>(last_band + 1) * kTileRows * kWords] = 0;
  open_tiles_ = (last_band - first_band + 1) * kWords;
}

template <typename PaintRunOf>
void TReverseDiscPainter::Cover(int y, int x0, int x1, PaintRunOf&& paint) {
  std::uint64_t* const words = covered_.data() + std::ptrdiff_t{y} * kWords;
  const int band = y / kTileRows;
  const int k0 = x0 >> 6;
  const int k1 = x1 >> 6;
  int run_start = -1;  // the run being gathered, across words
  int run_end = -2;
  for (int k = k0; k <= k1; ++k) {
    std::uint64_t span = ~std::uint64_t{0};
    if (k == k0) span &= ~std::uint64_t{0} << (x0 & 63);
    if (k == k1) span &= ~std::uint64_t{0} >> (63 - (x1 & 63));
    std::uint64_t open = span & ~words[k];
    if (open == 0) continue;
    words[k] |= open;
    if (words[k] == ~std::uint64_t{0}) {
      if (++full_words_[static_cast<std::size_t>(band) * kWords + static_cast<std::size_t>(k)] ==
          kTileRows) {
        full_tiles_[static_cast<std::size_t>(band)] |= static_cast<std::uint16_t>(1U << k);
        --open_tiles_;
      }
      if (++row_words_[static_cast<std::size_t>(y)] == kWords)
        full_rows_[static_cast<std::size_t>(y) / 64] |= std::uint64_t{1} << (y % 64);
    }
    while (open != 0) {
      const int s = std::countr_zero(open);
      const int n = std::countr_one(open >> s);
      const int start = 64 * k + s;
      if (start == run_end + 1) {
        run_end = start + n - 1;
      } else {
        if (run_start >= 0) paint(run_start, run_end);
        run_start = start;
        run_end = start + n - 1;
      }
      if (s + n >= 64) break;
      open &= ~std::uint64_t{0} << (s + n);
    }
  }
  if (run_start >= 0) paint(run_start, run_end);
}

bool TReverseDiscPainter::RowCovered(int y) const {
  return ((full_rows_[static_cast<std::size_t>(y) / 64] >> (y % 64)) & 1) != 0;
}

std::pair<int, int> TReverseDiscPainter::OpenRows(int top, int bottom) const {
  // Whole words of rows at a time: the covered rows at either end are counted, not looked at
  // one by one.
  while (top <= bottom) {
    const int shift = top % 64;
    const int n = std::countr_one(full_rows_[static_cast<std::size_t>(top) / 64] >> shift);
    top += n;
    if (shift + n < 64) break;  // an open row in this word
  }
  while (bottom >= top) {
    const int shift = 63 - bottom % 64;
    const int n = std::countl_one(full_rows_[static_cast<std::size_t>(bottom) / 64] << shift);
    bottom -= n;
    if (shift + n < 64) break;
  }
  return {top, bottom};
}

bool TReverseDiscPainter::Paint(int x, int y, int r, const TInk& ink) {
  return Add<true>(x, y, r, ink);
}

bool TReverseDiscPainter::Mark(int x, int y, int r) {
  static const TInk kAnyInk(TFill{}, White);  // only the disc's pixels count
  return Add<false>(x, y, r, kAnyInk);
}

template <bool kPaint>
bool TReverseDiscPainter::Add(int x, int y, int r, const TInk& ink) {
  if (r < 0) return false;
  const i64 cx = x;
  const i64 cy = y;
  const i64 rr = r;
  i64 top = std::max<i64>(cy - rr, first_row_);
  i64 bottom = std::min<i64>(cy + rr, last_row_);
  const i64 left = std::max<i64>(cx - rr, 0);
  const i64 right = std::min<i64>(cx + rr, TFrameBuffer::kWidth - 1);
  if (top > bottom || left > right) return false;

  // Nothing of the disc can show when the tiles under its box are full, and nothing of its rows
  // that are wholly covered already: a disc among its neighbours in the list mostly lies over
  // rows they covered.
  const auto columns = static_cast<std::uint16_t>((2U << (right >> 6)) - (1U << (left >> 6)));
  bool hidden = true;
  for (i64 band = top / kTileRows; band <= bottom / kTileRows && hidden; ++band)
    hidden = (full_tiles_[static_cast<std::size_t>(band)] & columns) == columns;
  if (hidden) return false;
  const auto [open_top, open_bottom] = OpenRows(static_cast<int>(top), static_cast<int>(bottom));
  if (open_top > open_bottom) return false;
  top = open_top;
  bottom = open_bottom;

  bool shown = false;
  const auto cover = [&](int row_y, int x0, int x1, auto&& paint) {
    shown = true;
    if constexpr (kPaint) {
      Cover(row_y, x0, x1, paint);
    } else {
      Cover(row_y, x0, x1, [](int, int) {});
    }
  };

  // The views' case: one colour, a radius of the table, the columns on the screen. A row is
  // looked at in two words, which hold its span when r < 32; the pixels are painted only where
  // something of it is open.
  if (ink.OneColour && r < 32 && cx - rr >= 0 && cx + rr < TFrameBuffer::kWidth) {
    const std::uint8_t* const widths = kDiscTable.Width.data() + TableOffset(r);
    for (auto row_y = static_cast<int>(top); row_y <= bottom; ++row_y) {
      const int w = widths[row_y < y ? y - row_y : row_y - y];
      const int x0 = x - w;
      const int x1 = x + w;
      const std::uint64_t* const words =
          covered_.data() + std::ptrdiff_t{row_y} * kWords + (x0 >> 6);
      const bool two = (x1 >> 6) != (x0 >> 6);
      const std::uint64_t last = ~std::uint64_t{0} >> (63 - (x1 & 63));
      const std::uint64_t first =
          (~std::uint64_t{0} << (x0 & 63)) & (two ? ~std::uint64_t{0} : last);
      const std::uint64_t second = two ? last : 0;
      if (((first & ~words[0]) | (second & ~words[1])) == 0) continue;
      std::uint8_t* const row = kPaint ? frame_->Row(row_y) : nullptr;
      cover(row_y, x0, x1, [&](int a, int b) { PaintRun(row + a, b - a + 1, ink.Outline); });
    }
    return shown;
  }

  for (i64 row_y = top; row_y <= bottom; ++row_y) {
    const auto y_row = static_cast<int>(row_y);
    if (RowCovered(y_row)) continue;
    const i64 dy = row_y - cy;
    const i64 w = HalfWidth(rr, dy);
    std::uint8_t* const row = kPaint ? frame_->Row(y_row) : nullptr;
    int x0 = 0;
    int x1 = 0;
    const auto outline = [&](int a, int b) { PaintRun(row + a, b - a + 1, ink.Outline); };
    if (ink.OneColour) {
      if (ClipSpan(cx - w, cx + w, x0, x1)) cover(y_row, x0, x1, outline);
      continue;
    }
    // As FillDiscRows: the inside has its four neighbours in the disc too.
    const i64 inner = std::min({w - 1, HalfWidth(rr, dy - 1), HalfWidth(rr, dy + 1)});
    if (inner >= 0 && ClipSpan(cx - inner, cx + inner, x0, x1))
      cover(y_row, x0, x1, [&](int a, int b) { PaintFillSpan(row, y_row, a, b, ink.Fill); });
    if (ClipSpan(cx - w, cx - inner - 1, x0, x1)) cover(y_row, x0, x1, outline);
    if (ClipSpan(cx + inner + 1, cx + w, x0, x1)) cover(y_row, x0, x1, outline);
  }
  return shown;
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
