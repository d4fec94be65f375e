// The argument and result conventions of the built-in functions.
//
// The expression value stacks are the number array and text store of the
// parsed command (core/lang/parsedcmd.h): a real stack of 1,620 slots and a
// text stack of up to 1,619 texts in one 4,096-character pool. A function
// pops its arguments (the last argument is on top) and leaves one result.
// Lengths and coordinates travel in the current document's unit, angles in
// degrees, item numbers in hundredths; item references are a section path
// text plus the item number / 100 as a real.
//
// Every routine here checks the stack bounds: a pop from an empty stack sets
// "UIDMIS", a push onto a full one "UIDSUR" (slots) or "UITBUF" (characters),
// and a copy that would not fit its 4,096-byte destination "UITBUF". Expressions
// come from design files, so no bound is left to the caller's good faith.
#pragma once

#include <cstdint>

#include "core/lang/parsedcmd.h"

struct zitem;
struct zgeomline;

// Size of the buffer every text copy below writes into (the text plus a NUL).
constexpr int kTextArgSize = 4096;

// Degrees to radians, as single precision, the way every function converts.
constexpr float kDegToRad = 0.01745329f;

// ---- real stack
// Number of occupied real slots / texts.
int realtop();
int texttop();
// True when at least n reals / texts are on the stacks; "UIDMIS" otherwise.
bool needreals(int n);
bool needtexts(int n);
// The slot k places below the top (0 = the top); the caller has checked
// needreals(k + 1).
float& realat(int k);
// Pops the top real into *out; "UIDMIS" (and false) when the stack is empty.
bool popreal(float* out);
// Pushes a real; "UIDSUR" when all 1,620 slots are taken.
void pushreal(float value);
// Replaces the top real by value and drops `drop` reals below it first:
// the result overwrites the slot of the first of drop + 1 arguments.
void replacereals(int drop, float value);

// ---- text stack
// Pushes a new text of that length (a length of 0 or less pushes an empty
// text). "UIDSUR" / "UITBUF" when it does not fit.
void pushtext(const char* text, int length);
// Copies the top text into out (kTextArgSize bytes, NUL-terminated) and sets
// its length; does not pop. "UIDMIS" for an empty stack, "UITBUF" (length 0)
// for a text of 4,096 characters or more.
bool toptext(char* out, int* length);
// The same, upper-cased (ASCII letters only, double-byte characters kept).
bool toptextupper(char* out, int* length);
// Pops the top text into out (kTextArgSize bytes, NUL-terminated), upper-cased
// when upper is set. Fails as toptext does, and then pops nothing.
bool poptextstr(bool upper, char* out);
// Drops the top text (nothing when the stack is empty).
void droptext();
// Replaces the top text in place by length characters (the stack's other
// texts keep their places); "UITBUF" when the pool cannot hold it.
void replacetoptext(const char* text, int length);

// ---- item references and line values
// Pops an item reference (path text, then the number / 100) and returns a
// copy of the item that the caller frees with ideleteitem_impl, or null with
// "UILINV" (number not a whole hundredth in 0.01 .. 300.00), "UILNEX" (no
// such item) or the lookup's code.
zitem* popitemref();
// popitemref, then the geometry of a line/arc item ("UILDAT" for any other
// kind); the copy is freed. False on failure.
bool popitemgeom(zgeomline* out);
// popitemref; a line/arc gives its geometry (*construction = 0), a
// construction line or arc the geometric line built for it (*construction =
// 1); "UILDAT" for other kinds. The copy is freed.
bool popcurvegeom(zgeomline* out, int* construction);
// Pops a line value (nine reals: start, end, centre, radius, length, sweep)
// into a new line item that the caller frees; null with "UIDMIS".
zitem* popline();
// Pushes a line value as nine reals (millimetres, not converted).
void pushline(const zgeomline& g);

// ---- units
// The current document's unit scale (25.4 without a current document).
float unitscale();
// A length / point in millimetres pushed in the document's unit (pushlength:
// unchanged without a current document; pushpoint: divided by 25.4 then).
inline void pushlength(float mm) { pushcmdlength(mm); }
inline void pushpoint(float xmm, float ymm) { pushcmdpoint(xmm, ymm); }
