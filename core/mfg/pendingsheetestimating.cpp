// The entry points of sheet layouts and estimating that wait for their
// engine: each answers "NOTIMP" with its failure value and touches nothing.
// The re-packing of the one-up columns of a sheet (their compaction against
// each other) is what they wait for.
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetestimating.h"

int iILspecifynest(zdoc_tag*, zselection*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}

int iILmovenest(zdoc_tag*, zselection*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}


int readlayoutref(zdoc_tag*, zitemtree*, int* kind, zcoord_tag*) {
  if (kind != nullptr) *kind = 0;
  setmsg("NOTIMP");
  return 0;
}
