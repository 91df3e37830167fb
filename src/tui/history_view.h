// THistory: the small button "▐↓▌" beside an input line that offers the texts entered before
// under a history id (the application's THistoryList). Clicking it, or Down while its input
// line has the focus, opens THistoryWindow, a framed list just below the line; Enter or a double
// click puts the chosen entry into the line (selected), Esc or a click outside leaves the line
// as it was. With no entries the list does not open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/dialog.h"
#include "tui/input_line.h"
#include "tui/list_box.h"

namespace slx {

class THistoryWindow : public TDialog {
 public:
  THistoryWindow(const TRect& bounds, std::vector<std::string> entries);
  void HandleEvent(TEvent& event) override;

  // The entry chosen when the window ended with cmOK; -1 otherwise.
  int Chosen() const { return chosen_; }
  TListBox* List() const { return list_; }

 private:
  TListBox* list_;  // owned as a child
  int chosen_ = -1;
};

class THistory : public TView {
 public:
  // `link` is not owned; it must be a sibling in the same dialog.
  THistory(const TRect& bounds, TInputLine* link, std::uint8_t history_id);

  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;

  // Shows the entries (if any) and copies the chosen one into the line.
  void OpenList();
  std::uint8_t HistoryId() const { return history_id_; }

 private:
  TInputLine* link_;
  std::uint8_t history_id_;
};

}  // namespace slx
