// The die's rules as rubber edges: copies of the rule items whose rule type
// field holds their rubber edge class and whose flag byte holds the index of
// their rule thickness in a table of distinct thicknesses.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zRubberParams;
struct zrubbercontext;

// Entries of the thickness table; the index lives in an item's flag byte.
constexpr int kMaxRubberThicknesses = 255;

// Without a table the items keep their generic rule types and no class is
// given. Extra rubber groups of special rules go to extras when given.
zitem* getdieedges(zdoc_tag* doc, const zRubberParams* params, float* table, int* count, zitemgroup** extras);
void joinbridgedruns(zitem** edges);
// 2 along a stripping rule of type 93, 3 along another, else 0.
int striprulecode(const zitem* striprules, const zitem* edge);
// The index of the value in the table, entered when new; a table that is
// full answers the index of the nearest entry.
int adddistinctvalue(float value, float* values, int* count);
int addrulethickness(zdoc_tag* doc, const zitem* item, float* values, int* count);
void setitemsflag(zitem* list, int value);
bool pointinextent(zcoord_tag point, const zsize_tag* extent);
void dropEmptyGroups(zitemgroup** list);
bool iscircleitem(const zitem* chain);
// An item of class 22 is left alone; otherwise a crossing with the list (or
// the unflagged groups) within reach a beyond an end draws that end to it,
// by at most b.
void extendrulestomeet(const zitem* list, const zitemgroup* groups, zitem* item, float a, float b);
// The fold rules of the edges whose midpoint lies in the region or on it,
// extended to meet its items, the rest of them dropped.
void mergefoldrules(zdoc_tag* doc, const zitem* region, zitem** edges);
// The first item's end and the second's start moved to the crossing of
// their geometry nearer the first's end, with the directions of both
// there; 0 (nothing moved) without one, or when it lies farther than 1.5
// times the gap from that end.
int extendtomeet(zitem* a, zitem* b, zcoord_tag* point, zcoord_tag* directions);
// Each joint of the closed list that misses is met by extension, else by a
// straight line.
void closeoutlinegaps(zitem** list);
// Copies of the line and curve items of the rule path layer, or of the
// die and strip layers without one, with their own rule types.
zitem* collectdierules(zdoc_tag* doc);
// A run of special rules of one rule type as rubber edges: curved special
// rules classed by their smooth runs, patterned ones expanded into their
// plain geometry (a narrow double rule stays one plain edge as wide as the
// rule), and, when extras is given, the rule's own rubber added there as
// groups of rule type 220. The chain's items keep their rule types; they
// are only read. Placement: the transform the chain's section is placed
// with (none for the identity); patterns are laid out in the section's own
// units and sense and placed back, so a scaled or mirrored one-up gets the
// pattern its design has.
zitem* buildspecialchains(zdoc_tag* doc, const zRubberParams* params, float* table, int* count,
                          const zitem* chain, zitemgroup** extras, const ztransform_tag* placement = nullptr);
// Each connected run of the items bound in a closed band of the width
// (half to either side), rule type 220, added with its extent to groups.
void pairoffsetstrips(zdoc_tag* doc, const zitem* items, float width, zitemgroup** groups);
// The die layout record of the document, read without plastic cover
// settings; release it with freerubbercontext.
void newrubberlayout(zdoc_tag* doc, zrubbercontext* layout);
