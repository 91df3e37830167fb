/*
 * Turns a key script into key events by one pass over its bytes. ParseKeyScript hands the text
 * between '<' and '>' to NamedKey, which tries the fixed table, then function keys, then Alt
 * combinations. Parsing stops at the first mistake, with the keys read so far still in Keys, so
 * callers must test Error before using them.
 */
#include "gfx/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace slx {
namespace {

struct TNamedKey {
  std::string_view Name;
  TKeyEvent Key;
};

constexpr std::array<TNamedKey, 17> kNamedKeys = {{
    {"esc", kEscKey},
    {"enter", CharKey(key::Enter)},
    {"tab", CharKey(key::Tab)},
    {"backspace", CharKey(key::Backspace)},
    {"space", CharKey(' ')},
    {"lt", CharKey('<')},
    {"left", ScanKey(scan::Left)},
    {"right", ScanKey(scan::Right)},
    {"up", ScanKey(scan::Up)},
    {"down", ScanKey(scan::Down)},
    {"home", ScanKey(scan::Home)},
    {"end", ScanKey(scan::End)},
    {"pgup", ScanKey(scan::PgUp)},
    {"pgdn", ScanKey(scan::PgDn)},
    {"ins", ScanKey(scan::Ins)},
    {"del", ScanKey(scan::Del)},
    {"shifttab", ScanKey(scan::ShiftTab)},
}};

std::optional<TKeyEvent> NamedKey(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const TNamedKey& named : kNamedKeys)
    if (named.Name == name) return named.Key;
  // At most two digits get through, so std::stoi can neither throw nor overflow. "f12" gives 12,
  // while "f0" and "f13" reach FunctionKey and come back as nullopt.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); }))
    return FunctionKey(std::stoi(name.substr(1)));
  if (name.size() == 4 && name.starts_with("alt") &&
      std::isalnum(static_cast<unsigned char>(name[3])))
    return AltKey(name[3]);
  return std::nullopt;
}

}  // namespace

TKeyScript ParseKeyScript(std::string_view script) {
  TKeyScript result;
  for (std::size_t i = 0; i < script.size();) {
    const auto c = static_cast<unsigned char>(script[i]);
    if (c == '<') {
      const std::size_t close = script.find('>', i + 1);
      if (close == std::string_view::npos) {
        result.Error = "neukončený název klávesy na pozici " + std::to_string(i + 1) +
                       " (znak \"<\" se píše <lt>)";
        return result;
      }
      const std::string name(script.substr(i + 1, close - i - 1));
      const std::optional<TKeyEvent> key = NamedKey(name);
      if (!key) {
        result.Error = "neznámá klávesa <" + name + ">";
        return result;
      }
      result.Keys.push_back(*key);
      i = close + 1;
    } else if (c < 0x80) {
      // A Char of 0 means "no character", so a NUL byte must be sent as a scan code instead.
      result.Keys.push_back(c == 0 ? ScanKey(3) : CharKey(c));
      ++i;
    } else {
      // The two bytes C4 8D, for example, give a single '?'.
      result.Keys.push_back(CharKey('?'));  // one UTF-8 character: skip its continuation bytes
      ++i;
      while (i < script.size() && (static_cast<unsigned char>(script[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return result;
}

}  // namespace slx
