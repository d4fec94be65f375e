// The board settings of a design (the board settings block and the board
// variables) as the design commands keep them.
#pragma once

struct zdoc_tag;
struct zview_tag;

// Copies the board settings block and the board variables of the source
// into the destination, converting lengths by 25.4 when the units differ.
void copyboardsettings(zdoc_tag* dest, zview_tag* destview, zdoc_tag* source, zview_tag* sourceview);
