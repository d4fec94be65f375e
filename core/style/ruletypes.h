// The per-document rule type table: one record per rule type the document
// defines under its TYPES variables, built on first use and rebuilt after
// anything that changes those variables.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;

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

// A parameter slot that holds a real, a 32-bit value or two 16-bit values by
// kind.
union zruleparam {
  float real;
  int32_t word;
  int16_t half[2];
};

struct zruletype {
  char name[81];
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
  float param4;         // NICKW of waves and zigzags
  zruleparam param5;    // half[0]: PCUT above 0 (waves)
};

// The document's record for a code, or none; a miss rebuilds the table once.
zruletype* findruletype(zdoc_tag* doc, int code);
// Rebuilds the document's table from its TYPES variables; returns the number
// of the last entry visited.
int loadruletypes(zdoc_tag* doc);
// Defines the "TYPES." record and its counter "TYPES.NTYPE" when missing.
void deftypesrecord(zdoc_tag* doc);
// The nick width and partial-cut flag of waves and zigzags.
inline float rulenickwidth(const zruletype* r) { return r->param4; }
inline bool rulepartialcut(const zruletype* r) { return r->kind == RKIND_WAVE && r->param5.half[0] != 0; }
