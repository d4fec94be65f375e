// The rubber layout record: what the rubber placement reads of a
// manufacturing document's layout once per run (the one-up layer, the
// rules, the sheet, the working area, the cover state, one-up outlines and
// holes, waste regions) and the parts callers or the rubber code fill in
// themselves (further lists, enclosed regions, front line, congruent one-up
// groups and the top band).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zitemgroup;
struct zpathlist;

// A cover state given by the caller instead of the computed one.
struct zrubbercoverrequest {
  int32_t state;
  uint32_t alone;
  float left;
  float right;
  float top;
  float bottom;
  uint32_t onlayer;  // base the cover on the one-up layer's extent, not the sheet's
};

struct zrubbercontext {
  int32_t oneuppresent;
  zsize_tag layoutextent;    // the one-up layer "L1"
  zsize_tag ruleextent;      // rule items of classes 2, 3 and 5
  zsize_tag sheetextent;
  zsize_tag workextent;
  int32_t unusedword;
  zsize_tag unusedextent;
  int32_t covermode;         // 0 no plastic cover, 1 none over a one-up, 2 at most 90 %, 3 more
  uint32_t coverflag;        // the cover lies beside the one-ups only
  zsize_tag coverextent;
  zpathlist* oneups;         // outer outlines, counter-clockwise
  zpathlist* oneupholes;
  zpathlist* wasteregions;
  zpathlist* furtherpaths;   // the caller's own; released with the record
  zitem* striprules;         // pruned stripping-rule proposals
  zitem* extraedges;         // the caller's own; released with the record
  zitemgroup* repeats;       // the caller's repeated elements; released with the record
  // Filled by the rubber code itself.
  zsize_tag toolextent;      // the one-up layer widened by the rules
  zholesec* enclosed;
  zitem* frontline;
  zitemgroup* congruentgroups;
  zsize_tag bandextent;
  float bandloweredge;
};

// Fills every field; the prune flag asks for the stripping-rule proposals
// (see prunestriprules).
void initrubbercontext(zdoc_tag* doc, const zrubbercoverrequest* cover, int prune, zrubbercontext* context);
// The cover area the request asks for: the one-up layer's or the sheet's
// extent grown by the margins; out is left when that extent is empty.
void rubbercoverextent(const zrubbercontext* context, const zrubbercoverrequest* request, zsize_tag* out);
// Frees every list the record holds and clears them.
void freerubbercontext(zrubbercontext* context);
// Extent of the rule items of classes 2, 3 and 5: of "RULEPATH" when it has
// items, else of "L1", "DIE" and "STRIP". Empty when there are none.
void rubberruleextent(zdoc_tag* doc, zsize_tag* extent);
// Copies of the stripping-die rules (rule types 93 and 94, lines and arcs)
// of the sections "STRIP" and then "DIE", in the order found.
zitem* collectstripdierules(zdoc_tag* doc);
// The chop tool's stripping-rule proposals for the record's waste regions,
// with those running off the sheet cut back to 16 from their start (and
// marked), near duplicates dropped and proposals within an inch of another
// proposal or of a stripping-die rule cleared with their congruent copies;
// into the record's stripping rules.
void prunestriprules(zdoc_tag* doc, zrubbercontext* context);
