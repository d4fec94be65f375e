// Outline simplification belongs to the second geometry share, whose work
// has not landed on this branch: the passes answer "NOTIMP" and leave the
// list as it was. The owning work deletes these stubs and writes the bodies
// in its own file.
#include "core/geom/outlinefit.h"
#include "core/lang/message.h"

void initfitrec(zfitrec* rec) {
  rec->tune1 = -1.56f;
  rec->tune2 = 3.5f;
}

void fitpass(bool, float, zfitrec*, int16_t* merges) {
  *merges = 0;
  setmsg("NOTIMP");
}

void simplifylist(float, zfitrec*) { setmsg("NOTIMP"); }

void simplifysectionoutline(zdoc_tag*, float, zitemtree*, bool) { setmsg("NOTIMP"); }
