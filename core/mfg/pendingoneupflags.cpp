// The one-up flags come with the layout work: until then asking for one
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/oneupflags.h"

bool oneupflagged(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return false;
}
