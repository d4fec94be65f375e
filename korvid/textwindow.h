// The text window as a terminal: the core writes characters and control
// codes, every cell is kept in a character and an attribute buffer so the
// window can repaint itself, and output is collected into runs of one
// attribute that are drawn when the attribute changes, a control code
// arrives, the row is full or input is awaited.
//
// Every operation does nothing while there is no text window.
#pragma once

#include <cstdint>

constexpr int kTextRowsMax = 46;    // buffer rows 1..46
constexpr int kTextColumnsMax = 90; // buffer columns 1..90
constexpr int kTextRunMax = 131;

// Cell geometry: column c starts at x = (c - 1) w + 10, row r at y =
// (r - 2) h; row 1 lies above the visible area, rows 2..rows are shown.
struct ztextwindow {
  int16_t columns;        // at most 90
  int16_t rows;           // 8..40
  int16_t row;            // cursor, 1-based
  int16_t column;         // 1-based; columns + 1 right after a full row
  char chars[kTextRowsMax * kTextColumnsMax];
  uint8_t attrs[kTextRowsMax * kTextColumnsMax];
  uint8_t attr;           // 128 normal
  int16_t foreground;     // colour numbers of the cube
  int16_t background;
  uint8_t underline;
  char run[kTextRunMax];
  int16_t runlength;
  uint8_t sequence;       // 148 or 149 while a control sequence is read, else 0
  int16_t sequencecount;
  uint8_t sequencebytes[3];
  uint8_t recording;      // runs are stored (cleared while repainting)
  int16_t highlightcolumn;  // inverted cursor cell, 0 0 none
  int16_t highlightrow;
  uint8_t textentry;      // the input loop waits for typed text
  int16_t markercolumn;
  uint8_t markershown;
  int16_t scrollrequest;  // rows to scroll before the next character
};

extern ztextwindow gtextwindow;

void textputchar(int code);
void writetext(const char* text, int length);
void flushtextrun();
// Draws a text at a cell without storing it: yellow on black, over a
// cleared cell area, optionally underlined.
void writeat(int column, int row, const char* text, int length, bool underline);
void cleartextbuffer();
void resettextwindow();
void redrawtext();
void scrolltext(bool atlinestart);
void cleartoendofline();
void highlightcursor();
void setcolumnmarker(int column);
void hidecolumnmarker();
int gettextrow();
void celltopixel(bool centre, int row, int column, int32_t* x, int32_t* y);
void pixeltocell(int32_t x, int32_t y, int* column, int* row);
// The buffer index of a cell (no range check).
inline int textcell(int row, int column) { return (row - 1) * kTextColumnsMax + (column - 1); }
// The window size in cells (the window layout sets it; columns at most 90,
// rows 8..40) and a scroll request of n rows.
void settextsize(int columns, int rows);
void settextentry(bool on);
void requesttextscroll(int rows);
// The console sink while the text window exists: the bytes, then the run.
void textwindowsink(const uint8_t* bytes, int length);
// Start values of the buffer (no drawing).
void inittextbuffer();
