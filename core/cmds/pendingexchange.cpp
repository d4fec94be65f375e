// The exchange writers, the device output and the CFF2 scan come with their
// own work; until then each answers "NOTIMP".
#include "core/cmds/exchange.h"

#include "core/lang/message.h"

int dxftuningmode(const char*, bool* valid) {
  if (valid != nullptr) *valid = false;
  setmsg("NOTIMP");
  return 0;
}
int epsftuningmode(const char*) {
  setmsg("NOTIMP");
  return 0;
}
void scancff2file(const char*, zdoc_tag*, const zvarpath*, bool) { setmsg("NOTIMP"); }
int writeexchangefile(const zenviron*, const char*, const char*, const char*, int, bool, const ztransform_tag*,
                      const char*, bool) {
  setmsg("NOTIMP");
  return 0;
}
int writeqsvgfile(const zenviron*, const char*, bool, const ztransform_tag*) {
  setmsg("NOTIMP");
  return 0;
}
void deviceoutput(zdoc_tag*, zview_tag*, int, int, const char*) { setmsg("NOTIMP"); }
int writeelcedefile(zdoc_tag*, const zenviron*, const char*) {
  setmsg("NOTIMP");
  return 0;
}
