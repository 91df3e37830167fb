/*
 * Builds the escape sequences that show a PNG frame in a terminal. KittyPlacement works out the
 * cells to cover, and one of the two encoders turns the PNG into base64 chunks with that
 * placement. Both reuse image id 1, so the old picture has to be deleted before the new one is
 * sent.
 */
#include "gfx/kitty.h"

#include <algorithm>

#include "gfx/framebuffer.h"

namespace slx {

std::string Base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit digits: "Man" is 0x4D616E, digits 19, 22, 5,
    // 46, giving "TWFu".
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over gives two digits and "==" ("M" is "TQ=="), two give three digits and "="
  // ("Ma" is "TWE="). Empty input takes neither branch and gives an empty string.
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

TKittyPlacement KittyPlacement(const TTermSize& size) {
  if (size.Cols <= 0 || size.Rows <= 0 || size.PixelWidth <= 0 || size.PixelHeight <= 0) return {};
  const double cell_w = static_cast<double>(size.PixelWidth) / size.Cols;
  const double cell_h = static_cast<double>(size.PixelHeight) / size.Rows;
  // The smaller ratio wins, so the scaled picture fits in both directions.
  const double scale = std::min(static_cast<double>(size.PixelWidth) / TFrameBuffer::kWidth,
                                static_cast<double>(size.PixelHeight) / TFrameBuffer::kHeight);
  // The cast rounds down to whole cells, and the clamp keeps at least one cell and at most the
  // window.
  const int cols =
      std::clamp(static_cast<int>(TFrameBuffer::kWidth * scale / cell_w), 1, size.Cols);
  const int rows =
      std::clamp(static_cast<int>(TFrameBuffer::kHeight * scale / cell_h), 1, size.Rows);
  return {
      .Left = (size.Cols - cols) / 2, .Top = (size.Rows - rows) / 2, .Cols = cols, .Rows = rows};
}

std::string EncodeKitty(std::span<const std::uint8_t> png, const TKittyPlacement& placement,
                        bool clear) {
  const std::string payload = Base64(png);
  std::string out = "\x1b[?2026h";
  if (clear) out += "\x1b[2J";
  out += "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
  out +=
      "\x1b[" + std::to_string(placement.Top + 1) + ";" + std::to_string(placement.Left + 1) + "H";
  std::size_t at = 0;
  bool first = true;
  // The loop body runs at least once, so even an empty payload sends a closing m=0 chunk. A
  // payload of 10000 characters goes out as 4096, 4096 and 1808, and only the first chunk carries
  // the picture's parameters.
  do {
    const std::size_t n = std::min(kKittyChunk, payload.size() - at);
    const bool more = at + n < payload.size();
    out += "\x1b_G";
    if (first) {
      out += "a=T,f=100,i=1,q=2,C=1,";
      if (placement.Cols > 0 && placement.Rows > 0)
        out += "c=" + std::to_string(placement.Cols) + ",r=" + std::to_string(placement.Rows) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, n);
    out += "\x1b\\";
    at += n;
    first = false;
  } while (at < payload.size());
  out += "\x1b[?2026l";
  return out;
}

std::string EncodeKittyThroughTmux(std::span<const std::uint8_t> png,
                                   const TKittyPlacement& placement) {
  const std::string payload = Base64(png);
  std::string out = WrapForTmux("\x1b_Ga=d,d=I,i=1,q=2\x1b\\");
  std::size_t at = 0;
  bool first = true;
  do {
    const std::size_t n = std::min(kKittyChunk, payload.size() - at);
    std::string command = "\x1b_G";
    if (first) command += "a=t,f=100,i=1,q=2,";
    command += at + n < payload.size() ? "m=1;" : "m=0;";
    command.append(payload, at, n);
    command += "\x1b\\";
    out += WrapForTmux(command);
    at += n;
    first = false;
  } while (at < payload.size());
  // Terminal positions count from 1, the placement's from 0.
  std::string put =
      "\x1b[" + std::to_string(placement.Top + 1) + ";" + std::to_string(placement.Left + 1) + "H";
  put += "\x1b_Ga=p,i=1,q=2,C=1";
  if (placement.Cols > 0 && placement.Rows > 0)
    put += ",c=" + std::to_string(placement.Cols) + ",r=" + std::to_string(placement.Rows);
  put += "\x1b\\";
  return out + WrapForTmux(put);
}

}  // namespace slx
