// TRadioButtons: a column (or columns) of " ( ) " items of which exactly one is chosen " (•) ".
// Arrows move the choice, Space and a click choose, an item's hot letter chooses it (with Alt
// always, alone while the focused control takes no text). Carries the 16-bit index of the choice.
#pragma once

#include <string>
#include <vector>

#include "tui/view.h"

namespace slx {

using TSItems = std::vector<std::string>;
// Builds an item list front to back: NewSItem("A", NewSItem("B")) is {"A", "B"}.
TSItems NewSItem(std::string text, TSItems next = {});

class TRadioButtons : public TView {
 public:
  TRadioButtons(const TRect& bounds, const TSItems& items);

  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;

  std::size_t DataCount() const override { return 1; }
  void SetData(const TDataField& field) override;
  void GetData(TDataField& field) const override;

  std::uint16_t Value() const { return value_; }
  void SetValue(std::uint16_t value);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Top left of item i (its " ( ) " marker) in the view's coordinates.
  TPoint ItemOrigin(int i) const;

 private:
  int ItemAt(TPoint local) const;
  int ColumnWidth(int column) const;
  void Choose(int i);

  std::vector<std::u32string> items_;
  std::uint16_t value_ = 0;
};

}  // namespace slx
