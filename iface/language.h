// Exported language services of the core: reserved words, number texts,
// packed names, expression scans and the variable order check.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zexprnode;

// 1 when the text is one of the reserved words (same length, same
// characters), 0 for an empty text or any other.
int icheckreserveword(const char* text);
// Writes value into text (NUL-terminated, kNumTextSize + 1 bytes) by the
// format letter, the decimals and the width; finest is the finest step of
// the fractional forms (100: no restriction). Returns 1.
int itextformat(double value, char letter, int decimals, int width, double finest, char* text);
// The twentieths setting: isettwentieths sets it and returns the new value.
int isettwentieths(int flag);
int igettwentieths();
// The quality of JPEG files the core writes (0..100; other values are
// brought into that range); the setter returns the quality as stored.
int igetjpegquality();
int isetjpegquality(int quality);
// Converts length bytes between the font encoding and the system's Latin-1
// codes (2: the other way); returns the length written.
int iMapFontEncoding(const char* text, int length, char* out);
int iMapFontEncoding2(const char* text, int length, char* out);
// The text of a packed name written into buffer from position p on.
int iunpackvname(int32_t packed, int p, int* pout, char* buffer);
// The order check of the variable records of a document chain, and its mend.
int icheckwsvarsoutofseq(zdoc_tag* doc);
void ifixwsvarsoutofseq(zdoc_tag* doc);
// The node scan of a compiled expression, with doc current for the call.
int ibeginscanexpr(zdoc_tag* doc, const char* text, int expected, zexprnode** root);
int iscanexprnode(zdoc_tag* doc, zexprnode* node, int16_t* code, char* text, zexprnode** args);
void iendscanexpr(zdoc_tag* doc);
