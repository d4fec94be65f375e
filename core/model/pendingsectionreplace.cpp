// Attaching included designs comes
// with the design inclusion work; until then it answers
// "NOTIMP" and the caller keeps the item.
#include "core/lang/message.h"
#include "core/model/sectionreplace.h"

void attachinclude(zdoc_tag* /*doc*/, zitemtree* /*node*/, const char* /*filename*/, zitem* /*item*/) {
  setmsg("NOTIMP");
}
