// Writing the parsed command back as command text (command log, echo and
// the context of a message).
#pragma once

#include <cstdint>

// Empties the command text buffer and writes keyword k (0..290, 290 = the
// verb's leading values) with its values in the keyword's form; magnitude
// chooses the number format: below 10 the millimetre pair of the number
// settings, else the inch pair (callers pass the unit scale). A text or
// item reference that would pass the line's limit is left out with
// "UITBUF"; the rest is written.
void unparsekeyword(int k, float magnitude);
// Appends the text as a literal of the language to buffer at *outlength
// (quoted runs, special characters by name); false, and nothing written,
// when it would pass capacity.
bool quotetext(const char* text, int length, char* buffer, int* outlength, int capacity);
// The text constant that compiled code of the file code holds at the code
// position (a text instruction followed by instruction 793), into buffer;
// *outlength 0 when there is none there.
void icodetextconstant(uint8_t filecode, int32_t position, char* buffer, int* outlength);
