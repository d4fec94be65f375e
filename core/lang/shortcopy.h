// Copies of a few bytes, where a call to memcpy costs more than the copy
// and a loop over the bytes an instruction or more a byte.
#pragma once

#include <cstddef>
#include <cstring>

// Copies the n bytes of a statement or line, which are mostly short, with
// a few wide moves instead of a call; nothing beyond n is written.
[[gnu::always_inline]] inline void copyshort(char* to, const char* from, size_t n) {
  if (n >= 16) {
    if (n > 32) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    // One to three bytes: the first, the middle and the last cover them.
    to[0] = from[0];
    to[n >> 1] = from[n >> 1];
    to[n - 1] = from[n - 1];
  }
}
