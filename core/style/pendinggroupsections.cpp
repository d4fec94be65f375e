// The expansion of class group sections comes with the rule type and style
// work: until then it answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/groupsections.h"

void expandgroupsections(zitem**) { setmsg("NOTIMP"); }
