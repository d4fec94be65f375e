// Outline simplification belongs to the second geometry share, whose work
// has not landed yet: the passes answer "NOTIMP" and leave the list as it
// was. The owning work deletes these stubs and writes the bodies in its own
// file.
#include "core/geom/outlinefit.h"
#include "core/lang/message.h"

void initfitrec(zfitrec* rec) {
  rec->trimlimit = -1.56f;
  rec->extendlimit = 3.5f;
}

void fitpass(int, float, zfitrec*, int16_t* merges) {
  *merges = 0;
  setmsg("NOTIMP");
}

void simplifylist(float, zfitrec*) { setmsg("NOTIMP"); }
