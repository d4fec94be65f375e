// Small services shared by the expression functions on items, sections and
// positions: the working section the functions resolve paths from, a number
// parsed out of a text without disturbing the statement being run, and the
// keeping of the command text around services that work in it.
#pragma once

#include <cstdint>

struct zenviron;

// The working section of the current view, or of the current document when
// there is no view; null with neither.
const zenviron* workingenviron();

// Parses length characters of text as a signed real the way numbers of the
// command language are read ("UIDINV" for a malformed one; an empty text is
// 0). The command text of the running statement is put back afterwards.
void parsenumbertext(const char* text, int length, float* value);

// Keeps the command text buffer (and its length) of the running statement
// for the life of a scope: services that work in that buffer may be called
// from inside a statement.
class zcmdtextkeeper {
 public:
  zcmdtextkeeper();
  ~zcmdtextkeeper();
  zcmdtextkeeper(const zcmdtextkeeper&) = delete;
  zcmdtextkeeper& operator=(const zcmdtextkeeper&) = delete;

 private:
  char* saved_;
  int16_t length_;
};

// A real argument as a whole number, held to the int range (NaN gives 0):
// counts, modes and indexes come from expressions and may be anything.
inline int clampedint(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483647.0) return -2147483647;
  return static_cast<int>(v);
}
