// Exported services of counter plates, steel counters, chamfers and crease
// ends.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zlaserprocesserrors;

// The head of the error record that the counter makers fill: the document,
// the extent the errors lie in and their count; the entries follow.
struct zlaserprocesshead {
  zdoc_tag* doc;
  zsize_tag extent;
  int32_t count;
};

// The counter plate layer; the view's redraw hints are let go first.
void imakecounter(zdoc_tag* doc, zview_tag* view, void* counter, int a, int b);
void imakechamfer(zdoc_tag* doc, zview_tag* view, void* counter, int a);
// A steel counter: the error record starts empty over the design's extent;
// when the maker leaves it empty the view is marked for a fresh paint and
// no longer for a refit.
void iMakeSteelCounter(zdoc_tag* doc, zview_tag* view, void* counter, int a, int b, zlaserprocesserrors* errors);
void iMakeSteelCounterMfg(zdoc_tag* doc, zview_tag* view, void* counter, int a, zlaserprocesserrors* errors);
void* iAddMfgCounterLayer(zdoc_tag* doc);
int isavecounterparams(zdoc_tag* doc, zview_tag* view, void* counter);
int irescounterparams(zdoc_tag* doc, void* counter);
// Whether the design has creases for a counter among the rules the current
// view shows (all without one): 1 with a rule of type 5, else 2 with one of
// type 6, else 0.
int icheckmakecounter(zdoc_tag* doc);
zdoc_tag* iCounterSubtypeConflict(zdoc_tag* doc, const char* text, void** record);
zdoc_tag* iCounterSubtypeConflictMfg(zdoc_tag* doc, void** record);
int iGetEmbedCounterLayers(zdoc_tag* doc, int* layers);
int iSelectCreaseEnd(zdoc_tag* doc, int a, int b, int c);
float iDragCreaseEnd1(zdoc_tag* doc, void* r1, const zcoord_tag* point, void* r2);
zitem* iDdragCreaseEnd2(zdoc_tag* doc, int a, float b, void* record);
