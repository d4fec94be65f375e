/*
 * Every query here answers that a fold or face takes part in no closure, and every command leaves
 * the design and document untouched; closurerole also zeroes the record type for a caller that
 * passes one.
 */
#include "core/fold/closures.h"

void prepareclosures(zfolddesign*) {}

int closurerole(const zfolddesign*, const zfold*, int16_t* recordtype) {
  if (recordtype != nullptr) *recordtype = 0;
  return -1;
}

int closurekind(const zfolddesign*, int, const zfold*) { return 0; }

void resetclosures(zfolddesign*) {}

bool closuresharedfolds(zdoc_tag*, const zfolddesign*, const zfold*, const zfold*) { return false; }

int closurestate(zdoc_tag*, zfolddesign*, const zfold*) { return 0; }

bool setclosureangles(zdoc_tag*, float) { return false; }

float closurespacing(const zfolddesign*, const zfoldface*) { return 0.0f; }

void adjustclosureselection(zdoc_tag*) {}
