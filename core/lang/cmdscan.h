// Scans of command and expression texts that the parser makes without
// running anything: the variable references of a text (counted for one
// variable, or all of them listed), and a command line compiled only for
// what the value capture notes (valuepos.h).
//
// The scans may be asked for in the middle of a statement (a built-in
// function counting the uses of a variable): everything the parser touches
// is kept by zparsekeeper and put back afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "core/model/varname.h"

struct zexprnode;

// ---------------------------------------------------------------- references

constexpr int kVarScanRefs = 400;

// One variable reference of the scanned text (1-based, inclusive positions).
struct zvarref {
  int16_t start;
  int16_t end;
  zvarname name;
};

// The scan state: mode 0 off, 1 the references to target are counted and
// noted, 2 every reference is noted. References beyond kVarScanRefs are
// counted but not noted (overflow is set).
struct zvarscan {
  int mode;
  zvarname target;
  int count;
  int noted;
  uint8_t overflow;
  zvarref refs[kVarScanRefs];
};
extern zvarscan gvarscan;

// Called by the parser for every variable name it reads while a scan is on.
void notevarref(int start, int end, const zvarname& name);

// The path of a variable name text (upper-cased); false with the parser's
// code ("UIVLNG" for a name of 50 characters or more).
bool parsevarnametext(const char* name, zvarname* out);

// Scans text (at most 4,095 characters, "UITBUF" beyond) in the mode: as a
// command line (its first word a verb, the rest that verb's arguments) or as
// an expression (of any value type). The references stay in gvarscan.
// Returns the count, or -1 with the parser's code when the text does not
// parse.
int scanvarrefs(int mode, const zvarname* target, const char* text, bool command);

// Replaces in text (NUL-terminated, room for cap characters and the NUL)
// every reference to the variable named oldname by newname. 1 when done; 2
// when a name or the text does not parse, or the result would not fit (the
// text is then unchanged); the code is kept only when keep is set.
int replacevarrefs(int keep, const char* oldname, const char* newname, char* text, int cap);

// ---------------------------------------------------------------- keeping

// Keeps, for the life of a scope, what a parse or compilation of another
// text changes: the command text and the lexer's positions, the parsed
// command (values, texts, keywords), the compile position and the parse
// tree's scan chain.
class zparsekeeper {
 public:
  zparsekeeper();
  ~zparsekeeper();
  zparsekeeper(const zparsekeeper&) = delete;
  zparsekeeper& operator=(const zparsekeeper&) = delete;

 private:
  struct saved;
  std::unique_ptr<saved> s_;
};

// Compiles text as a command line with the capture state set (valuepos.h),
// under a zparsekeeper; the capture table (positions of text) is left for
// the caller. False when the line does not compile; the code is cleared
// either way.
bool capturecmdtext(const char* text, int state);

// Parses text as an expression and checks it against the expected type
// (exprtype.h kinds); the tree stays until releasescan. False (code set)
// when it does not parse. The text becomes the command text.
bool parseexprtext(const char* text, int expected, zexprnode** root);
