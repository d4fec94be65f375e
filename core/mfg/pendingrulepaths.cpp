// The saw-cut test of the rule paths is not built yet: what it tests of the
// saw cuts of each split is the rule-path work's to say. It answers
// "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/tempoutput.h"

void testsawcuts(zitemtree*, zlaserprocesserrors*) { setmsg("NOTIMP"); }
