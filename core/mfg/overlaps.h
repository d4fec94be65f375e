// Rules lying on top of one another: two item sets (section trees, possibly
// the same tree) compared pair by pair for items along each other within a
// gap tolerance and, on request, for items that cross; found, recorded,
// reported, or repaired by removing covered items, trimming partly covered
// ones and splitting items whose middle is covered. Includes are compared
// inside their placements.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zplotstyle;
#include "core/model/varname.h"

constexpr int kOverlapMaxDepth = 16;

// One overlap test. The first set covers, the second set yields.
struct zoverlaptest {
  zenviron first;
  zenviron second;
  zenviron undoenv;            // where repairs are recorded for undo
  zdoc_tag* doc;
  // Options.
  uint8_t report;              // print the result line
  uint8_t setvariable;         // store the result code in `variable`
  const zvarname* variable;
  uint8_t keep;                // leave items of the marker rule type in place
  uint8_t markedonly;          // the yielding set held no rule of the marker type before the
                               // test: the rules it marks are taken out without a sweep of the set
  uint8_t crossings;           // crossings are looked for too
  uint8_t extend;              // crossings may lie up to t beyond the first item's ends
  uint8_t segments;            // 0 none, 1 highlighted selection, 2 the list below
  uint8_t highlight;           // draw both items of a pair found in `style` on the current view
  zplotstyle* style;           // none: the view's own style
  uint8_t sameset;
  uint8_t firstyields;         // the first set's items are repaired
  uint8_t skipincludes;        // include codes 11, 99 and 991 are not entered
  // Asked for by the knife overlap command (OKNIFE OVERview, OLD). An
  // overview run is limited to the layers of the document's current print
  // item (overlaptest's print-item ranges); an old-style run compares and
  // reports exactly as an ordinary one.
  uint8_t overview;
  uint8_t oldstyle;
  int16_t rangecount;          // item-number ranges of the second include level
  const int16_t* rangelow;
  const int16_t* rangehigh;
  zseldata filter;             // both items of a pair pass it
  // Include state.
  int16_t depth;
  ztransform_tag relative[kOverlapMaxDepth];  // first-set coordinates -> second-set coordinates
  zdoc_tag* entered1[kOverlapMaxDepth];
  zdoc_tag* entered2[kOverlapMaxDepth];
  int16_t entered1count;
  int16_t entered2count;
  // Results.
  uint8_t twoincludes;
  zitem* segmentlist;
  int32_t segmentcount;
};

// Settings of the test in hand (one test at a time).
struct zoverlapsettings {
  float tolerance;
  float margin;                // tolerance + 0.005
  uint8_t repair;
  uint8_t crossflag;
  int16_t marker;              // rule type of covered items (32767 unless given)
  uint8_t overlapped;
  uint8_t crossed;
};
extern zoverlapsettings goverlap;

// Runs the test of the record (nothing when the message code is set):
// repairs, removes marked items, sets the variable and reports. Returns the
// result code: 2 x crossed + overlapped + 4 x two includes in one place.
// With printranges, and the first set in no include, the item-number ranges
// are the layers the document's current print item shows.
uint8_t overlaptest(bool printranges, zoverlaptest* rec);
// Items of p covered by items of q (the same tree or another) repaired:
// removed, trimmed or split. The environment, when given with a document,
// records the repairs for undo.
// With markedonly the caller vouches that p holds no rule of the marker type
// (holdsoverlapmarker): only the items this test marks are taken out.
void checkoverlap(const zenviron* env, zdoc_tag* doc, zitemtree* p, zitemtree* q, const zseldata* filter,
                  float tolerance, bool skipincludes, bool markedonly = false);
// checkoverlap in the current document for all kinds, without undo records.
void checkoverlapdefault(zitemtree* p, zitemtree* q, float tolerance);
// Items of p covered by q recoloured to the marker (and trimmed or split);
// with the marker 32767 only the result flags are set.
void checkoverlaprule(zitemtree* p, zitemtree* q, const zseldata* filter, float tolerance, bool skipincludes,
                      bool crossings, int16_t marker);
// A list of two or more items compared with itself and repaired.
void checkitemlistoverlap(float tolerance, zitem** list);
