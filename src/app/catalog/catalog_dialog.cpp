/*
 * Builds the catalogue dialog and converts between its data record and a CatalogChoice, from which
 * CatalogPath makes the file path. The record holds the radio button value and then the drive
 * text, so the two input views must be inserted in that same order.
 */
#include "app/catalog/catalog_dialog.h"

#include <stdexcept>

#include "tui/button.h"
#include "tui/input_line.h"
#include "tui/label.h"
#include "tui/radio_buttons.h"

namespace slx {

std::unique_ptr<TDialog> MakeCatalogDialog() {
  auto dialog = std::make_unique<TDialog>(TRect(15, 6, 63, 17), "Volba katalogu");
  auto* catalogs = dialog->Insert(std::make_unique<TRadioButtons>(
      TRect(15, 3, 30, 5), NewSItem("HIPPARCOS", NewSItem("TYCHO"))));
  dialog->Insert(std::make_unique<TLabel>(TRect(5, 2, 43, 3),
                                          "Zvolte katalog, který chcete používat", catalogs));
  // The limit of 1 leaves room for the drive letter alone; CatalogPath adds the colon.
  auto* drive = dialog->Insert(std::make_unique<TInputLine>(TRect(28, 6, 31, 7), 1));
  dialog->Insert(std::make_unique<TLabel>(TRect(12, 6, 28, 7), "Zdrojový disk", drive));
  dialog->Insert(std::make_unique<TButton>(TRect(9, 8, 21, 10), "~O~K", cmOK, bfDefault));
  dialog->Insert(std::make_unique<TButton>(TRect(27, 8, 39, 10), "~Z~rušit", cmCancel, bfNormal));
  dialog->SelectNext(false);
  return dialog;
}

TDataRecord CatalogChoiceRecord(const CatalogChoice& choice) {
  return {choice.Catalog, choice.Drive};
}

CatalogChoice CatalogChoiceFromRecord(const TDataRecord& record) {
  if (record.size() != 2) throw std::invalid_argument("catalogue dialog record has two fields");
  // A field of the wrong type makes std::get throw std::bad_variant_access.
  return {std::get<std::uint16_t>(record[0]), std::get<std::string>(record[1])};
}

// Any value but kCatalogHipparcos gives the TYCHO file: drive "D" then yields
// D:\CATS\tyc_main.dat.
std::string CatalogPath(const CatalogChoice& choice) {
  return choice.Drive +
         (choice.Catalog == kCatalogHipparcos ? ":\\CATS\\hip_main.dat" : ":\\CATS\\tyc_main.dat");
}

}  // namespace slx
