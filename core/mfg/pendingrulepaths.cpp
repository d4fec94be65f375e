// Services of the rule paths that are not built yet: the die-saw processing
// (saw chains started at their start holes, saw cuts tested against the
// holes) and the crease-end marks. They answer "NOTIMP".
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

void testsawstartholes(zitemtree*, float, const zsawtype*, int, zlaserprocesserrors*) { setmsg("NOTIMP"); }

void testsawcuts(zitemtree*, zlaserprocesserrors*) { setmsg("NOTIMP"); }
