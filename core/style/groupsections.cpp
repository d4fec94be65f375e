// Class group sections in their output form: a group's kind is kept where a
// graphics section keeps its stroke, so a group of a positive kind is
// converted as a stroked group is.
#include "core/style/groupsections.h"

#include "core/model/item.h"
#include "core/style/strokeoutlines.h"

void expandgroupsections(zitem** list) {
  if (list == nullptr) return;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type != ITEM_SECTION) continue;
    const zsectionitem* s = assection(i);
    if (s->typecode >= 1000 && s->typecode <= 1999 && s->include == 0 && s->u.sub.strokecode % 10 > 0) {
      strokegroup(i);
      return;
    }
  }
}
