// Helpers for the core tests: catalogue lines built at their positions, scratch files, gzip.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Set under a sanitizer, whose shadow memory needs far more address space than the limits of
// the ulimit -v tests leave.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SLX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SLX_SANITIZED 1
#endif
#endif

namespace slx::testing {

// The address space this process maps now (VmSize), for limits set above it.
inline std::uint64_t MappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// Writes `text` into `line` from 1-based `position` on, growing the line with blanks if needed.
inline void Place(std::string& line, std::size_t position, std::string_view text) {
  if (line.size() < position - 1 + text.size()) line.resize(position - 1 + text.size(), ' ');
  line.replace(position - 1, text.size(), text);
}

struct LineFields {
  std::string ra = "180.00000000";   // 52-63
  std::string dec = "+10.00000000";  // 65-76
  std::string parallax = "   4.12";  // 80-86
  std::string vt = " 7.739";         // 231-236
  std::string v = " 6.53";           // 42-46
  std::string id = "";               // 3-14 when not empty: TYC1 TYC2 TYC3, e.g. "   1    13 1"
  std::size_t length = 350;
};

// A catalogue line of `length` characters with `|` at the usual places and the fields set.
inline std::string MakeLine(const LineFields& f) {
  std::string line(f.length < 240 ? 240 : f.length, ' ');
  line[0] = 'T';
  for (std::size_t pos : {2, 15, 17, 29, 41, 47, 49, 51, 64, 77, 79, 87, 230, 237})
    if (pos <= line.size()) line[pos - 1] = '|';
  if (!f.id.empty()) Place(line, 3, f.id);
  Place(line, 42, f.v);
  Place(line, 52, f.ra);
  Place(line, 65, f.dec);
  Place(line, 80, f.parallax);
  Place(line, 231, f.vt);
  line.resize(f.length, ' ');
  return line;
}

// A text in a field's layout: each 'd' a random digit, each 's' a blank or a sign, the rest as
// it stands, and now and then (one character in `one_in`) a character of `other` instead.
inline std::string NearLayout(std::mt19937& rng, std::string layout, std::string_view other,
                              unsigned one_in) {
  for (char& c : layout) {
    if (rng() % one_in == 0) {
      c = other[rng() % other.size()];
    } else if (c == 'd') {
      c = static_cast<char>('0' + rng() % 10);
    } else if (c == 's') {
      c = " +-"[rng() % 3];
    }
  }
  return layout;
}

// A directory removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "slx_core_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file);
    return file;
  }
  std::filesystem::path Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One gzip member holding `bytes`.
inline std::string Gzip(std::string_view bytes, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A Unix socket bound at `path` (which no open can take); its descriptor, closed by the caller.
inline int BindSocket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (fd < 0 || name.size() >= sizeof addr.sun_path) throw std::runtime_error("socket");
  std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("bind " + name);
  return fd;
}

}  // namespace slx::testing
