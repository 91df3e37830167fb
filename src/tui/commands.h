// Command numbers of the framework and the set of enabled commands.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace slx {

inline constexpr std::uint16_t cmValid = 0;
inline constexpr std::uint16_t cmQuit = 1;
inline constexpr std::uint16_t cmError = 2;
inline constexpr std::uint16_t cmMenu = 3;
inline constexpr std::uint16_t cmClose = 4;
inline constexpr std::uint16_t cmOK = 10;
inline constexpr std::uint16_t cmCancel = 11;
inline constexpr std::uint16_t cmYes = 12;
inline constexpr std::uint16_t cmNo = 13;
inline constexpr std::uint16_t cmDefault = 14;
// Broadcasts
inline constexpr std::uint16_t cmCommandSetChanged = 52;
inline constexpr std::uint16_t cmListItemSelected =
    56;  // a list box item chosen (Enter, double click)
inline constexpr std::uint16_t cmListFocusChanged = 57;  // a list box moved its focused item
// Beyond 255: cannot be disabled.
inline constexpr std::uint16_t cmFileOpen = 800;

inline constexpr std::uint16_t hcNoContext = 0;

// Commands 0..255 can be disabled; larger ones are always enabled.
class TCommandSet {
 public:
  TCommandSet() = default;
  TCommandSet(std::initializer_list<std::uint16_t> commands) {
    for (auto c : commands) EnableCmd(c);
  }
  bool Has(std::uint16_t command) const { return command > 255 || bits_.test(command); }
  void EnableCmd(std::uint16_t command) {
    if (command <= 255) bits_.set(command);
  }
  void DisableCmd(std::uint16_t command) {
    if (command <= 255) bits_.reset(command);
  }
  TCommandSet& operator+=(const TCommandSet& other) {
    bits_ |= other.bits_;
    return *this;
  }
  TCommandSet& operator-=(const TCommandSet& other) {
    bits_ &= ~other.bits_;
    return *this;
  }
  static TCommandSet All() {
    TCommandSet s;
    s.bits_.set();
    return s;
  }
  friend bool operator==(const TCommandSet&, const TCommandSet&) = default;

 private:
  std::bitset<256> bits_;
};

}  // namespace slx
