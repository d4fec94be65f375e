// Special rule expansion comes with the rule type work; until then it
// answers "NOTIMP" and leaves the list as it was.
#include "core/lang/message.h"
#include "core/style/specialrules.h"

zitem* expandspecialrule(zdoc_tag*, zsearch*, int, bool, zitem** list, bool* changed, bool,
                         zitem**, zitem** last) {
  *changed = false;
  *last = *list;
  setmsg("NOTIMP");
  return *list;
}
