// The hook of the end of a line (the HOOK verb and the hook items that the
// chop knives reuse).
#pragma once

#include <string>

struct zdoc_tag;
struct zitem;
struct zlineitem;

// The verb: "VARiable" names the record of the hook members; the first
// item reference the line; "GROUP" makes the line and its hook a group.
void hookcmd();
// The hook items for the end of the line, whose geometry the rounding and
// the cut-back of types 1, 2 and 4 change; none for a length of 0 or a type
// outside 1..4. Side is LTA (+1 or -1); with the orientation flag the turn
// sense is read the other way.
zitem* makehookitems(zitem* line, int side, float radius, int type, float length, float angle, bool orientation);
// A member of the record (its name ending in ".") as a length in world
// units; false with "UIVTYP" when it is no real, "UILSIZ" when too long.
bool getreclength(zdoc_tag* doc, const std::string& record, const char* member, float* out);
zlineitem* newstraightline(float x1, float y1, float x2, float y2);
