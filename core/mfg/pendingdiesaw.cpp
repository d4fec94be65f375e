// The die-saw processing of the rule paths (saw chains started at their
// start holes, saw cuts tested against the holes) is not built yet: its
// services answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/tempoutput.h"

void sawpathswithholes(const zoutputtooling*, const zsawtype*, int, const zdiesawparams*, int, zpathnode**,
                       zlaserprocesserrors*) {
  setmsg("NOTIMP");
}

zpathnode* diesawpaths(int, const zsawtype*, int, const zdiesawparams*, const zitem*, zpathnode* paths, zpathnode*,
                       zlaserprocesserrors*) {
  setmsg("NOTIMP");
  return paths;
}
