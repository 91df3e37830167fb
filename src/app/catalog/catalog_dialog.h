// The catalogue dialog "Volba katalogu": which of the two catalogues, and the drive holding it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tui/dialog.h"
#include "tui/view.h"

namespace slx {

// The dialog's data record, in the order of its data-carrying controls.
struct CatalogChoice {
  std::uint16_t Catalog = 0;  // 0 HIPPARCOS, anything else TYCHO
  std::string Drive;          // the drive line's text: at most one character, possibly none
};

inline constexpr std::uint16_t kCatalogHipparcos = 0;
inline constexpr std::uint16_t kCatalogTycho = 1;

// The dialog with its six controls, focus on the radio buttons; not yet loaded.
std::unique_ptr<TDialog> MakeCatalogDialog();

TDataRecord CatalogChoiceRecord(const CatalogChoice& choice);
CatalogChoice CatalogChoiceFromRecord(const TDataRecord& record);

// The DOS path of the chosen catalogue: the drive text as it stands (an empty one leaves the
// path beginning with the colon) and ":\CATS\hip_main.dat" or ":\CATS\tyc_main.dat".
std::string CatalogPath(const CatalogChoice& choice);

}  // namespace slx
