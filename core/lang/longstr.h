// Long strings: texts of 0 to 32,767 bytes kept as chains of small nodes
// (a head node of 8 characters, then nodes of 10). Null is the empty text.
#pragma once

#include <cstdint>
#include <string>

struct zlongstring;

void makelongstr(const char* text, int length, zlongstring** out);
// The same text from pools that hand out their lowest free block, for texts
// made by the thousand and read back in the order they were made (the
// command log): after any history their blocks lie in memory in the order
// made, as in a fresh process. freelongstr releases either kind.
void makeorderedlongstr(const char* text, int length, zlongstring** out);
void appendlongstr(const char* text, int length, zlongstring** inout);
// Copies the characters (no terminator) and returns their number in outlength.
void igettextstr_impl(const zlongstring* str, char* buffer, int16_t* outlength);
int longstrlen(const zlongstring* str);
// Copies the characters into buffer and returns their number when there are
// at most capacity of them; -1, with nothing copied, when there are more.
int copylongtext(const zlongstring* str, char* buffer, int capacity);
// The whole text, empty for null.
std::string longstrtext(const zlongstring* str);
void freelongstr(zlongstring** inout);
// Asks for a text's memory ahead of reading it. A text made at once lies in
// one block behind its head, which seldom fits one cache line: a command's
// text of a few dozen characters takes two, and the second would otherwise
// be a miss of its own once the texts outgrow the cache.
inline void readaheadlongstr(const zlongstring* str) {
  if (str == nullptr) return;
  const char* at = reinterpret_cast<const char*>(str);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
}
void setlongstr(zlongstring** inout, const char* text, int length);
zlongstring* copylongstr(const zlongstring* str);
// Number of nodes in the chain (0 for null); tests and diagnostics.
int longstrnodecount(const zlongstring* str);
