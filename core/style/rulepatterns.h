// The repeat patterns of rule types: one period of a rule drawn as line and
// arc items in a local frame (the rule runs along +x from x = 0, y across).
// Each builder fills the record's pattern (and pattern length); a formula
// without a real value leaves the record of kind 0 with no pattern.
#pragma once

#include "core/geom/geomtypes.h"

struct zruletype;
struct zitem;

// A pattern line item from (x0, y0) to (x1, y1) with the type code.
zitem* patternline(float x0, float y0, float x1, float y1, int code);
// A pattern arc item from the start to the end about the centre with the
// signed sweep; radius and length from the values given.
zitem* patternarc(zcoord_tag start, zcoord_tag end, zcoord_tag centre, float sweep, int code);

void buildplainpattern(zruletype* r);
void buildsperfpattern(zruletype* r);
void buildeperfpattern(zruletype* r);
void buildsrulepattern(zruletype* r);
void buildscaloppattern(zruletype* r);
void buildwavepattern(zruletype* r);
void buildzigzagpattern(zruletype* r);
// One straight item from (0, y) to (100, y).
void buildflatpattern(zruletype* r, float y);
