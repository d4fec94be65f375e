// Reading hatch sections comes with the hatching work; until then it answers
// "NOTIMP".
#include "core/lang/message.h"
#include "core/style/hatchsection.h"

int readhatchsection(zdoc_tag*, zitemtree*, zhatchrec* hatch) {
  *hatch = zhatchrec{};
  setmsg("NOTIMP");
  return 0;
}
