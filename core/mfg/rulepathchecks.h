// Bridges of rule paths wholesale: one bridge for every waste hole bounded
// by rule paths that has none yet, and the check of the bridge data of the
// die and rule path layers for impossible counts.
#pragma once

#include <cstdint>

#include "core/mfg/rulelength.h"

struct zdoc_tag;
struct zitem;
struct zsearch;

// One bridge on the longest straight stretch of each hole whose bounding
// paths carry none, from the paths whose rule type is in codes with a
// record in mode 0; copies of that path get it too. The bridges placed.
int bridgerulepathholes(zdoc_tag* doc, const int16_t* codes, const zpathbritune* records, int count);
// The worst rating of the items of "DIE" and "RULEPATH": 3 more than 100
// bridges, 2 more than 20 nicks, 1 a negative bridge count times width.
// kind 3 for an item under "DIESAW", 1 "DIE", 2 "RULEPATH"; with fix the
// offending items lose their bridges, else copies of them without bridges
// go to *items.
int checkrulepathbridges(zdoc_tag* doc, bool fix, int16_t* kind, zitem** items);
// Whether the section that holds the item the search found last is the
// document's ":RULEPATH:RULE" (the item is then a rule path); the same for
// a holding section given directly.
bool isrulepathsection(const zsearch* state);
bool isrulepathholder(zdoc_tag* doc, const zitemtree* section);
