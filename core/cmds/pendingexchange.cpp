// The Illustrator tuning check, the device output and the QSVG writer
// come with their own work; until then each
// answers "NOTIMP".
#include "core/cmds/exchange.h"

#include "core/lang/message.h"

int epsftuningmode(const char*) {
  setmsg("NOTIMP");
  return 0;
}
int writeqsvgfile(const zenviron*, const char*, bool, const ztransform_tag*) {
  setmsg("NOTIMP");
  return 0;
}
void deviceoutput(zdoc_tag*, zview_tag*, int, int, const char*) { setmsg("NOTIMP"); }
