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
