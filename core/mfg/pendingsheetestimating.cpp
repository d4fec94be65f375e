// The reader of layout section references waits for its owner: it answers
// "NOTIMP" with its failure value and touches nothing.
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/sheetestimating.h"

int readlayoutref(zdoc_tag*, zitemtree*, int* kind, zcoord_tag*) {
  if (kind != nullptr) *kind = 0;
  setmsg("NOTIMP");
  return 0;
}
