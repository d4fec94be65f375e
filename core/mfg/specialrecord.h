// The special-rule record of a die output: the output tree hands it the
// final path mode, and the die chain conversion reads it. With it, every
// chain of special rules is also marked on the board: its pattern, laid
// out in plain geometry, goes out with the tool of rule code 17 and the
// pattern's texts with that of code 18.
#pragma once

#include <cstdint>

struct zspecialrules {
  int32_t pathmode;  // 1 to 3, as the output settings' path mode
};
