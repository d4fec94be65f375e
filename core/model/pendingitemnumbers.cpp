// Item numbering comes with the section and numbering work; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/itemnumbers.h"

int previtemnum(zitemtree*, int, int* out) {
  *out = 0;
  setmsg("NOTIMP");
  return 0;
}
