// The built-in function dispatcher and its function table.
//
// Compiled expressions push a call's arguments onto the value stacks of the
// parsed command (see valuestack.h) and then run the function's I-code token;
// the interpreter maps the token to the function index (the 0-based entry of
// `functionnames`, core/lang/vocab.h) and calls `callbuiltin`. Failures are
// reported by the message code only.
#pragma once

#include <cstdint>

#include "core/lang/vocab.h"

// A function body. It receives the function index, so one body can serve
// several names (ROUnd / ROUNDDown / ROUNDUp ...); bodies that serve one name
// ignore it.
using zbuiltinbody = void (*)(int index);

// What the dispatcher knows of one function index: the I-code token the code
// generator emits (the same number `functionnames` carries; a test keeps the
// two in step) and the body that computes it (null: no action, the stacks are
// left as the call found them).
struct zbuiltintoken {
  int16_t token;
  zbuiltinbody body;
};
extern const zbuiltintoken builtintokens[kFunctionNameCount];

// Runs the function of that index on the value stacks. Indexes outside
// 0..317 and the entries without an action return at once.
void callbuiltin(int index);
// True for a function that works on the value stacks alone (operators,
// numeric and angle functions, SLEngth, PACk): it reads no item, file or
// variable, and a failure changes nothing but the stacks and the message
// code. The interpreter's shortcuts may run these and start again on the
// general path when one fails.
bool builtinonvalues(int index);

// ---- Computed by the dispatcher itself (builtins.cpp): operators, the
// one-argument numeric functions, SLEngth, PACk and the item inquiries
// (AT, END, LENgth, RADius, TYPe, VALue ... on one item reference).
void bfabsolute(int);
void bfarctan(int);
void bfcossin(int);
void bfsqrt(int);
void bfinch(int);
void bfmm(int);
void bfxord(int);
void bfyord(int);
void bfnthnick(int);
void bfpack(int);
void bfslength(int);
void bfiteminquiry(int);
void bftconcat(int);
void bfor(int);
void bfand(int);
void bfnot(int);
void bfrelation(int);
void bfarith(int);
void bfdiv(int);
void bfusub(int);

// ---- Numbers as texts inside text expressions (numbertext.cpp)
void bftextval1(int index);    // TEXTVAL1: the document's default number format
void bftextval(int index);     // TEXTVAL: a packed number format
void bftextwid(int index);     // TEXTWID: a text right-aligned in a format's width

// ---- Numeric and angle functions (numericfns.cpp)
void bfangle(int index);       // ANGle
void bfdistance(int index);    // DIStance
void bftan(int index);         // TAN, COTAN
void bfarcsin(int index);      // ARCSin, ARCCos
void bfinteger(int index);     // INTeger
void bfmod(int index);         // MOD
void bfpower(int index);       // POWer
void bfround(int index);       // ROUnd, ROUNDDown, ROUNDUp
// Rounding of a converted constant: inches to millimetres (whole, half or
// tenth millimetres by size) and millimetres to inches (16ths, 32nds, 64ths).
float inchtomm(float inches);
float mmtoinch(float mm);

// ---- Function families, each given the function index.
void textfunction(int index);          // COMpare, FSTring, WORD, SUBstring ...
void itemnumberfunction(int index);    // CLAss, ITEm, NEXt, NEXTNUM, ITEMTYPE ...
void constructionfunction(int index);  // INTERsect, CONX, OFFset base geometry ...
void databasefunction(int index);      // DBGET, DBDIR, DBPROJ ...
void varfilefunction(int index);       // VAREXISTs, FILEEXISTs, DATECONV, MODTIME ...
void nickfitfunction(int index);       // NICKPOS, BRIPOS, PFITPOS, DIVPlot ...
void tablestepfunction(int index);     // TABLE, STEp, LINESTEP, MODIFY ...
void systemvaluefunction(int index);   // INTSYSVAR, MTEXT, WLEFt ...
void itemreffunction(int index);       // TEXTIREF, ITEMREFs, SECtion ...
void choicefunction(int index);        // CASE, MAXimum, MINimum, CONCATINT ...
void vectorfunction(int index);        // VECADD, PROJLEN, OFFset ...
void handlefunction(int index);        // HANDLE, ANCHOR, ANCHORREF ...
void libraryfunction(int index);       // LIBRARY, TLIBRARY
void convunitsfunction(int index);     // CONVUNITS
void estimatefunction(int index);      // layout estimating: BOARDAREA, COSTTOT ...
void rulelengthfunction(int index);    // RULELEN, LENTYPE, PVAR, CUMEVAL ...
void listingfunction(int index);       // LTNAME, RTLINE, HTNAME, SCCOUNT ...
void blankingfunction(int index);      // BLK...
void docchainfunction(int index);      // INCLUDE, LAYEREXIST
void alignoscalfunction(int index);    // ALIGNOSCAL
// The distinct nicks of the current design's rules: the n-th one's count and
// width in millimetres; false when there are fewer than n.
bool nthnick(int n, int* count, float* width);
