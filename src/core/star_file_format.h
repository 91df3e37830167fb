// The star data file as bytes: a 30-byte header of five Float48 values (RAMin, RAMax, DecMin,
// DecMax, LimitMag), then one 280-byte block per star (RA, Dec, Parallax, Magnitude as Float48,
// then the 256 Reserved bytes), no signature, count or trailer. No file I/O here.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

inline constexpr std::size_t kHeaderSize = 30;
inline constexpr std::size_t kBlockSize = 280;
inline constexpr std::size_t kReservedOffset = 24;

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const FieldOfView& fov);
// Writes the star's block to `out` (280 bytes); a null Reserved is written as zeros.
void EncodeBlock(const TStar& star, std::uint8_t* out);

// Applies the first `bytes.size()` (0..30) header bytes of a file to `fov`. A value the bytes
// cover only in part keeps its former bytes beyond them (the old value is encoded, its prefix
// overwritten, the result decoded); a value they do not reach keeps its value. Longer spans are
// cut to 30.
void ApplyHeaderBytes(FieldOfView& fov, std::span<const std::uint8_t> bytes);

// A record from one block of 1..280 bytes: a short final block fills only what it reaches, the
// rest of the fresh record is zero. Reserved stays null when all its bytes are zero.
TStar DecodeBlock(std::span<const std::uint8_t> bytes);

// Decodes a star data file fed in byte chunks of any size, for a loader:
//
//   StarFileDecoder decoder;
//   while ((n = source.Read(buf, size)) > 0)
//     if (!decoder.Feed({buf, n}, on_header, on_star)) break;
//   decoder.Finish(on_header, on_star);
//
// on_header(std::span<const std::uint8_t> header) is called once, before any record, with the
// 30 header bytes, or from Finish with the 0..29 bytes a short file holds (give them to
// ApplyHeaderBytes). on_star(TStar&&) -> bool is called for each block in file order, and from
// Finish for a final block of 1..279 bytes; returning false stops the decoder (Feed and Finish
// return false and do nothing more). A loader asks its memory test inside on_star.
class StarFileDecoder {
 public:
  template <typename OnHeader, typename OnStar>
  bool Feed(std::span<const std::uint8_t> bytes, OnHeader&& on_header, OnStar&& on_star);
  template <typename OnHeader, typename OnStar>
  bool Finish(OnHeader&& on_header, OnStar&& on_star);

  bool Stopped() const { return stopped_; }
  bool HeaderDone() const { return header_done_; }

 private:
  std::array<std::uint8_t, kBlockSize> pending_{};  // the header or block being assembled
  std::size_t pending_len_ = 0;
  bool header_done_ = false;
  bool stopped_ = false;
};

template <typename OnHeader, typename OnStar>
bool StarFileDecoder::Feed(std::span<const std::uint8_t> bytes, OnHeader&& on_header,
                           OnStar&& on_star) {
  if (stopped_) return false;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  if (!header_done_) {
    const std::size_t take = std::min<std::size_t>(kHeaderSize - pending_len_, end - p);
    std::memcpy(pending_.data() + pending_len_, p, take);
    pending_len_ += take;
    p += take;
    if (pending_len_ < kHeaderSize) return true;
    header_done_ = true;
    pending_len_ = 0;
    on_header(std::span<const std::uint8_t>(pending_.data(), kHeaderSize));
  }
  if (pending_len_ > 0) {  // complete the block begun by the previous chunk
    const std::size_t take = std::min<std::size_t>(kBlockSize - pending_len_, end - p);
    std::memcpy(pending_.data() + pending_len_, p, take);
    pending_len_ += take;
    p += take;
    if (pending_len_ < kBlockSize) return true;
    pending_len_ = 0;
    if (!on_star(DecodeBlock(std::span<const std::uint8_t>(pending_.data(), kBlockSize)))) {
      stopped_ = true;
      return false;
    }
  }
  while (static_cast<std::size_t>(end - p) >= kBlockSize) {
    if (!on_star(DecodeBlock(std::span<const std::uint8_t>(p, kBlockSize)))) {
      stopped_ = true;
      return false;
    }
    p += kBlockSize;
  }
  std::memcpy(pending_.data(), p, end - p);
  pending_len_ = end - p;
  return true;
}

template <typename OnHeader, typename OnStar>
bool StarFileDecoder::Finish(OnHeader&& on_header, OnStar&& on_star) {
  if (stopped_) return false;
  stopped_ = true;  // nothing may follow the end
  if (!header_done_) {
    header_done_ = true;
    on_header(std::span<const std::uint8_t>(pending_.data(), pending_len_));
    pending_len_ = 0;
    return true;
  }
  if (pending_len_ == 0) return true;
  const std::size_t len = pending_len_;
  pending_len_ = 0;
  return on_star(DecodeBlock(std::span<const std::uint8_t>(pending_.data(), len)));
}

}  // namespace slx
