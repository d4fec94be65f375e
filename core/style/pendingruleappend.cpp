// Merging rule type tables comes with the rule type work; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/ruleappend.h"

void appendruletypes(zdoc_tag* /*doc*/, zdoc_tag* /*source*/) { setmsg("NOTIMP"); }
