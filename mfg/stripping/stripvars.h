// Reading the board settings from the document's variables: a missing
// variable reads as 0 (or the fallback) or the empty text and leaves no
// message code.
#pragma once

#include <cstdio>

struct zdoc_tag;

namespace stripvars {

bool exists(zdoc_tag* doc, const char* name);
// The value, and whether the variable exists.
float real(zdoc_tag* doc, const char* name, bool* found = nullptr);
// The value times the document's unit scale (0 when missing).
float length(zdoc_tag* doc, const char* name);
// The value rounded to the nearest whole number (floor of value + 0.5).
int rounded(zdoc_tag* doc, const char* name);
// The value truncated to a whole number.
int whole(zdoc_tag* doc, const char* name);
// The text into buffer (capacity characters and a terminator).
void text(zdoc_tag* doc, const char* name, char* buffer, int capacity);
void putreal(zdoc_tag* doc, const char* name, float value);
void puttext(zdoc_tag* doc, const char* name, const char* value);
float unitscale(const zdoc_tag* doc);

// printf into a fixed buffer, for variable names.
struct name {
  char text[128];
  template <class... A>
  explicit name(const char* format, A... args) {
    std::snprintf(text, sizeof text, format, args...);
  }
  operator const char*() const { return text; }
};

}  // namespace stripvars
