// The entry points of sheet layouts and estimating that wait for their
// engine: each answers "NOTIMP" with its failure value and touches nothing.
// The nests of a design with itself (the outline sweep) and the compaction
// of columns against each other are what they wait for.
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetestimating.h"

int iNumberOneupsFitX(zdoc_tag*, int, int, float, float, float, float, int) {
  setmsg("NOTIMP");
  return 0;
}

int iNumberOneupsFitY(zdoc_tag*, int, int, float, float, float, float, int) {
  setmsg("NOTIMP");
  return 0;
}

int iNestDesign(zdoc_tag*, int, int, int, float, float, float, float, int, int, int) {
  setmsg("NOTIMP");
  return 0;
}

int icalcsheetlayouts(zdoc_tag*, zsheetcandidate*, int, float*, int, void*) {
  setmsg("NOTIMP");
  return 0;
}

int imakesheetlayout(zdoc_tag*, zview_tag*, zsheetcandidate*, zsheetoptions*) {
  setmsg("NOTIMP");
  return 0;
}

int icalcnest(zdoc_tag*, const zselitemref*, int, zsize_tag*, float, float, float, float, znestrecord*) {
  setmsg("NOTIMP");
  return 0;
}

int iILspecifynest(zdoc_tag*, zselection*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}

int iILmovenest(zdoc_tag*, zselection*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}

