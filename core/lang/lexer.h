// The command text reader and lexer.
//
// Statements reach gwork->cmdtext (1-based position p is cmdtext[p-1]) from
// a source line: the pending command text (nextcmdtext) or the current line
// of a command file's I/O slot. The first word becomes the current command
// code: a verb index, 375 (a statement that begins with a drawing keyword)
// or 376 (nothing to run).
#pragma once

#include <cstdint>

struct zioslot;

// Takes the next statement (filecode 0: the pending command text, else the
// text file bound to that file code), finds its first word and its verb.
// Empty statements of a file are skipped; an empty pending statement gives
// command code 376 and no message.
void readcommand(uint8_t filecode);
// Takes the next statement of a source line of length characters into the
// command text buffer, splitting at unquoted ";" and "!" comments.
void splitstatement(const char* text, int length);
// Reads lines of the file bound to filecode as needed and takes the next
// statement from the slot's text; "UIFEOF" at the end of the file.
void readfilestatement(uint8_t filecode);
// Lines read again from the same channel state over the same buffer bytes
// are taken from the remembered lines (on by default; tests switch it off to
// compare). Switching clears what is remembered.
void setlinecache(uint8_t on);
// Stores a line read from a file in the slot, joining "&" continuation lines.
void storesourceline(zioslot* slot, const char* text, int length);

// The next line of the current execution level's command file as data
// (GET): at most 4,095 characters into text, "UIFEOF" at the end of the file
// or in compiled code. False, with nothing read, at the top level, whose
// input is typed.
bool readdataline(char* text, int16_t* length);

// Sets word start, end and length, rest and next position; trims trailing
// blanks from the line length when there is a word.
void nextword();
// Sets the current command code from the first word; may set "UICNAM".
void lookupverb();

// Last non-blank position at or before pos and not before low (low - 1 when
// all blank, pos when pos < low); text is position 1 of its buffer.
int skipblanksback(const char* text, int low, int pos);
// The command's single integer argument (0 to 32,767).
void getsingleint(int16_t* out);
// Checks positions 1..count of the command text as a section name.
void checksectionname(int count);
// Checks six characters of a message-code pattern (letters, digits, "?").
void checkcodepattern(const char* text);
// After "UIVUND", appends a blank and the undefined variable's name to the
// zero-terminated text (the name takes at most 131 characters).
void appendundefname(char* text);

// Start-up resets of the reader and of the compiler's working state.
void resetlexer();
void resetcompiler();

constexpr int kLineDone = 4095;  // scan position: nothing more on this line
