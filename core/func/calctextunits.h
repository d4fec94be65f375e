// Units and formats of calculated texts: reading the unit and number format
// of the numbers of a text expression out of its NUMTEXT / LENUNIT /
// AREAUNIT wrappers, writing them in, and telling a fixed text from a
// calculated one. No message code is left behind.
#pragma once

constexpr int kCalcTextSize = 4096;  // text buffers: 4,095 characters and a NUL

// kind: 1 length (LENUNIT), 2 area (AREAUNIT), 3 a plain NUMTEXT, 4 none or
// mixed; unit, style, places and flag as the wrappers give them when they
// are constants (else 0, 0, 3, 0).
struct zunitformat {
  int kind;
  int unit;
  int style;
  int places;
  int flag;
};

// 0 when the expression is no text expression; else 1 with the description
// and the expression inside the wrappers in inner (kCalcTextSize bytes).
int igetunitsandformat_impl(const char* expression, char* inner, zunitformat* desc);
// Writes the wrapped expression into out (kCalcTextSize bytes); 0 when the
// text stays as it was (kind 4, no text expression, too long a result).
int isetunitsandformat_impl(const char* expression, const zunitformat* desc, char* out);
// 1 when the text is a single text constant.
int iisfixedtext_impl(const char* text);
