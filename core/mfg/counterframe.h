// The frame of a manufacturing document's steel counter: placed by the die
// or the strip in the "COUNTER" layer, with the placement of storage and
// name geometry inside it; and the steel counter one-ups of the designs
// laid out on the sheet.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zcounterparams;
struct zlaserprocesserrors;

// The move that puts a geometry of extent g inside the frame extent f at
// position code 0..8 (0 top left, 4 centre, 8 bottom right) with offset h.
zcoord_tag placebyposition(const zsize_tag& f, const zsize_tag& g, int position, float h);
// Moves the geometry by whole cells of 1.5, at most 75 either way, to the
// free place nearest to where it is: clear of the rules of the layout, the
// strip, the die (mode 0 only) and the counter layer. False, the geometry
// left where it was, when there is none.
bool placeinfreespace(zdoc_tag* doc, zitemtree* counterlayer, zitem* geometry, int mode);
// The frame written into "COUNTER:FRAME"; error 35 when it is to be placed
// by the die and the die holds no rules of types 12 or 170 (it is placed
// by the strip then). The frame's extent into *frame.
void makecounterframe(zdoc_tag* doc, const zcounterparams* p, zlaserprocesserrors* errors, zsize_tag* frame);
// Error 36 for every channel of a steel counter one-up of a design laid
// out in "L1" that the frame cuts into (the channel placed by its include).
void checkframechannels(zdoc_tag* doc, zitemtree* frame, zlaserprocesserrors* errors);
// The design's one-up that holds its steel counter (made when it has none).
int findcounteroneup(zdoc_tag* design);
// Steel counters of the designs on the sheet and the counter frame, in one
// undo step that is undone again when errors were filed. True when designs
// gave a counter and no error was filed: the view then takes it in.
bool imakesteelcountermfg_impl(zdoc_tag* doc, const zcounterparams* p, int applymode, zlaserprocesserrors* errors);
// The same without the undo step: the designs whose undo step it opened
// (for their counters) go into *opened, left open for the caller; without
// the list each such step is ended here.
void makesteelcountersmfg(zdoc_tag* doc, const zcounterparams* p, int applymode, zlaserprocesserrors* errors,
                          std::vector<zdoc_tag*>* opened = nullptr);
