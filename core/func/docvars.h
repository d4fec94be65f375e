// The front end's access to a document's named variables, and the small
// stores kept in them: the bridging formula ("BRIF."), the print items of
// the document's rule types ("TYPES.NITEMS", "TYPES.CITEM", "TYPES.I<n>.")
// and the standard-file information of another design file ("CFN.STD." or
// "CFN.DSTD.").
//
// Every operation here turns a failure of the variable store into a 0
// result and leaves the message code blank: the front end sees only the
// result. Numbers stored for integer and flag fields are read back by
// truncation, clamped to the field (a damaged design may hold anything).
#pragma once

#include <cstdint>

struct zdoc_tag;

// ---- variable access (names are dotted paths; "$" at the end: a text)
// 1 and the value, or 0 and 0.
int igetirealvar_impl(zdoc_tag* doc, const char* name, float* value);
// 1 and the text, or 0 and an empty text; text holds capacity characters
// and a terminator (a longer text gives 0).
int igetitextvar_impl(zdoc_tag* doc, const char* name, char* text, int capacity);
// 1 or 0; a name ending in "$" stores an empty text.
int isetirealvar_impl(zdoc_tag* doc, const char* name, float value);
int isetitextvar_impl(zdoc_tag* doc, const char* name, const char* text);
// 1 when a variable of that name exists; otherwise 0 and nothing is left
// behind.
int icheckvarexists_impl(zdoc_tag* doc, const char* name);
void ideleteivar_impl(zdoc_tag* doc, const char* name);

// A real read back into an integer field: the whole-number part, clamped to
// the range of 32-bit integers (NaN gives 0).
int32_t truncvalue(float value);
// Copies text into a field of size bytes, NUL-terminated, cut before the
// character that would not fit (a double-byte character stays whole).
void copyfieldtext(char* field, int size, const char* text);

// ---- bridging formula
// Method 1 selects bridge widths by the LLIM and ALIM limits, method 2 by
// the inset values.
struct zbridgeformula {
  float widths[5];      // "WID0" .. "WID4"
  float widthlimits[5]; // "WLIM0" .. "WLIM4"
  int32_t method;
  uint8_t bridgeson;    // "BRION"
  float llim[5];        // "LLIM0" .. "LLIM4"
  float alim[5];        // "ALIM0" .. "ALIM4"
  // "INSETD", "MINBRI", "MAXBRI", "ONEBRI", "FACLIM", "INSFAC"
  float inset[6];
};
void isavebridgingformula_impl(zdoc_tag* doc, const zbridgeformula* rec);
// 1, or 0 when a required variable is missing (the record then partly
// filled).
int irestorebridgingformula_impl(zdoc_tag* doc, zbridgeformula* rec);

// ---- print items
constexpr int kPrintItemNameSize = 50;
constexpr int kPrintItemOverlaySize = 302;
struct zprintitem {
  char name[kPrintItemNameSize];         // NUL-terminated unless full
  char overlay[kPrintItemOverlaySize];
  int32_t id;
  zprintitem* next;
};
// Writes the list as "TYPES.I1." ... and the count; records of numbers past
// the new count go. The current identifier "TYPES.CITEM" moves to the first
// item's (1 for an empty list) when no item carries it any more. 1 when
// every write took, else 0.
int isetprintitems_impl(zdoc_tag* doc, const zprintitem* first);
// "TYPES.NITEMS" truncated; 0 when absent.
int igetnprintitems_impl(zdoc_tag* doc);

// ---- standard-file information of a design file
struct zstdfileinfo {
  char cfn[260];
  int32_t stype;
  char ifrm[260];
  char dir[260];
  char res[260];
  int32_t oldmn;
};
// selector 0 reads "CFN.STD.", 1 "CFN.DSTD." of the design file; 1 when the
// file could be read and every text and "STYPE" is there ("OLDMN" 0 when
// absent), else 0.
int igetwsstdfileinfo_impl(const char* file, int selector, zstdfileinfo* out);
