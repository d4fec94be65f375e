// The entry points of sheet layouts and estimating that wait for their
// engine: each answers "NOTIMP" with its failure value and touches nothing.
// The placement of a nest's copies on the sheet, the sheet-size search and
// the compaction of columns against each other are what they wait for.
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetestimating.h"

int imakesheetlayout(zdoc_tag*, zview_tag*, zsheetcandidate*, zsheetoptions*) {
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

