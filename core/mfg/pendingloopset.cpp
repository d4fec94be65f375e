// Loops come with the loop work; until then no list can exist, and one that
// does is not this code's to free.
#include "core/lang/message.h"
#include "core/mfg/loopset.h"

void freeloopset(zloop** list) {
  if (*list != nullptr) setmsg("NOTIMP");
  *list = nullptr;
}
