// Inflating with ISA-L and with zlib on arbitrary text, compressed and then possibly damaged:
// an intact stream gives the text back with both, also when resumed from a marked point; a
// damaged one is an IoError or, when both accept it, the same text from both.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/io_error.h"

namespace {

std::string Compress(const std::string& text, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) abort();
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string ReadAll(slx::ByteSource& source, std::size_t block) {
  std::string out;
  std::vector<std::uint8_t> buf(block);
  while (const std::size_t n = source.Read(buf.data(), buf.size()))
    out.append(reinterpret_cast<const char*>(buf.data()), n);
  return out;
}

std::optional<std::string> Inflate(const std::string& gz, slx::Inflater kind, std::size_t block) {
  try {
    slx::GzipSource source(
        std::make_unique<slx::MemorySource>(std::vector<std::uint8_t>(gz.begin(), gz.end())), {},
        kind);
    return ReadAll(source, block);
  } catch (const slx::IoError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int level = data[0] % 10;
  const std::size_t block = 1 + data[1] % 200;
  const bool damage = data[2] & 1;
  const std::uint8_t flip = data[3];
  const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::string gz = Compress(text, level) + Compress(text.substr(text.size() / 2), 1);
  const std::string whole = text + text.substr(text.size() / 2);
  if (damage) gz[(flip * 7919u) % gz.size()] ^= static_cast<char>(flip | 1);

  const auto fast = Inflate(gz, slx::Inflater::Fast, block);
  const auto zlib = Inflate(gz, slx::Inflater::Zlib, block);
  if (!damage && (!fast || !zlib || *fast != whole || *zlib != whole)) abort();
  if (fast && zlib && *fast != *zlib) abort();

  if (!damage) {
    // Resumed from a point marked part-way, both give the rest of the text.
    for (const slx::Inflater kind : {slx::Inflater::Fast, slx::Inflater::Zlib}) {
      slx::GzipSource source(
          std::make_unique<slx::MemorySource>(std::vector<std::uint8_t>(gz.begin(), gz.end()), 97),
          {}, kind);
      std::vector<std::uint8_t> buf(block);
      source.Read(buf.data(), buf.size());
      const slx::InflatePoint point = source.Mark();
      const std::string rest = gz.substr(point.CompressedOffset());
      slx::GzipSource resumed(
          std::make_unique<slx::MemorySource>(std::vector<std::uint8_t>(rest.begin(), rest.end())),
          point);
      if (ReadAll(resumed, 333) != whole.substr(point.TextOffset())) abort();
    }
  }
  return 0;
}
