// The per-document rule type table: one record per rule type the document
// defines under its TYPES variables, built on first use and rebuilt after
// anything that changes those variables.
//
// The variables stay the truth; the table is a cache whose records (and
// their pattern items) go back to a process-wide pool on every rebuild, so a
// record found before a rebuild must not be used after it.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zvarrecord;

// Rule type kinds.
enum : int32_t {
  RKIND_INCOMPLETE = 0,
  RKIND_PLAIN = 1,
  RKIND_MPERF = 2,
  RKIND_ZIPPER = 3,
  RKIND_WAVE = 4,
  RKIND_ZIGZAG = 5,
  RKIND_SRULE = 6,
  RKIND_SPERF = 7,
  RKIND_EPERF = 8,
  RKIND_SCALOP = 9,
  RKIND_TACKBR = 11,
  RKIND_SIDBEV = 12,
  RKIND_OTHER = 13,
  RKIND_NOTCH = 14,
  RKIND_TEARTP = 15,
  RKIND_EDGEBD = 16,
  RKIND_RECOMP = 17,
};

// The code a TCODE out of range loads as.
constexpr int16_t kBadRuleCode = -99;
// First and last special rule codes.
constexpr int kFirstSpecialCode = 41;
constexpr int kLastSpecialCode = 79;
constexpr int kRuleNameSize = 81;   // 80 characters and a terminator
// A generic type that is never put in place of an item's code.
constexpr int16_t kNoGenericType = 32767;

inline bool isspecialcode(int code) { return code >= kFirstSpecialCode && code <= kLastSpecialCode; }

// A parameter slot that holds a real, a 32-bit value or two 16-bit values by
// kind.
union zruleparam {
  float real;
  int32_t word;
  int16_t half[2];
};

struct zruletype {
  char name[kRuleNameSize];
  int16_t code;         // TCODE (0..99, or -99)
  int16_t gentype;      // GENTP after the load's adjustments
  int16_t rotary;       // ROTARY: 1 rotary, 0 flat
  float land;
  float blend;
  float width;
  float repeatlen;
  float patternlen;
  int16_t burntype;     // BURNTP
  float slotwidth;      // SLOT
  float ruleheight;
  zruletype* next;
  zitem* pattern;       // one repeat as line and arc items
  int32_t kind;         // RKIND_...
  float param1;
  zruleparam param2;
  zruleparam param3;
  float param4;
  zruleparam param5;
};

// --- Per-kind values (the slots each kind uses).
// Plain rules.
inline float rulecut(const zruletype* r) { return r->param1; }
inline float rulegap(const zruletype* r) { return r->param2.real; }
inline int16_t rulegaptype(const zruletype* r) { return r->param3.half[0]; }
inline int16_t rulelanend(const zruletype* r) { return r->param3.half[1]; }
inline float ruleland2(const zruletype* r) { return r->param4; }
// Multi-segment perforations.
inline float rulelandl(const zruletype* r) { return r->param1; }
// Zippers.
inline float zipperbase(const zruletype* r) { return r->param1; }
inline float zipperrun(const zruletype* r) { return r->param2.real; }
inline float zipperoffset(const zruletype* r) { return r->param3.real; }
inline float zipperrun2(const zruletype* r) { return r->param4; }
inline float zipperwidth2(const zruletype* r) { return r->param5.real; }
// Waves and zigzags.
inline float rulenickwidth(const zruletype* r) { return r->param4; }
inline bool rulepartialcut(const zruletype* r) { return r->kind == RKIND_WAVE && r->param5.half[0] != 0; }
// S-rules.
inline float ruleslen(const zruletype* r) { return r->param3.real; }
// S- and E-perforations, tear tapes and edge bands.
inline float rulecutlen(const zruletype* r) { return r->param1; }
inline float ruleoffset(const zruletype* r) { return r->param2.real; }
inline int32_t rulecolour(const zruletype* r) { return r->param2.word; }
// Tack bridges.
inline float tackleft(const zruletype* r) { return r->param1; }
inline float tackright(const zruletype* r) { return r->param2.real; }
// Notches and recompenses.
inline float notchangle(const zruletype* r) { return r->param1; }
inline bool notchhorizontal(const zruletype* r) { return r->param2.half[0] != 0; }
inline bool notchnegative(const zruletype* r) { return r->param2.half[1] != 0; }
inline bool notchvside(const zruletype* r) { return r->param3.half[0] != 0; }

// The document's record for a code, or none; a miss rebuilds the table once.
// Duplicate codes: the entry with the highest entry number wins.
zruletype* findruletype(zdoc_tag* doc, int code);
// Rebuilds the document's table from its TYPES variables; returns the number
// of the last entry visited (0 when "TYPES.NTYPE" is below 1). Raises no
// message code.
int loadruletypes(zdoc_tag* doc);
// Returns every record (patterns freed) to the pool, then the document's
// font table to its pool.
void freeruletypes(zdoc_tag* doc);
// Marks the document loaded and defines the "TYPES." record and its counter
// "TYPES.NTYPE" when missing; the message code is left blank.
void deftypesrecord(zdoc_tag* doc);
// The member chain of the document's "TYPES." record, or none.
zvarrecord* gettypesrecord(zdoc_tag* doc);
// Clears the message code, makes sure the document has its TYPES record and
// defines "TYPES.<name>" (name such as "TP3." or "F2."); "already defined"
// counts as success. False with the message code on failure.
bool definetypessubrecord(zdoc_tag* doc, const char* name);
// Defines the special rule type "TYPES.TP%d." of the name (help text,
// general type, the three definition texts, label, font name, -1) and
// returns its rule type code (its number + 40); a message code on failure.
// It is idefnewltype_impl (core/style/ruledefs.h) with the general type as
// the kind, the definition texts as texts A, B and the common text, the
// font name as the pattern design name and the flag as the lookup code
// (-1: the entry of the same name is replaced). A malformed value word
// leaves "UIDMIS" or "UIDINV" after the entry was defined.
int defruletype(zdoc_tag* doc, const char* name, const char* help, int gentype, const char* def1,
                const char* def2, const char* def3, const char* label, const char* font, int flag);
// Releases the record pool (core shutdown).
void freeruletypepool();
// Records lying in the pool (tests).
int pooledruletypes();

// The class of a code for die output: getrulekind with the codes 100..113
// split into 2, 3 and 4.
int getoutputrulekind(int code);
// Codes that die and strip output leave out.
bool isexcludedcode(int code);
