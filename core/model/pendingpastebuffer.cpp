// The paste buffer comes with its own work; until then finding an entry
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/pastebuffer.h"

zitemtree* getpastesection(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return nullptr;
}
