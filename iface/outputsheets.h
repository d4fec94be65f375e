// Exported reading of the rubber sheets a report left in ":TEMPOUTPUT".
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;

// One rubber sheet section "S<s>RT<t>" of the report output.
struct zrubbersheetinfo {
  int32_t type;        // rubber type t
  char name[61];       // "RUBT.R<t>.NAME$" (+ " x<n>" for two sheets or more), "$" when none
  char code[21];       // "RUBT.R<t>.CODE$" (+ "x<n>"), else the name field, "$" when neither
  zsize_tag extent;
  int32_t sheets;      // "RUBS.S<s>.NSHEET", whole
  char section[11];    // the section's name without trailing blanks
};

// The sections of ":TEMPOUTPUT" named "S<s>RT<t>" that place no design;
// 0 without ":TEMPOUTPUT".
int igetnumoutputrubbersheets(zdoc_tag* doc);
// One record per such section, in item-number order, into the caller's
// array (room for igetnumoutputrubbersheets records); the count filled.
// The second argument is not read.
int igetoutputrubbersheetinfo(zdoc_tag* doc, void* unused, zrubbersheetinfo* records);
