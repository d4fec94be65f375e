// Small services beside the engine: the built-in stroke font of text
// outlines, the scanner that splits HPGL plot text into instructions, a
// growable text buffer, a queue of fixed-size records, the version codes
// the core reports and the front end's file callback table.
#pragma once

#include <cstdint>

struct zitem;
struct zdoc_tag;
struct zfileiofns_tag;

// --- Built-in stroke font. (Not the plotter font of the command layer,
// whose strokeglyph draws a glyph of its own grid table.)
// A new list of the character's strokes (straight line items and Bezier
// items) in glyph units, base line near y = 0.17, capitals 8.74 high; the
// glyph's left and right extents go to extent[0] and extent[1]. Characters
// outside 33 to 126 give no items and extents 0.
void strokeglyph(int character, float extent[2], zitem** items);
// Releases the cached glyphs (core shutdown).
void freestrokeglyphs();

// --- HPGL instructions.
constexpr int kHpglParamSize = 256;   // 255 characters and a NUL
constexpr int kHpglEnd = -2;          // nothing but separators left
constexpr int kHpglLabel = 41;        // LB: its text runs to the end-of-text character
// The instruction number of a two-character mnemonic, or -1.
int findhpglmnemonic(const char* text);
// The next instruction of text[0..length): its number (0 the device-control
// sequence ESC ".", 41 a label), -1 for a mnemonic that is not known (its
// parameters are passed over like those of any other) or kHpglEnd. params receives the
// parameter text with commas turned into blanks, or the label text; *pos is
// the 0-based scan position and never passes length.
int nexthpglinstruction(const char* text, int length, int* pos, char* params);

// --- A growable text buffer.
struct zglobaltext {
  char* base;
  int32_t position;
  int32_t capacity;
  int32_t used;
};
// Appends the bytes, growing the buffer by 65,536 bytes at a time.
void appendglobaltext(zglobaltext* buffer, const char* data, int32_t length);
void freeglobaltext(zglobaltext* buffer);

// --- A queue of records of nine 32-bit words; nodes come from one free
// list shared by every queue.
struct zrecordnode {
  zrecordnode* next;
  int32_t words[9];
};
struct zrecordqueue {
  zrecordnode* first;
  zrecordnode* last;
};
void queueappend(const int32_t* record, zrecordqueue* queue);
// Moves the first node to the free list.
void queuepop(zrecordqueue* queue);
void freerecordnodes();

// --- Versions.
// The version code of the program version a document's file was written
// with (getcreatingversion of the process variables).
int16_t documentversioncode(const zdoc_tag* doc);

// --- The front end's file I/O callback table.
void setfileiofns(const zfileiofns_tag* table);
const zfileiofns_tag* getfileiofns();

// Whether the command layer's own command window exists.
bool hascmdwindow();
