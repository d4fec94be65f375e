/*
 * The list is walked once with a count of open sections: the outermost start decides whether texts
 * are fitted, and nested sections inherit that decision until the count is back at 0.
 */
#include "core/style/codedgroups.h"

#include "core/model/item.h"
#include "core/style/strokeoutlines.h"

void fitcodedgroups(zdoc_tag* doc, zitem** list) {
  if (list == nullptr) return;
  int depth = 0;
  bool fitting = false;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION) {
      const zsectionitem* s = static_cast<const zsectionitem*>(i);
      if (depth == 0) {
        // The code is read only when include is 0; otherwise it counts as 0 and the group is left
        // as it is.
        const int code = s->include == 0 ? s->u.sub.strokecode : 0;
        fitting = s->typecode >= 1000 && s->typecode <= 1999 && code % 10 != 0;
      }
      ++depth;
    } else if (i->type == ITEM_SECEND) {
      // An end without its start closes nothing.
      if (depth > 0 && --depth == 0) fitting = false;
    } else if (fitting && i->type == ITEM_TEXT) {
      builtinfonttext(doc, static_cast<ztextitem*>(i));
    }
  }
}
