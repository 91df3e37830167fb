// GzipSource: the inflating, with ISA-L where it was found at build time, zlib otherwise. Built
// as a target of its own, which alone links the two libraries.
#include <zlib.h>

#if defined(SIDERALUX_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/byte_source.h"
#include "core/io_error.h"

namespace slx {
namespace {

constexpr std::size_t kCompressedBlock = std::size_t{256} * 1024;

}  // namespace

bool FastInflaterBuilt() {
#if defined(SIDERALUX_HAVE_ISAL)
  return true;
#else
  return false;
#endif
}

namespace {

#if defined(SIDERALUX_HAVE_ISAL)
const char* IsalErrorText(int rc) {
  switch (rc) {
    case ISAL_INVALID_BLOCK:
      return "invalid block type";
    case ISAL_INVALID_SYMBOL:
      return "invalid code";
    case ISAL_INVALID_LOOKBACK:
      return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
      return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
      return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
      return "incorrect data check";
    default:
      return "invalid data";
  }
}

// The part of ISA-L's state a point keeps: everything before the output history, and as much of
// the history as is in use. The state holds no pointer into itself, so a copy resumes.
std::size_t IsalImageSize(const inflate_state& s) {
  // A negative count turns into a huge unsigned one and is cut to the whole buffer, so the copy
  // stays inside the struct. With 40000 bytes of history in use, the image is the fixed part plus
  // 40000 bytes.
  const std::size_t used = std::clamp<std::size_t>(static_cast<std::size_t>(s.tmp_out_valid), 0,
                                                   sizeof s.tmp_out_buffer);
  return offsetof(inflate_state, tmp_out_buffer) + used;
}
#endif

}  // namespace

// The running inflater. A set `Isal` means ISA-L does the work and `Z` is idle; otherwise `Z` does
// it. zlib's inner state points back at its z_stream, so this struct must stay at one address: it
// cannot be copied and is held through a pointer.
struct GzipSource::Stream {
  Inflater Kind = Inflater::Zlib;
  z_stream Z{};
  // Set only after zlib's set-up succeeded, so that the destructor never ends a stream that was
  // not started.
  bool ZReady = false;
#if defined(SIDERALUX_HAVE_ISAL)
  std::unique_ptr<inflate_state> Isal;  // 87 KiB: on the heap
#endif
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (ZReady) inflateEnd(&Z);
  }

  // Input bytes handed over but not yet consumed. Refill decisions, the progress test in Read and
  // the offset in Mark all rest on this count.
  std::size_t AvailIn() const {
#if defined(SIDERALUX_HAVE_ISAL)
    if (Isal) return Isal->avail_in;
#endif
    return Z.avail_in;
  }
  // Keeps the pointer, not the bytes: the buffer must stay unchanged until AvailIn is 0.
  void SetInput(std::uint8_t* p, std::size_t n) {
#if defined(SIDERALUX_HAVE_ISAL)
    if (Isal) {
      Isal->next_in = p;
      Isal->avail_in = static_cast<std::uint32_t>(n);
      return;
    }
#endif
    Z.next_in = p;
    Z.avail_in = static_cast<uInt>(n);
  }
};

// What a resumed source starts from. It lives on the heap, so moving an InflatePoint leaves the
// z_stream where zlib's back pointer expects it.
struct InflatePoint::State {
  Inflater Kind = Inflater::Zlib;
  bool MemberEnded = false;
  z_stream Z{};  // a copy made by inflateCopy
  bool ZReady = false;
  std::vector<std::uint8_t> IsalImage;  // the leading bytes of an ISA-L inflate_state
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (ZReady) inflateEnd(&Z);
  }
};

// These are defined here because State is complete only in this file, and the unique_ptr needs
// that to delete it.
InflatePoint::InflatePoint() = default;
InflatePoint::~InflatePoint() = default;
InflatePoint::InflatePoint(InflatePoint&&) noexcept = default;
InflatePoint& InflatePoint::operator=(InflatePoint&&) noexcept = default;

// An estimate for zlib, whose allocations are not visible here; the ISA-L image counts with its
// real capacity.
std::size_t InflatePoint::Bytes() const {
  if (!state_) return sizeof *this;
  // zlib's state is about 7 KiB besides its 32 KiB window.
  const std::size_t zlib = state_->ZReady ? (std::size_t{7} << 10) + (std::size_t{32} << 10) : 0;
  return sizeof *this + sizeof *state_ + state_->IsalImage.capacity() + zlib;
}

GzipSource::GzipSource(std::unique_ptr<ByteSource> inner, std::string path, Inflater kind)
    : inner_(std::move(inner)),
      stream_(std::make_unique<Stream>()),
      in_(kCompressedBlock),
      path_(std::move(path)) {
#if defined(SIDERALUX_HAVE_ISAL)
  if (kind == Inflater::Fast) {
    stream_->Kind = Inflater::Fast;
    stream_->Isal = std::make_unique<inflate_state>();
    isal_inflate_init(stream_->Isal.get());
    stream_->Isal->crc_flag = ISAL_GZIP;  // header parsed, CRC and length checked
    return;
  }
#else
  (void)kind;
#endif
  // 16 + MAX_WBITS: gzip wrapper only.
  if (inflateInit2(&stream_->Z, 16 + MAX_WBITS) != Z_OK)
    throw IoError(ENOMEM, path_, "cannot start decompression");
  stream_->ZReady = true;
}

// `inner` must deliver the file from the point's compressed offset on, since both offsets continue
// from the point's values. The state is copied, so one point can start several sources.
GzipSource::GzipSource(std::unique_ptr<ByteSource> inner, const InflatePoint& point,
                       std::string path)
    : inner_(std::move(inner)),
      stream_(std::make_unique<Stream>()),
      in_(kCompressedBlock),
      compressed_read_(point.compressed_offset_),
      text_offset_(point.text_offset_),
      path_(std::move(path)) {
  const InflatePoint::State& state = *point.state_;
  member_ended_ = state.MemberEnded;
  stream_->Kind = state.Kind;
#if defined(SIDERALUX_HAVE_ISAL)
  if (state.Kind == Inflater::Fast) {
    stream_->Isal = std::make_unique<inflate_state>();
    // The image stops where the history in use ends; the rest of the state keeps the zeros of
    // make_unique.
    std::memcpy(static_cast<void*>(stream_->Isal.get()), state.IsalImage.data(),
                state.IsalImage.size());
    stream_->SetInput(nullptr, 0);
    return;
  }
#endif
  if (inflateCopy(&stream_->Z, const_cast<z_stream*>(&state.Z)) != Z_OK)
    throw IoError(ENOMEM, path_, "cannot start decompression");
  stream_->ZReady = true;
  // The copied input pointer belongs to the source that made the mark. Clearing it makes the first
  // Read refill from `inner_`.
  stream_->SetInput(nullptr, 0);
}

GzipSource::~GzipSource() = default;

// The inflater in use, not the one asked for: without ISA-L a request for Fast still gives Zlib.
Inflater GzipSource::Kind() const { return stream_->Kind; }

// Copies the inflater between two Reads and leaves this source as it was.
InflatePoint GzipSource::Mark() const {
  InflatePoint point;
  point.state_ = std::make_unique<InflatePoint::State>();
  InflatePoint::State& state = *point.state_;
  state.Kind = stream_->Kind;
  state.MemberEnded = member_ended_;
  // The offset of the next byte to feed: with 524288 bytes read and 1000 not consumed it is
  // 523288. Bits already taken from the byte before are in the copied state, so a point may lie in
  // the middle of a deflate block.
  point.compressed_offset_ = compressed_read_ - stream_->AvailIn();
  point.text_offset_ = text_offset_;
#if defined(SIDERALUX_HAVE_ISAL)
  if (stream_->Isal) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream_->Isal.get());
    state.IsalImage.assign(bytes, bytes + IsalImageSize(*stream_->Isal));
    return point;
  }
#endif
  if (inflateCopy(&state.Z, const_cast<z_stream*>(&stream_->Z)) != Z_OK) throw std::bad_alloc();
  state.ZReady = true;
  return point;
}

void GzipSource::ThrowCorrupt(const char* detail) const {
  ThrowDamaged(path_, std::string("corrupt compressed data") + (detail ? ": " : "") +
                          (detail ? detail : "") + (path_.empty() ? "" : " in " + path_));
}

// Overwrites `in_`, so it may run only once the inflater has consumed all of it. A read of 0 bytes
// is taken as the end of the file.
void GzipSource::Refill() {
  const std::size_t n = inner_->Read(in_.data(), in_.size());
  compressed_read_ += n;
  if (n == 0) {
    input_ended_ = true;
  } else {
    stream_->SetInput(in_.data(), n);
  }
}

// One step of the inflater: returns the bytes written and sets `member_ended_` at a member's end.
// A result of 0 is no error by itself, as a step may consume only header or trailer bytes.
std::size_t GzipSource::InflateSome(std::uint8_t* out, std::size_t max) {
  // Both libraries count in 32 bits: a larger request is served in part.
  const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(max, 1u << 30));
#if defined(SIDERALUX_HAVE_ISAL)
  if (inflate_state* s = stream_->Isal.get()) {
    s->next_out = out;
    s->avail_out = want;
    const int rc = isal_inflate(s);
    if (rc < 0) ThrowCorrupt(IsalErrorText(rc));
    // isal_inflate has no return code for a member's end; it shows only in the block state.
    if (s->block_state == ISAL_BLOCK_FINISH) member_ended_ = true;
    return want - s->avail_out;
  }
#endif
  z_stream& z = stream_->Z;
  z.next_out = out;
  z.avail_out = want;
  const int rc = inflate(&z, Z_NO_FLUSH);
  if (rc == Z_STREAM_END) {
    member_ended_ = true;
  } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
    // Z_BUF_ERROR: no progress possible with the input at hand; the caller decides.
    ThrowCorrupt(z.msg);
  }
  // With 262144 bytes of room and 62144 left over, 200000 were written.
  return want - z.avail_out;
}

// Keeps the unread input across the reset, because the next member's header starts right at
// `next_in`. The gzip flag is set again so that this member's header and checksum are handled too;
// inflateReset keeps both by itself.
void GzipSource::RestartMember() {
#if defined(SIDERALUX_HAVE_ISAL)
  if (inflate_state* s = stream_->Isal.get()) {
    std::uint8_t* const next = s->next_in;
    const std::uint32_t avail = s->avail_in;
    isal_inflate_reset(s);
    s->crc_flag = ISAL_GZIP;
    s->next_in = next;
    s->avail_in = avail;
    return;
  }
#endif
  if (inflateReset(&stream_->Z) != Z_OK) throw IoError(EIO, path_, "cannot restart decompression");
}

// Fills `buf` completely unless the text ends, across refills and members, so a short count means
// the end. A text that exactly fills the request returns `max`, and the next call returns 0. The
// last trailer is sure to be checked only once a call comes back short.
std::size_t GzipSource::Read(std::uint8_t* buf, std::size_t max) {
  std::size_t done = 0;
  while (done < max && !finished_) {
    if (stream_->AvailIn() == 0 && !input_ended_) Refill();
    if (member_ended_) {
      if (stream_->AvailIn() == 0 && input_ended_) {  // the last member was complete
        finished_ = true;
        break;
      }
      if (stream_->AvailIn() == 0) continue;  // the next member's bytes are still to come
      RestartMember();                        // more bytes after a member: the next member begins
      member_ended_ = false;
    }
    // Progress is output, consumed input or a member's end. A step with none of these would repeat
    // forever, so it must have a cause: no input left, which the next round refills, a file cut
    // short, or data that cannot be inflated.
    const std::size_t in_before = stream_->AvailIn();
    const std::size_t n = InflateSome(buf + done, max - done);
    done += n;
    if (n == 0 && !member_ended_ && stream_->AvailIn() == in_before) {
      if (input_ended_)
        ThrowDamaged(path_, "compressed data end unexpectedly" +
                                (path_.empty() ? std::string() : " in " + path_));
      if (in_before != 0) ThrowCorrupt(nullptr);  // input at hand and room, yet no progress
    }
  }
  // Counts text over all members, and only when the whole call succeeded, so Mark pairs it with
  // the state the call left.
  text_offset_ += done;
  return done;
}

}  // namespace slx
