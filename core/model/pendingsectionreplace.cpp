// Replacing items in their sections and attaching included designs come
// with the section restructuring services; until then they answer
// "NOTIMP" and the caller keeps the item.
#include "core/lang/message.h"
#include "core/model/sectionreplace.h"

void replaceitem(zitem* /*item*/, const zenviron* /*env*/) { setmsg("NOTIMP"); }

void attachinclude(zdoc_tag* /*doc*/, zitemtree* /*node*/, const char* /*filename*/, zitem* /*item*/) {
  setmsg("NOTIMP");
}
