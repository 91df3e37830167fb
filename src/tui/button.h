// TButton: a green button with a black shadow. Pressing it (click, Space or Enter while focused,
// its hot letter) puts its command into the event queue with the button as source; a dialog
// ends with the command of any of its buttons. A bfDefault button answers Enter from anywhere in
// its dialog. A button whose command is disabled is greyed and cannot be pressed.
#pragma once

#include <cstdint>
#include <string>

#include "tui/view.h"

namespace slx {

inline constexpr std::uint16_t bfNormal = 0x00;
inline constexpr std::uint16_t bfDefault = 0x01;
inline constexpr std::uint16_t bfLeftJust = 0x02;

class TButton : public TView {
 public:
  TButton(const TRect& bounds, const std::string& title, std::uint16_t command,
          std::uint16_t flags);
  void Draw(TCanvas& canvas) override;
  void HandleEvent(TEvent& event) override;
  void Press();

  std::uint16_t Command() const { return command_; }
  bool IsDefault() const { return (flags_ & bfDefault) != 0; }
  const std::u32string& Title() const { return title_; }

 private:
  std::u32string title_;
  std::uint16_t command_;
  std::uint16_t flags_;
};

}  // namespace slx
