// Small text routines used across the core: file-name pieces and design
// document extensions, searching, the command-line word scanner and the
// keyword abbreviation rule, quoting and trimming, and the measuring of text
// items with line breaks, symbols and stacked fractions.
//
// Texts are NUL-terminated bytes in code page 936: a lead byte 0x81-0xFE
// and the byte after it form one character; routines that walk characters
// never split one, and upper-casing touches ASCII letters only. Wildcard
// matching is in wildcard.h.
#pragma once

#include <cstdint>

struct zfont;

// --- File names.
// Position (0-based) of the last "." and the extension from it into ext
// (at least 260 bytes; longer extensions are cut); -1 and "" without a ".";
// 0 and "" when the only "." is the first character.
int getfileext(const char* name, char* ext);
// Cuts the name at the extension's point when that lies above 0; returns
// the position getfileext finds.
int stripfileext(char* name);
// Copies the name (out holds at least 260 bytes) and cuts the copy's
// extension when it equals ext without regard to case.
void stripgivenext(const char* name, const char* ext, char* out);
// Copies the name and cuts ".QRD" or ".MFG" (any case); 0 when cut, else 1.
int stripdocext(const char* name, char* out);
// The same for ".QRD", ".MFG", ".Q3D" and ".CTL".
int stripknowndocext(const char* name, char* out);
// Removes everything up to the last "\" or "/"; the rest is cut to 259
// characters.
void stripdirectory(char* path);

// --- Searching.
// First 0-based position of pattern in text, -1 when absent.
int findsubstr(const char* pattern, const char* text);
// 1-based position of the first occurrence at or after start (1-based);
// 0 when none or when start is below 1.
int findtextfrom(const char* text, const char* pattern, int start);
// 1 when the texts are equal without regard to case (ASCII letters).
int mbsieq(const char* a, const char* b);

// --- Command-line words (gwork->cmdtext, 1-based positions; the word state
// is gwork->cmdwordscan and gwork->cmdwordstart, the line length cmdtextlen).
// Skips blanks from the scan position; at the end of the line the word start
// becomes 0, otherwise it is set and the scan position moves past the word.
void nextcmdword();
// 1 when characters first..last of the command text are an accepted
// abbreviation of the keyword entry (10 characters, capitals must be typed):
// "ACTion" accepts ACT, ACTI, ACTIO, ACTION in any case.
int matchkeyword(int first, int last, const char* keyword);
// matchkeyword for the current word.
int matchcurword(const char* keyword);
// Next token of text[start..end) (0-based): skips characters below "!"; a
// quoted token (' or ") is copied without its quotes, a doubled quote
// standing for one (2; also when unclosed); any other token runs to the next
// character below "!" (1); 0 when no token remains. token holds at least
// end - start + 1 bytes and is NUL-terminated; *next is after the token.
int nexttoken(const char* text, int end, int start, int* next, char* token);

// --- Editing in place.
void uppercasetext(char* text);
// Copies text into target (unless they are the same), pads with fill to
// width and terminates there; a longer text is left uncut.
void padstring(char* target, const char* text, char fill, int width);
// Removes trailing blanks, tabs, returns and line feeds.
void trimright(char* text);
void stripleadingblanks(char* text);
// Drops leading and trailing blanks and collapses runs of blanks; *length
// is the text's length in and out (the text is NUL-terminated there).
int squeezeblanks(char* text, int* length);
// source[start, end) cut after its last character at or above "!", leading
// blanks removed (out holds at least 4,096 bytes; fields are cut to 4,095).
void extractfield(const char* source, int start, int end, char* out);
// Removes the first count characters (the rest is cut to 299 characters).
void dropleading(int count, char* text);
// Keeps the first count characters (count below 132; below 1 empties).
void truncatetext(int count, char* text);
// Copies source up to the first ch (or whole); returns the length copied.
int copyuntilchar(char* target, const char* source, char ch);
// Encloses text (a buffer of 4,096 bytes) in double quotes, doubling inner
// ones; returns 0 and leaves the text unchanged when the result would not
// fit 4,095 characters, else 1.
int quotetext(char* text);
// 1 when the text has fewer than 5 characters, all decimal digits.
int isshortdigits(const char* text);
// Fills the 7-character field (no NUL) with blanks and writes the number
// left-aligned, at most its first four digits; a negative number leaves
// the field blank.
void inttofield(int number, char* field);

// --- Measuring text items ("{NL}" breaks lines; {O}, {R}, {\xD8} are
// symbols; {W+N/D} a stacked fraction).
// Width of the widest line and the height of the block for characters of
// the given size. Without a font plain characters count one unit each.
void measuretextlines(zfont* font, const char* text, float widthfactor, int length, float size,
                      int fractionflag, float* width, float* height);
void measuretext(zfont* font, float widthfactor, const char* text, int length, float size,
                 float* width, float* height);
// Width of text[first, last) in character units; returns the kind of the
// last brace group (0 none, 1 symbol, 2 fraction).
int measuretextline(int first, int last, zfont* font, const char* text, float widthfactor,
                    float* width);
// Width in character units of the stacked fraction between the braces at
// text[open] and text[close]; *valid 0 (width 0) when it is none.
float fractionwidth(const char* text, int open, int close, int* valid);
