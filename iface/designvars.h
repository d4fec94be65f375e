// Exported design-wide settings the design tools and property pages read
// and set: grain direction ("GRAIN"), design side ("SIDE") and die side
// ("DSIDE"), and the temporary geometry name.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zgeomline;


int iGetDesGrain(zdoc_tag* doc);
void iSetDesGrain(zdoc_tag* doc, int grain);
int iIsGrainVarDef(zdoc_tag* doc);
const char* iGetGrainVarName();
int iGetDesSide(zdoc_tag* doc);
int iIsSideVarDef(zdoc_tag* doc);
const char* iGetSideVarName();
int iGetDieSide(zdoc_tag* doc);
int iSetDieSide(zdoc_tag* doc, int side);
int iIsDSideVarDef(zdoc_tag* doc);
const char* iGetDSideVarName();
// A temporary file name in a private folder of this process; name holds
// 260 bytes.
int igettempname(char* name);

// The side of a rectangle parallel to the line through the point (x, y):
// the start moved across to the point, the end at the line's length from it
// along the line. The result carries no meaning.
int igetrectcoords(const zgeomline* line, float x, float y, zcoord_tag* start, zcoord_tag* end);
