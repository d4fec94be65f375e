// Between the item walk and the automatic dimensioning: an item is fed to
// the accumulator, and the dimensions of each completed set are appended to
// the work record's results; the release frees the accumulator's working
// lists when the walk is over, keeping the results.
#pragma once

#include "core/geom/autodim.h"

struct zdoc_tag;
struct zitem;

struct zautodimwork {
  zautodim accumulator;
  zitem* results = nullptr;   // dimension items, the caller's
  zitem* resultpos = nullptr; // a known item of results from which the end is sought
};

void autodimfeeditem(zdoc_tag* doc, zautodimwork* work, const zitem* item);
void autodimfree(zautodimwork* work);
