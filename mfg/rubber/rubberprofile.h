// Profile rubber: a band that follows a creasing rule with stepped,
// chamfered ends.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberParams;

// Half-widths g, f, h of one end of the band and the lengths m, l along the
// rule where its two chamfers end; side and end choose the parameter set of
// the classes above 20 (see the source).
void profilesteps(const zRubberParams* params, const zrubbercontext* layout, float length, int edgeclass, int side,
                  int end, float* m, float* l, float* g, float* f, float* h);
// The band round the rule, or none for a rule no longer than 1.01.
zitem* profilerubber(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, int edgeclass,
                     const zitem* neighbours, const zitemgroup* obstacles, const zitemgroup* edges, const zitem* rule);
void appendlineto(zcoord_tag point, zitem** list);
// From the list's last end to the point: a line, or for an arc rule an arc
// about the rule's centre, turning with the rule or back against it.
void appendparallelto(const zgeomline* rule, zcoord_tag point, zitem** list);
// The loops of the combination of the region with a copy of the piece, all
// their items, or only the largest loop's (none when nothing is left).
zitem* combinedloops(const zitem* region, const zitem* piece, int mode, bool largestonly);

struct zitemtree;
// Half the sum of the section's extent sides, or a child's smaller side when
// less.
float minsectionsize(zitemtree* section);
// Offsets by x on both sides of the chain (its first half when closed)
// joined at their ends into a closed strip.
zitem* twosidedstrip(float x, const zitem* chain);
// Items of rule type 14 moved sideways by x, their neighbours following.
void shiftmarkerlines(float x, zitem** chain);
// Small loops (a side below a, or (width + height) * b above the area, and
// an item other than 220) go to dropped or are freed, unless they stay
// whole (kind 199) or fill a die loop of their own.
void dropsmallpieces(zdoc_tag* doc, const zrubbercontext* layout, float a, float b, zitemgroup** loops,
                     zitemgroup** dropped);
// The piece combined (in the mode) with the waste regions that overlap it,
// each offset inward by a and its marker lines shifted by x; the largest
// loop is kept.
void clipwasteregions(const zrubbercontext* layout, float a, float x, int mode, zitem** piece);
// Thin slots cut along the edges of kind 0 or 5 that cross the piece.
void cutcrossingedges(const zitemgroup* groups, zitem** piece);
// The piece cut back behind the items that run off beside the rule.
void notchcrossingitems(const zitem* items, const zitem* rule, zitem** piece);
// The pieces cut back where obstacles overlap them, split into their loops,
// small ones dropped and empty groups freed.
void finishRubberGroups(zdoc_tag* doc, const zrubbercontext* layout, const zitemgroup* obstacles, int force,
                        zitemgroup** groups);
