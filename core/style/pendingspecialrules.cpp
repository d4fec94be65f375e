// The special-rule expansion comes with the rule type work; until then it
// answers "NOTIMP" and gives nothing.
#include "core/lang/message.h"
#include "core/style/specialrules.h"

void expandspecialrule(zdoc_tag* /*doc*/, const zitem* /*item*/, int /*code*/, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
