// Helpers over texts of the command language: counting the uses of a
// variable, reducing an expression to the item references in it, checking a
// command line without running it, evaluating a real expression text, and the
// built-in ALIGNOSCAL.
//
// All but ALIGNOSCAL work in the command text buffer; the ones that parse
// whole command lines save and restore the parser's positions. They are meant
// to run between commands.
#pragma once

struct zdoc_tag;
struct zview_tag;

// Index returned by igetitemrefs when the expression calls no function.
constexpr int kNoBuiltinFound = 294;

// The number of references to the variable (path) in the text: kind 272
// (the index of VARUSEDC) a command line, any other an expression. -1 when
// the path or the text does not parse; the message code is then kept only
// when keep is set.
int countvaruses(int keep, int kind, const char* path, const char* text);

// Walks the command text from start (1-based). mode 0 (bracket): stops where
// the bracket depth is not above 0. mode 1 (argument): stops at a blank or
// "," at depth 0, or where the depth drops below 0. Returns the stop
// position, or the line length + 1.
enum : int { kArgEndBracket = 0, kArgEndArgument = 1 };
int argumentend(int mode, int start);

// Writes the item references of the expression into out (at least 4,096
// bytes) and returns the index of the first built-in function met (294 when
// none). Never fails.
int igetitemrefs_impl(const char* expression, char* out);
int igetitemrefs(const char* expression, char* out);

// 1 when the command line is valid, else 0 with the failure's message text
// in out (at least kMsgTextSize + 1 bytes); the code is cleared.
int ivalidkorvidcmd_impl(const char* command, char* out);
int ivalidkorvidcmd(zdoc_tag* doc, zview_tag* view, const char* command, char* out);

// Compiles and evaluates a real expression text; false (code cleared) when
// it does not compile or evaluate.
bool evalexprreal(const char* text, float* value);

// Maps a point from one segment onto another: ALIGNOSCAL(x1, y1, x2, y2, px,
// py, x3, y3, x4, y4) -> the point keeping its offset across the segment and
// its relative position along it.
void alignoscalpoint(const float* args, float* x, float* y, float unitscale);
