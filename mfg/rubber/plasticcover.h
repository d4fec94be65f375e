// The plastic cover over the die board: a run of the automatic rubbering
// with one built-in selection, framed out to the cover area, kept off the
// one-ups when asked and cut away round slotted rubber.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberCoverParams;

// The cover pieces of the whole layout, or of the area outline when given;
// none when the run gives none.
zitemgroup* makeCoverPieces(zdoc_tag* doc, const zRubberCoverParams* cover, zrubbercontext* layout,
                            const zitem* area);
// A frame piece out to the cover area when the pieces fall short of it on
// some side: the area's rectangle with the die's cutting loops, grown by
// half their rule and the cover offset, as its holes.
void completeCoverFrame(zdoc_tag* doc, const zRubberCoverParams* cover, const zrubbercontext* layout,
                        zitemgroup** pieces);
// Copies of the die layers' cutting rules, each flag byte the index of its
// rule thickness in the table (kMaxRubberThicknesses entries).
zitem* getDieLayerRules(zdoc_tag* doc, float* table, int* count);
// Groups of the outlines of the rubber elements of slotted selections
// grown by the offset; none when no selection is slotted.
zitemgroup* getSlottedRubber(zdoc_tag* doc, float offset);
void cutCoverAtSlots(const zitemgroup* slotted, zitemgroup** pieces);
void dropInnerCover(const zrubbercontext* layout, zitemgroup** pieces);
bool insideOneupOutline(const zrubbercontext* layout, const zitem* items);
