// Helpers for the catalogue command tests: a drive directory holding small catalogues whose kept
// stars are known by construction, and scripts for the two dialogs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_harness.h"
#include "app/catalog/catalog_commands.h"
#include "core/core_test_util.h"
#include "tui/group.h"

namespace slx::testing {

// Screen positions: the desktop starts on row 1, so a dialog at desktop (x, y) is at screen
// (x, y + 1).
inline constexpr TPoint kCatalogDialog{15, 7};      // "Volba katalogu", 48x11
inline constexpr TPoint kFieldOfViewDialog{16, 5};  // "Parametry zorného pole", 47x14
inline constexpr TPoint kProgressBox{9, 9};         // "Čtení dat z katalogu", 59x6
inline constexpr TPoint kMessageBox{20, 8};         // every 40x9 message box

struct Star {
  const char* ra;
  const char* dec;
  const char* vt;
  const char* v = " 6.53";
  const char* parallax = "   4.12";
};

// Stars for the default field (0..360, -90..90, limit 10): the first kKeptByDefault are kept,
// in this order; the rest fail one test each.
inline const std::vector<Star> kSky = {
    {"010.00000000", "+20.00000000", " 5.000"},
    {"100.00000000", "-30.00000000", " 9.999"},
    {"200.00000000", "+00.50000000", "      ", " 6.53"},             // VT blank: V from 42-46
    {"300.00000000", "-89.90000000", " 3.000", " 6.53", "       "},  // blank parallax
    {"359.90000000", "+89.90000000", "-1.000"},
    {"000.00000000", "+10.00000000", " 5.000"},           // RA exactly 0
    {"050.00000000", "-90.00000000", " 5.000"},           // Dec exactly -90
    {"060.00000000", "+10.00000000", "10.000"},           // magnitude exactly 10
    {"070.00000000", "+10.00000000", "      ", "     "},  // no magnitude at all
    {"080.00000000", "+10.00000000", "12.500"},           // too faint
};
inline constexpr int kKeptByDefault = 5;

inline std::string CatalogText(const std::vector<Star>& stars, const char* eol = "\r\n",
                               std::size_t length = 450) {
  std::string text;
  for (const Star& s : stars) {
    LineFields f;
    f.ra = s.ra;
    f.dec = s.dec;
    f.vt = s.vt;
    f.v = s.v;
    f.parallax = s.parallax;
    f.length = length;
    text += MakeLine(f) + eol;
  }
  return text;
}

// `count` (at most 70000) stars that all pass the default field, RA 1, 1.005, 1.01, ...
inline std::string ManyKeptText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    LineFields f;
    char ra[16];
    std::snprintf(ra, sizeof ra, "%012.8f", 1.0 + i * 0.005);
    f.ra = ra;
    text += MakeLine(f) + "\r\n";
  }
  return text;
}

// A drive directory with a CATS folder, mapped into the harness's drive table.
class CatalogDrive {
 public:
  std::filesystem::path Root() const { return dir_.Path(); }
  std::filesystem::path Cats() const { return dir_.Path() / "CATS"; }
  // Writes CATS/<name>.
  std::string Put(const std::string& name, std::string_view bytes) const {
    std::filesystem::create_directories(Cats());
    return dir_.Write("CATS/" + name, bytes);
  }
  void MapTo(AppHarness& h, char letter, bool cdrom = false) const {
    h.Context().Drives.Set(letter, Root().string(), cdrom);
  }

 private:
  ScratchDir dir_;
};

// The focused control of the dialog being executed on the desktop, by its bounds.
inline TRect FocusedBounds(AppHarness& h) {
  auto* dialog = dynamic_cast<TGroup*>(h.App().Desktop()->Current());
  if (!dialog || !dialog->Current()) return TRect();
  return dialog->Current()->GetBounds();
}

// The rows of a box on the screen, frame included.
inline std::vector<std::string> BoxRows(const AppHarness& h, TPoint at, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) rows.push_back(h.Text(at.x, at.y + y, width));
  return rows;
}

// Opens the catalogue with the dialog's defaults (HIPPARCOS on the proposed drive).
inline AppHarness& OpenWithDefaults(AppHarness& h) {
  return h.Invoke([](AppContext& c) { OpenCatalog(c); }).Key(kbEnter);
}

// Runs the read command and confirms the field-of-view dialog's defaults.
inline AppHarness& ReadWithDefaults(AppHarness& h) {
  return h.Invoke([](AppContext& c) { ReadCatalog(c); }).Key(kbEnter);
}

}  // namespace slx::testing
