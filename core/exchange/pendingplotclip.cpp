// The plot clipping is not built yet: the group list is consumed as the
// callers expect, and the request answers "NOTIMP".
#include "core/exchange/plotclip.h"

#include "core/lang/message.h"
#include "core/model/itemlist.h"

void clipplotgroups(void*, int* count, zitem** groups) {
  if (count != nullptr) *count = 0;
  if (groups != nullptr && *groups != nullptr) idelitemlist_impl(groups);
  setmsg("NOTIMP");
}
