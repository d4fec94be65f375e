// Long strings: texts of 0 to 32,767 bytes kept as chains of small nodes
// (a head node of 8 characters, then nodes of 10). Null is the empty text.
#pragma once

#include <cstdint>
#include <string>

struct zlongstring;

void makelongstr(const char* text, int length, zlongstring** out);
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
void setlongstr(zlongstring** inout, const char* text, int length);
zlongstring* copylongstr(const zlongstring* str);
// Number of nodes in the chain (0 for null); tests and diagnostics.
int longstrnodecount(const zlongstring* str);
