// The Illustrator tuning check and the device output come with their own
// work; until then each
// answers "NOTIMP".
#include "core/cmds/exchange.h"

#include "core/lang/message.h"

int epsftuningmode(const char*) {
  setmsg("NOTIMP");
  return 0;
}
void deviceoutput(zdoc_tag*, zview_tag*, int, int, const char*) { setmsg("NOTIMP"); }
