// Items cut into pieces: at a line's bridges, or by a box.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zlineitem;

// A new plain line item of the rule code (no bridges) along the line from
// distance a to distance b.
zitem* linepiece(const zlineitem* line, int rulecode, float a, float b);

// The pieces of a bridged line item between its bridges, as new line items
// of the rule code; the line stays the caller's.
void cutatbridges(const zitem* line, int rulecode, zitem** out);
// Cuts an arc item at the middle of its sweep: the item keeps the first
// half and the new copy returned holds the second (not linked; none when
// the copy cannot be made, the item then left whole).
zitem* halvearcitem(zitem* arc);
// Consumes the item and gives the parts of it that lie in the box.
void iclipitem_impl(zitem* item, const zsize_tag* box, zitem** out);
