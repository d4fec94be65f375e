// Rounded corners of rule items: a line item whose bridge kind byte is 4
// carries a rounded corner of the size its bridge record gives.
#pragma once

struct zgeomline;
struct zitem;

// A new list of line and arc items that draws the corner of a rule with a
// rounded corner of the given size; none when there is nothing to draw.
zitem* expandcorner(const zgeomline* line, float size, int mode);
