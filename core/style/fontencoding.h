// The two 8-bit character maps between the core's stored code page (whose
// upper half follows HP Roman-8) and the Windows ANSI code page 1252: texts
// of ".TXT" dictionaries and of exchange files are kept in the latter.
#pragma once

// Stored bytes to ANSI bytes; length bytes of text go to out (which may be
// text itself). Bytes below 128 keep their value; a stored character with no
// ANSI counterpart becomes "*". Returns the number of bytes written.
int iMapFontEncoding_impl(const char* text, int length, char* out);
// ANSI bytes to stored bytes, the inverse on the characters both hold.
int iMapFontEncoding2_impl(const char* text, int length, char* out);
