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

void closeloopgaps(zitem*) { setmsg("NOTIMP"); }

void findinsidepointchain(const zitem*, zcoord_tag*) { setmsg("NOTIMP"); }

zitem* followpath(zenviron*, const zseldata*, zcoord_tag, float, zcoord_tag, int, int, float) {
  setmsg("NOTIMP");
  return nullptr;
}


void removeretracesopt(zitem**) { setmsg("NOTIMP"); }
void loopstartatcorner(zitem**) { setmsg("NOTIMP"); }

void checkoverlap(zenviron*, zdoc_tag*, zitemtree**, zitemtree*, const zseldata*, float, int) {
  setmsg("NOTIMP");
}

void checkoverlapdefault(zenviron*, zdoc_tag*, zitemtree**, zitemtree*, const zseldata*, float) {
  setmsg("NOTIMP");
}

void buildloops(int, float, zitemtree*, zitem** gapitems, float* area, float* arealessholes, int32_t* openparts) {
  *gapitems = nullptr;
  *area = 0.0f;
  *arealessholes = 0.0f;
  *openparts = 0;
  setmsg("NOTIMP");
}

zitem* selectionoutline(zenviron*, const zseldata*, float) {
  setmsg("NOTIMP");
  return nullptr;
}

void clipitemsbyloops(const zitem*, int, zitem**) { setmsg("NOTIMP"); }

void cliptoitemloops(const zitem*, int, int, zitem**) { setmsg("NOTIMP"); }

void formloops(int, float, zitemtree**, zitem** gapitems, float* gross, float* net, int32_t* openparts,
               zholesec** loops, int16_t* count, int16_t* strokeflag) {
  *gapitems = nullptr;
  *gross = *net = 0.0f;
  *openparts = 0;
  *loops = nullptr;
  *count = 0;
  *strokeflag = 0;
  setmsg("NOTIMP");
}

void putloopclasses(zitemtree*, int16_t, int, int, int, zholesec**, int16_t) { setmsg("NOTIMP"); }
void mergeloopgroups(zholesec*) { setmsg("NOTIMP"); }

void combineloops(zitem*, zitemtree*, zitem*, zitemtree*, int16_t, zholesec** result) {
  *result = nullptr;
  setmsg("NOTIMP");
}

void mergeitemtrees(float, zitemtree*, zitemtree*) { setmsg("NOTIMP"); }
void cliptoloops(zholesec*, zitem**) { setmsg("NOTIMP"); }
void offsetlocalloops(float, float, int, zitemtree*) { setmsg("NOTIMP"); }

zholesec* looparoundpointcore(zdoc_tag*, zcoord_tag, const zseldata*) {
  setmsg("NOTIMP");
  return nullptr;
}

void joinitemchains(float, zitem**) { setmsg("NOTIMP"); }

