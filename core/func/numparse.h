// Number parsing over the command text buffer (1-based positions of
// gwork->cmdtext). Failures set "UIDINV" (a character that does not belong
// in a number), "UIDVAL" (an integer part too large) or "UIDMIS" (no
// number); the value is then unreliable.
#pragma once

#include <cstdint>

// Characters first..last as an unsigned decimal integer. A non-digit sets
// "UIDINV", a further digit once the value has reached 214,748,364 sets
// "UIDVAL" (the digit is dropped); the scan goes on after an error. An empty
// range (first > last) gives 0.
void parseunsigned(int first, int last, int32_t* value);
// A signed decimal ("-" only, no "+") or whole-and-sixteenths number with a
// backquote ("12`08" = 12.5; twentieths in twentieths mode). The last "." or
// backquote is the point. A bad decimal digit or too large a count of
// sixteenths also sets the error column.
void parsereal(int first, int last, float* value);
// Leading blanks skipped; "UIDMIS" when nothing remains. Mixed fractions
// "3+1/2", "-3-1/2", "3/8", else as parsereal.
void parsemixednumber(int first, int last, float* value);
// Copies text[first-1 .. last-1] into the same positions of the command
// text, then parses them as parsemixednumber does.
void parsemixednumbertext(const char* text, int first, int last, float* value);
// The whole text as a mixed number; 1 when it is one, else 0 with the value
// 0 and the message code cleared (the failure is not reported).
int texttonumber(const char* text, float* value);
// An integer, optionally followed by a backquote and one or two digits of
// sixteenths (always sixteenths). Returns the count of integers read, 0 when
// the text is no number in this notation (or longer than 19 characters).
int parsesixteenthstext(const char* text, float* value);
