// Number formats: every number the core shows is written by these routines,
// independent of the process locale ('.' is always the decimal point).
//
// The formatters write into a caller's buffer of kNumTextSize characters:
// the text begins at buffer[start] (0-based) and *pos receives the position
// after it. When the text would not fit the buffer they set "UITBUF", write
// nothing and leave *pos at start. No terminating NUL is written.
#pragma once

#include <cstdint>

constexpr int kNumTextSize = 4096;

// Working storage of one decimal formatting: cells[0] is a carry cell when
// the magnitude is 1 or more, else the units digit 0.
struct zdigitrec {
  int16_t cells[40];
  int16_t n;          // count of integer cells
  int16_t first;      // first printed cell (0-based here)
  int16_t negative;   // 1 when a "-" is to be written
  int16_t roundidx;   // index of the rounding digit of the first rounding
};

// Decimal formatting. Letter 'D' with width 0 or 1 drops trailing zero
// decimals; any other letter keeps exactly the decimals. Width 0 writes no
// blanks, width 1 one blank, a larger width pads on the left and drops
// decimals (re-rounding) until the text fits. At most 11 digit cells show.
void formatreal(char letter, int width, int decimals, char* buffer, int start, int* pos,
                double value);
// All formats by letter: '\'' sixteenths else 'D'; 'F','Q' fractions else
// 'D'; '`' sixteenths else '.'; 'f','q' fractions else '.'; others decimal.
void formatnumber(double value, char letter, int width, int decimals, char* buffer, int start,
                  int* pos);
// Whole-and-sixteenths ("3`08"), or in twentieths mode a decimal rounded to
// 0.05 with two decimals; values that are no sixteenth use the fallback.
void formatsixteenths(char fallback, int width, int decimals, char* buffer, int start, int* pos,
                      double value);
// Fractions "3+1/2" ('F') or stacked "{3+1/2}" ('Q') of at most 64ths; the
// fallback letter formats values that are no such fraction, are above 1,000,
// or (finest step below 10) are finer than the finest step.
void formatfraction(char letter, char fallback, int width, int decimals, char* buffer,
                    int start, int* pos, double value, double finest);
// The nearest fraction of at most 64ths of a magnitude, reduced.
void nearestfraction(double value, int* whole, int* numerator, int* denominator, double* error);
// Rounds the digit record at the given decimals and finds the first printed
// cell; clears the negative flag when every printed cell is 0.
void rounddigits(int decimals, zdigitrec* rec);
// The value rounded to twentieths (eighths go to fixed neighbours).
float roundtotwentieths(float value);

// Number-format code: class in bits 12-15, width in bits 4-11, decimals in
// bits 0-3. Unknown classes (and codes with the top bit set) decode as 'D'.
void encodenumformat(char letter, int width, int decimals, uint16_t* code);
void decodenumformat(uint16_t code, char* letter, int* width, int* decimals);

// Body of the exported text formatter: formats the value at buffer[start]
// and terminates the text with a NUL (buffer holds kNumTextSize + 1 bytes);
// *length receives the position after the text. Returns 1.
int itextformat_impl(int start, int decimals, int width, char letter, double value, int* length,
                     double finest, char* buffer);
// Twentieths mode of the core settings: typed backquote values count
// twentieths and the backquote formats show decimals rounded to 0.05.
void isettwentieths_impl(int flag);
int igettwentieths_impl();
