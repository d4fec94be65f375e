// Group lookups by level and group item copies come with the section group
// work; until then they answer "NOTIMP".
#include "core/lang/message.h"
#include "core/model/sectionpath.h"

zitemtree* groupatlevel(zitemtree* /*node*/, int /*level*/, int* classcode, int* flag) {
  *classcode = 0;
  *flag = 0;
  setmsg("NOTIMP");
  return nullptr;
}

void groupitems(const zenviron* /*env*/, int /*number*/, zitem** chain) {
  *chain = nullptr;
  setmsg("NOTIMP");
}
