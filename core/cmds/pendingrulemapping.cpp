// The special rule type tables come with their own work; until then an item
// that would need its special rule type mapped answers "NOTIMP" (other items
// need no mapping and pass unchanged).
#include "core/cmds/rulemapping.h"
#include "core/lang/message.h"
#include "core/model/item.h"

void mapspecialruletypes(const zenviron*, zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const int code = asline(item)->typecode;
  if (code >= 41 && code <= 79) setmsg("NOTIMP");
}
