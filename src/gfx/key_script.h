// Scripted keys for batch runs (SIDERALUX_KEYS).
//
// Syntax: every character stands for itself, except that <Name> names a key, the name in any
// case: <Esc> <Enter> <Tab> <Backspace> <Space> <Left> <Right> <Up> <Down> <Home> <End> <PgUp>
// <PgDn> <Ins> <Del> <F1>..<F12>, <AltA>..<AltZ> and <Alt0>..<Alt9> (Alt with that key), and
// <lt> for a "<" itself. Example: "+-<Left><Esc>". A non-ASCII character stands for one key
// press giving '?'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gfx/keys.h"

namespace slx {

struct TKeyScript {
  std::vector<TKeyEvent> Keys;  // in the order they are to be read
  std::string Error;            // empty iff the whole script was understood
};

TKeyScript ParseKeyScript(std::string_view script);

}  // namespace slx
