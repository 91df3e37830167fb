// Helpers for the data-file command tests: a scratch directory that is the current directory
// while a test runs (the save dialog takes names as typed, relative to it), file bytes, stars.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/core_test_util.h"
#include "core/sky_state.h"
#include "tui/geometry.h"

namespace slx::testing::datafile {

using Bytes = std::vector<std::uint8_t>;

// The worked header of the proposed field (0, 360, -90, 90, 10).
inline const Bytes kProposedHeader = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x89, 0x00, 0x00, 0x00,
                                      0x00, 0x34, 0x87, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x87, 0x00,
                                      0x00, 0x00, 0x00, 0x34, 0x84, 0x00, 0x00, 0x00, 0x00, 0x20};

// Screen positions: the desktop starts on row 1.
inline constexpr TPoint kBoxText{23, 10};  // first text cell of a 40x9 message box
inline constexpr int kBoxTextWidth = 35;

class WorkDir {
 public:
  WorkDir() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  std::filesystem::path Path(const std::string& name = {}) const {
    return name.empty() ? dir_.Path() : dir_.Path() / name;
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  ScratchDir dir_;
  std::filesystem::path old_;
};

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// `count` stars (RA = index, Dec = -index/10, parallax 0.5, magnitude 4) as after a scan.
inline void PutStars(SkyState& state, int count) {
  state.StarList.BeginStarList();
  for (int i = 0; i < count; ++i) state.StarList.AppendStar(TStar(i, -i / 10.0, 0.5, 4));
  state.StarList.DropListHeader();
  state.DataLoaded = true;
}

// Leading and trailing blanks removed.
inline std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

}  // namespace slx::testing::datafile
