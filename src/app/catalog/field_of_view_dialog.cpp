/*
 * Asks for the limits of the star field as five typed texts and stores them as the field of view
 * once they pass the check. EditFieldOfView drives the rest: it builds a dialog, fills it from a
 * record, runs it, turns the record back into texts and has them tested. The record is positional,
 * so the order in which the input lines are inserted and both conversions must keep to one field
 * order.
 */
#include "app/catalog/field_of_view_dialog.h"

#include <stdexcept>

#include "tui/application.h"
#include "tui/button.h"
#include "tui/input_line.h"
#include "tui/label.h"
#include "tui/static_text.h"
#include "tui/validator.h"

namespace slx {

namespace {

// The validator only filters characters; whether the finished text is acceptable is tested after
// the dialog has closed. The dialog owns the line, so the returned pointer must not outlive it.
TInputLine* InsertNumberLine(TDialog& dialog, const TRect& bounds, int max_len) {
  auto line = std::make_unique<TInputLine>(bounds, max_len);
  line->SetValidator(std::make_unique<TFilterValidator>(kFieldOfViewChars));
  return dialog.Insert(std::move(line));
}

}  // namespace

std::unique_ptr<TDialog> MakeFieldOfViewDialog() {
  auto d = std::make_unique<TDialog>(TRect(16, 4, 63, 18), "Parametry zorného pole");
  d->Insert(std::make_unique<TStaticText>(TRect(8, 1, 40, 2), "Nastavte parametry zorného pole."));
  d->Insert(
      std::make_unique<TStaticText>(TRect(7, 2, 41, 3), "Souřadnice se udávají ve stupních."));
  InsertNumberLine(*d, TRect(16, 4, 25, 5), 7);  // RAMinText
  InsertNumberLine(*d, TRect(31, 4, 40, 5), 7);  // RAMaxText
  d->Insert(std::make_unique<TStaticText>(TRect(3, 4, 14, 5), "Rektascenze"));
  d->Insert(std::make_unique<TStaticText>(TRect(28, 4, 29, 5), "-"));
  d->Insert(std::make_unique<TStaticText>(TRect(3, 6, 12, 7), "Deklinace"));
  InsertNumberLine(*d, TRect(16, 6, 25, 7), 7);  // DecMinText
  InsertNumberLine(*d, TRect(31, 6, 40, 7), 7);  // DecMaxText
  d->Insert(std::make_unique<TStaticText>(TRect(28, 6, 29, 7), "-"));
  // The fifth data field. It is inserted before its label because the label links to it.
  TInputLine* limit = InsertNumberLine(*d, TRect(21, 8, 26, 9), 5);  // LimitMagText
  d->Insert(std::make_unique<TLabel>(TRect(2, 8, 20, 9), "Limitní magnituda", limit));
  d->Insert(std::make_unique<TButton>(TRect(6, 11, 18, 13), "~O~K", cmOK, bfDefault));
  d->Insert(std::make_unique<TButton>(TRect(26, 11, 38, 13), "~Z~rušit", cmCancel, bfNormal));
  d->SelectNext(false);
  return d;
}

TDataRecord FieldOfViewRecord(const FieldOfViewTexts& t) {
  return {t.RAMinText, t.RAMaxText, t.DecMinText, t.DecMaxText, t.LimitMagText};
}

FieldOfViewTexts FieldOfViewTextsFromRecord(const TDataRecord& record) {
  // Tested before any indexing, so a record of another length throws instead of being read past
  // its end.
  if (record.size() != 5) throw std::invalid_argument("field-of-view record has five fields");
  return {std::get<std::string>(record[0]), std::get<std::string>(record[1]),
          std::get<std::string>(record[2]), std::get<std::string>(record[3]),
          std::get<std::string>(record[4])};
}

std::optional<FieldOfView> CheckFieldOfView(const FieldOfViewTexts& t) {
  return CheckFieldOfViewTexts(t).View;
}

bool EditFieldOfView(AppContext& context) {
  TDeskTop* desktop = context.App.Desktop();
  if (!desktop) return false;
  for (;;) {
    std::unique_ptr<TDialog> dialog = MakeFieldOfViewDialog();
    dialog->SetData(FieldOfViewRecord(FieldOfViewTexts{}));
    // Only cmCancel leaves without a check; any other closing command goes on to the tests.
    if (desktop->ExecView(dialog) == cmCancel) return false;
    if (const auto view = CheckFieldOfView(FieldOfViewTextsFromRecord(dialog->GetData()))) {
      context.State.View = *view;
      return true;
    }
  }
}

}  // namespace slx
