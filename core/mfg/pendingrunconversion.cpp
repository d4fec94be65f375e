// The run conversion and the chain table come with the loop and chain work:
// until then asking for either answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/runconversion.h"

zchaintable* getchaintable(const zenviron*) {
  setmsg("NOTIMP");
  return nullptr;
}

void freechaintable(zchaintable** table) {
  if (table != nullptr) *table = nullptr;
}

void convertrunoldtype(const zitem*, int, int, int, float, zchaintable*, zitem**) { setmsg("NOTIMP"); }
