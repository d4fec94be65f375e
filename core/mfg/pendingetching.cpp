// The etched outline comes with the manufacturing output; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/etching.h"

zitem* etchoutline(const zitem* /*list*/, float /*distance*/) {
  setmsg("NOTIMP");
  return nullptr;
}
