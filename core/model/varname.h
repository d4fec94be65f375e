// Variable names of the command language.
//
// A name part ("A", "LAY.", "NAME$") of up to six characters is packed into
// one signed 32-bit number: codes 1-26 letters, 27-36 digits, 37 "$", 38 ".";
//   ((((c0*37 + c1)*37 + c2)*37 + c3)*37 + c4)*39 + c5
// with a "$" or "." suffix always moved to c5. A name written with a leading
// "&" is stored positive, any other negative. The value 1 (either sign) is the
// special name "#W." that no scan produces. A dotted path is up to six parts.
//
// Positions are 1-based: position p of a buffer is buffer[p - 1], as in the
// command text gwork->cmdtext.
#pragma once

#include <cstdint>

constexpr int kMaxVarPathParts = 6;
constexpr int32_t kSpecialVarName = 1;   // "#W."

// Kind of a packed name or path (absolute value modulo 39: 37 text, 38 record).
enum zvarkind : int32_t {
  VARKIND_REAL = 0,
  VARKIND_TEXT = 1,
  VARKIND_RECORD = 2,
};

struct zvarpath {
  int32_t parts[kMaxVarPathParts];  // all but the last end in "."
  int16_t count;                    // 1..6
  uint8_t relative;                 // the path began with "."
  int32_t kind;                     // zvarkind of the last part
};
// The language engine calls the same record a variable name record.
using zvarname = zvarpath;

// zvarkind of one packed name.
int32_t varnamekind(int32_t packed);

// Packs the name at positions s..e of the command text. On failure sets
// "UIVLNG", "UIDMIS" or "UIVNAM" with the error position e, leaves *out
// alone and returns false.
bool scanvarname(int s, int e, int32_t* out);

// Scans the dotted path at positions s..e of the command text into *path.
// Returns (and stores) the kind of the last part; 0 on failure, with the
// message code and error position set ("UIVLNG", "UIDMIS", "UIVNAM",
// "UIDINV").
int32_t parsevarpath(int s, int e, zvarpath* path);

// Writes the text of a packed name into buffer from position p on; *pout
// receives the position of the last character written (p - 1 when nothing
// was written). At most 7 characters are written ("&" and six).
void iunpackvname_impl(int32_t packed, int p, int* pout, char* buffer);

// Writes a whole path as text from position p on; *pout as above.
void formatvarname(const zvarpath* path, int p, int* pout, char* buffer);

// Packs the name of the text variable "L<n>$". The text is built in the
// command buffer (overwriting it and its length).
bool packlvarname(int n, int32_t* out);
