// The part of the work record that the expression functions and process
// variables own: the estimate an expression reads, the overrides of side and
// grain, the pick-up and put-down of a transfer, and the per-document lists
// that listing functions keep between calls.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zhatchlist;       // hatch patterns of a document (listingfns.cpp)
struct zstripcomplist;   // stripping components of a document (listingfns.cpp)
struct zlegendtable;     // line-type legend of a document (core/lang/linetypelegend.h)
struct zgridcache;       // grid bar shapes of a layout (core/mfg/blanking.h)
struct zblkclasscounts;  // blanking class counts of a layout (core/mfg/blanking.h)

constexpr int kArgFileNameSize = 261;

struct zexprstate {
  // The layout whose cost-centre expression is being evaluated (set for the
  // time of that evaluation), and the layout whose estimate is selected with
  // its quantity and cost-centre quantity numbers (1-based; 0 = none).
  zdoc_tag* costcentredoc;
  zdoc_tag* estimateddoc;
  int16_t curquantity;
  int16_t costcentrequantity;
  // Overrides of the printed side and the die side (0 = the document's own).
  int16_t sideoverride;
  int16_t diesideoverride;
  // Pick-up and put-down of a transfer (world units, radians).
  float pickupx;
  float pickupy;
  float putdownx;
  float putdowny;
  float pickupangle;
  float pickupsizex;
  float pickupsizey;
  float sheetscale[2];
  float followangle;       // radians
  int16_t delimiter;
  uint8_t beep;
  // The variable of the command in progress, packed (0 = none).
  int32_t packedvarname;
  // Line number and position in the line of the command in progress, kept
  // while a command file is read.
  int16_t keptline;
  int16_t keptpos;
  char argfilename[kArgFileNameSize];  // the file name of start-up option R
  char lastcode[6];        // the message code the last command ended with (blank = none)
  // Lists kept for the document they were built for.
  zhatchlist* hatches;
  zstripcomplist* stripcomps;
  zlegendtable* legend;
  zgridcache* grids;
  zblkclasscounts* blkclasses;
};

// Frees the lists kept for a document (core shutdown, or when their
// document goes).
void dropexprlists();
// Drops what refers to a document that goes: the lists built for it and
// the estimate selections naming it.
void forgetexprdoc(zdoc_tag* doc);
