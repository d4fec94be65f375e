// Exported services of counter plates, steel counters, chamfers and crease
// ends.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/counterchecks.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zlaserprocesserrors;
struct zcounterparams;
struct zcntconflict;

struct zcreaseend;

// The counter plate layer; the view's redraw hints are let go first.
void imakecounter(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup, int creasesonly);
void imakechamfer(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup);
// A steel counter: the error record starts empty over the design's extent;
// when the maker leaves it empty the view is marked for a fresh paint and
// no longer for a refit.
// The one-up's channels (one-up 0: the design's) and the crease end gaps,
// the creases checked when the apply mode is set.
void iMakeSteelCounter(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int oneup, int applymode,
                       zlaserprocesserrors* errors);
// The steel counters of the designs laid out on the manufacturing document
// and the counter's frame in its "COUNTER" layer.
void iMakeSteelCounterMfg(zdoc_tag* doc, zview_tag* view, zcounterparams* counter, int applymode,
                          zlaserprocesserrors* errors);
// The "GEOM" section of the document's "COUNTER" layer, both found or made.
void* iAddMfgCounterLayer(zdoc_tag* doc);
// Writes the set into the document's "CNTP." record; a steel counter (type
// 1) or a layout of kind 3 drops the view's counter plot option. 1 when
// written.
int isavecounterparams(zdoc_tag* doc, zview_tag* view, zcounterparams* counter);
// Reads the set (1 when complete) with the pointages of the current
// document's creases.
int irescounterparams(zdoc_tag* doc, zcounterparams* counter);
// Whether the design has creases for a counter among the rules the current
// view shows (all without one): 1 with a rule of type 5, else 2 with one of
// type 6, else 0.
int icheckmakecounter(zdoc_tag* doc);
// The subtype conflicts of the named embedded design against the other
// designs of the document's chain, appended to the list (the caller frees
// it with freecntconflicts); the number of entries appended.
int iCounterSubtypeConflict(zdoc_tag* doc, const char* filename, zcntconflict** list);
// Every pair of the chain's designs compared; the number appended.
int iCounterSubtypeConflictMfg(zdoc_tag* doc, zcntconflict** list);
// The embedded designs used by "L1" one-ups that carry counter layers: a
// count n, ten layer counts, ten file names of 260 characters. At most ten
// are filled; the answer is the number filled.
int iGetEmbedCounterLayers(zdoc_tag* doc, zcounterlayerlist* list);
// The crease-end tool: the end picked near the point fills the record (1),
// a drag point gives the gap it stands for, and a gap gives the preview of
// the crease with that end moved (copies the caller frees).
int iSelectCreaseEnd(zdoc_tag* doc, zview_tag* view, const zcoord_tag* point, zcreaseend* record);
float iDragCreaseEnd1(zdoc_tag* doc, zview_tag* view, const zcoord_tag* point, zcreaseend* record);
zitem* iDdragCreaseEnd2(zdoc_tag* doc, int usedragkind, float gap, zcreaseend* record);
// The record's copies of the channel outline freed when the tool lets the
// record go (a fresh pick frees those of the last one itself).
void iReleaseCreaseEnd(zcreaseend* record);
