#include "core/mfg/loops.h"

#include <cstring>

#include "core/lang/message.h"

// The loop, overlay and one-up code is not here yet: each service reports
// "NOTIMP" and leaves its outputs empty.

void filterclassflags(const zseldata*, uint8_t flags[25]) {
  std::memset(flags, 0, 25);
  setmsg("NOTIMP");
}

void cmdfilterclassflags(const zseldata*, uint8_t flags[25]) {
  std::memset(flags, 0, 25);
  setmsg("NOTIMP");
}




