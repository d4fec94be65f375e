// Reading and writing the rubber variable records: a missing variable reads
// as 0 (or the fallback) or the empty text and leaves no message code.
#pragma once

struct zdoc_tag;

namespace rubbervars {

bool exists(zdoc_tag* doc, const char* name);
float real(zdoc_tag* doc, const char* name, float fallback = 0.0f);
// A length: the stored value is in variable units and comes back times the
// document's unit scale; the fallback is already a world length.
float length(zdoc_tag* doc, const char* name, float fallback = 0.0f);
// The text into buffer (capacity characters and a terminator).
void text(zdoc_tag* doc, const char* name, char* buffer, int capacity);
void putreal(zdoc_tag* doc, const char* name, float value);
// A world length written back in variable units (divided by the scale).
void putlength(zdoc_tag* doc, const char* name, float value);
void puttext(zdoc_tag* doc, const char* name, const char* value);
// A count variable as a number of records: values that are no count (below
// 1, beyond the limit, not a number) give 0.
int count(float value, int limit);

// printf into a fixed buffer, for variable names.
struct name {
  char text[64];
  template <class... A>
  explicit name(const char* format, A... args);
  operator const char*() const { return text; }
};

}  // namespace rubbervars

#include <cstdio>

template <class... A>
rubbervars::name::name(const char* format, A... args) {
  std::snprintf(text, sizeof text, format, args...);
}
