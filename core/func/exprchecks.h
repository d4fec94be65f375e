// Checks of expression texts for the front end and the entry points through
// which core code evaluates an expression text without disturbing an
// evaluation in progress.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;

// 1 when the text is a valid real (text) expression, else 0 with the
// failure's message text in message (kMsgTextSize + 1 bytes). With a current
// document the text is compiled and evaluated, and faults of evaluation
// (division by zero, values out of range, undefined variables, for texts
// also missing values) do not make it invalid; without one it is only
// parsed. No message code is left behind.
int icheckrealexp_impl(const char* text, char* message);
int ichecktextexp_impl(const char* text, char* message);

// Runs compiled text-expression code and copies its text (NUL-terminated,
// at least 4,097 bytes) into out; returns the text's length. An empty code
// gives the empty text. The code position of an evaluation in progress is
// kept; on failure the message code is left for the caller.
int ievaltext_impl(const uint8_t* code, int length, char* out);

// Characters first..last (1-based) of the text as a real expression: true
// and the value, or false with the message code left.
bool evalrealsubtext(const char* text, int first, int last, float* value);
// The value of a real expression text with the code page being compiled
// and the compile position kept (0 on failure; the code is cleared).
float evalrealkeepcode(zdoc_tag* doc, const char* text);
// A point expression: 1 and the point in millimetres, or 0 and (0, 0) with
// the message code left.
int evalpointtext(const char* text, zcoord_tag* point);
