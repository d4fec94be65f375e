#include "core/mfg/loops.h"

#include <cstring>

#include "core/lang/message.h"

// The loop, overlay and one-up code is not here yet: each service reports
// "NOTIMP" and leaves its outputs empty.

void applyoverlaylock(zdoc_tag*, int) { setmsg("NOTIMP"); }

void refreshmfglayers(zdoc_tag*) { setmsg("NOTIMP"); }

void filterclassflags(const zseldata*, uint8_t flags[25]) {
  std::memset(flags, 0, 25);
  setmsg("NOTIMP");
}

void cmdfilterclassflags(const zseldata*, uint8_t flags[25]) {
  std::memset(flags, 0, 25);
  setmsg("NOTIMP");
}

void congruenceitem(zdoc_tag*, const zenviron*, int) { setmsg("NOTIMP"); }
void congruencerange(zdoc_tag*, zitemtree*, int, int) { setmsg("NOTIMP"); }
void congruencenode(zdoc_tag*, zitemtree*) { setmsg("NOTIMP"); }

float calcchainarea(const zitem*) {
  setmsg("NOTIMP");
  return 0.0f;
}

int pointinlooptest(zcoord_tag, zitemtree*, float) {
  setmsg("NOTIMP");
  return 0;
}

int pointinlooptest(zcoord_tag, zitemtree*, float, float* winding, int* flag) {
  *winding = 0.0f;
  *flag = 0;
  setmsg("NOTIMP");
  return 0;
}

void closeloopgaps(zitem*) { setmsg("NOTIMP"); }

void splitchainatitem(const zitem*, zcoord_tag, float, const zitem*, zitem** before, zitem** after) {
  *before = nullptr;
  *after = nullptr;
  setmsg("NOTIMP");
}

void findinsidepointchain(const zitem*, zcoord_tag*) { setmsg("NOTIMP"); }

void icalcdivfac_impl(zcoord_tag, const zitem*, float, float*) { setmsg("NOTIMP"); }

zitem* followpath(zenviron*, const zseldata*, zcoord_tag, float, zcoord_tag, int, int, float) {
  setmsg("NOTIMP");
  return nullptr;
}

void removeretraces(zitem**) { setmsg("NOTIMP"); }
void removeretracesopt(zitem**) { setmsg("NOTIMP"); }
void loopstartatcorner(zitem**) { setmsg("NOTIMP"); }

void checkoverlap(zenviron*, zdoc_tag*, zitemtree**, zitemtree*, const zseldata*, float, int) {
  setmsg("NOTIMP");
}

void checkoverlapdefault(zenviron*, zdoc_tag*, zitemtree**, zitemtree*, const zseldata*, float) {
  setmsg("NOTIMP");
}

void intersecttrees(zitemtree*, zitemtree*, float) { setmsg("NOTIMP"); }

void buildloops(int, float, zitemtree*, zloop** loops, float* area, float* arealessholes, int* errors) {
  *loops = nullptr;
  *area = 0.0f;
  *arealessholes = 0.0f;
  *errors = 0;
  setmsg("NOTIMP");
}

// No loop group record can exist yet: nothing to return to a pool.
void ikillhseclist_impl(zhseclist** list) { *list = nullptr; }

zitem* selectionoutline(zenviron*, const zseldata*, float) {
  setmsg("NOTIMP");
  return nullptr;
}

void clipitemsbyloops(const zitem*, int, zitem**) { setmsg("NOTIMP"); }

zitem* makerectitems(zcoord_tag, zcoord_tag) {
  setmsg("NOTIMP");
  return nullptr;
}
