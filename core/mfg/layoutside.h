// Turning a layout over (SIDE NEGate on a sheet layout).
#pragma once

struct zdoc_tag;
struct zitemtree;

// The layout variables mirrored with the sheet: LAY.SHT1. margins and the
// STRIP., DIE., FS., MS., MSTRP. and FSTR. pairs swap, horizontal offsets
// change sign, each design's LAY.FIL%d.FLIP toggles and its nest record
// goes. With recordundo the families are saved into the open undo step
// first. Families the layout lacks are left out; no code is left.
void reverselayoutvars(zdoc_tag* doc, bool recordundo);
// Replaces a section's items by copies in reverse order, each reversed.
void reversesection(zdoc_tag* doc, zitemtree* section);
// After a mirror: every rubber element (class 1000, name starting "R") of
// ":RUBBER" and ":RCOVER" runs the other way round again.
void reverserubberlayers(zdoc_tag* doc);
