// Text in the system code page.
//
// The core keeps every text as bytes in the active code page (936, GBK, by
// default): a lead byte 0x81..0xFE starts a two-byte character whose trail
// byte may look like ASCII ("\xB0\x61"), so byte-wise loops must step by
// charlen() and casing must skip double-byte characters. UTF-8 appears only
// at the edges (file names handed to the OS, terminal output), converted with
// toutf8()/fromutf8().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qb {

// Active code page; 936 unless QUORBYX_CODEPAGE names another supported one
// (936 or 1252) or setsyscodepage() changed it.
int syscodepage();
// Changes the active code page (tests, start-up). Unsupported pages are
// ignored and false is returned.
bool setsyscodepage(int codepage);

// Whether the n bytes at p are all ASCII, which reads the same in every
// code page here and in UTF-8.
bool allascii(const char* p, size_t n);

// What the inline forms below leave to the code page: bytes from 0x81 up.
bool isleadbytehigh(uint8_t b);
size_t charlenhigh(const char* p);
size_t charlenhigh(const char* p, const char* end);

// True when b starts a double-byte character in the active code page.
// (Pass chars as uint8_t: isleadbyte(static_cast<uint8_t>(c)).) Texts are
// mostly ASCII, which no code page here starts a double-byte character
// with: those bytes are answered in place.
inline bool isleadbyte(uint8_t b) { return b >= 0x81 && isleadbytehigh(b); }

// Length in bytes of the character at p: 2 for a lead byte followed by a
// non-NUL byte, else 1 (also at the NUL itself, so loops always advance).
// Never reads past a NUL.
inline size_t charlen(const char* p) { return static_cast<uint8_t>(p[0]) < 0x81 ? 1 : charlenhigh(p); }
// Same for a bounded buffer p < end: a lead byte as the last byte counts 1;
// never reads at or past end (0 when p >= end).
inline size_t charlen(const char* p, const char* end) {
  if (p >= end) return 0;
  return static_cast<uint8_t>(p[0]) < 0x81 ? 1 : charlenhigh(p, end);
}

// ASCII-only casing of one byte (bytes >= 0x80 are returned unchanged).
inline char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Code-page-aware casing in place: ASCII letters only, double-byte
// characters (lead and trail byte) left as they are.
void upperascii(std::string& s);
void lowerascii(std::string& s);
// Same over a NUL-terminated buffer.
void upperascii(char* s);
void lowerascii(char* s);
// Copies.
std::string toupperascii(const std::string& s);
std::string tolowerascii(const std::string& s);

// Case-insensitive comparison (ASCII folding, double-byte characters compared
// exactly); <0, 0, >0 like strcmp.
int compareicase(const std::string& a, const std::string& b);
inline bool equalsicase(const std::string& a, const std::string& b) { return compareicase(a, b) == 0; }

// The length of the longest start of text (length bytes) that holds only
// whole characters and at most limit bytes: where a too-long text is cut.
size_t wholechars(const char* text, size_t length, size_t limit);
// The same for UTF-8 text (a cut never splits a multi-byte sequence).
size_t wholeutf8(const std::string& utf8, size_t limit);

// Conversion at the edges. Text in the active code page to UTF-8, and back.
// Invalid or unconvertible sequences become '?'; these never throw.
std::string toutf8(const std::string& text);
std::string fromutf8(const std::string& utf8);

}  // namespace qb
