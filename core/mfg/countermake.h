// Making the creasing counter plate of a design: its rules sorted into
// cuts, creases and milled items, the counter outline around them and the
// sections "U1" of the plate under the target section.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zcounterparams;
struct zholesec;

// The plate of the current document for one-up n (n > 0: ":O<n>", else
// ":S:U"); with creasesonly only "WGCREASES" and "XGCREASES" are made again.
// One undo step.
void imakecounter_impl(zcounterparams* p, int oneup, bool creasesonly);
// The milled outline of a reverse crease (rule type 8 or 256) or reverse
// half-cut by the reverse settings of the counter settings; none when the
// item is too short or its sides cannot be offset.
zitem* makereversechannel(const zitem* item);
// Copies of the items whose grain test (across: 1) equals the flag, typed
// 101 across the grain and 100 with it.
zitem* splitbygrain(zdoc_tag* doc, bool across, float limit, const zitem* list);
// The named section below the reference recorded for undo and deleted; a
// missing one clears the message code.
void deletecountersection(zitemtree* parent, const char* name);
// A design's pick-up hole: its line, arc and Bezier items of rule types
// 100..111; none when the file cannot be restored.
zitem* loadpickuphole(const char* filename);
// One section "CPH<k>" per hole mark (a copy of the geometry moved to the
// mark's centre) under the parent; nothing with more than 32,767 marks.
void placepickupholes(const zitem* marks, const zitem* geometry, zitemtree* parent);
// Writes the list as the named section (the list is consumed); none for an
// empty list.
zitemtree* putcountersection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, zitem* list,
                             int16_t classcode = 0);

// The loop records as item chains (the records go back to their pool).
std::vector<zitem*> chainsofloops(zholesec* loops);
