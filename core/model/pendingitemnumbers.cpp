// The item numbering services come with the item numbering work; until
// then they answer "NOTIMP" with the "none" numbers.
#include "core/model/itemnumbers.h"

#include "core/lang/message.h"

int nextitemnum(zitemtree* /*section*/, int /*n*/, int* out) {
  *out = 30001;
  setmsg("NOTIMP");
  return *out;
}

int previtemnum(zitemtree* /*section*/, int /*n*/, int* out) {
  *out = 0;
  setmsg("NOTIMP");
  return *out;
}

int itemnumberstep(int /*low*/, int /*high*/, int /*count*/, int /*preferred*/, int* step) {
  *step = 0;
  setmsg("NOTIMP");
  return 0;
}
