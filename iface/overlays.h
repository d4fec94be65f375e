// Exported queries on the sections and overlays of a design, and the
// crease test of rule type codes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zview_tag;

// The extent of the section at the path from the working section; all zero
// when it is missing.
void isecextent(zdoc_tag* doc, zview_tag* view, const char* path, zsize_tag* box);
// The header code of the overlay's section "O<n>" of the working section;
// 0 when it is missing (no code is left).
int igetoverlayclass(zdoc_tag* doc, int overlay);
// True when the overlay's section is missing or empty.
bool ilayerempty(zdoc_tag* doc, zview_tag* view, int overlay);
// Sets the overlay's name variable "O<n>N$".
void irenameoverlay(zdoc_tag* doc, int overlay, const char* name);
// Prepares a design for new rule types: overlays cleared, the extents
// below the root emptied, the "TYPES." record made unless there is one
// (then 1 and the table untouched).
int icreatenewdesc(zdoc_tag* doc);
// Whether the code is a crease type; a special rule code (41..79) stands
// for the item's own rule type code.
uint8_t iisCreaseType(const zitem* item, int code);
