// Exported questions about the sections of the last output (":TEMPOUTPUT"):
// its report pages and its rubber-ejection sheets ("S<sheet>RT<type>").
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;

struct zrubbersheetinfo {
  int32_t rubbertype;
  char name[61];        // the rubber type's name, " x<n>" for n sheets; "$" without one
  char code[21];        // its code, "x<n>" for n sheets; else the name field; "$" without either
  zsize_tag extent;
  int32_t sheets;       // "RUBS.S<sheet>.NSHEET"
  char section[11];     // the section's name without trailing blanks
};

// The number of such sections that are not placements; 0 without
// ":TEMPOUTPUT".
int igetnumoutputrubbersheets(zdoc_tag* doc);
// One record per such section, in item-number order (the caller's array
// holds igetnumoutputrubbersheets of them); how many were filled.
int igetoutputrubbersheetinfo(zdoc_tag* doc, int unused, zrubbersheetinfo* info);

// The pages ":TEMPOUTPUT:PAGE1", "PAGE2" ... up to the first missing one.
int countoutputpages(zdoc_tag* doc);
int igetnumoutputpages(zdoc_tag* doc);
