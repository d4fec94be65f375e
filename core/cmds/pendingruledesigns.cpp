// Rule designs are not built yet: opening one answers "NOTIMP", so callers
// take their no-design path.
#include "core/cmds/ruledesigns.h"

#include "core/lang/message.h"

int openruledesign(const char* /*filename*/, zruledesign* record) {
  if (record != nullptr) record->design = nullptr;
  setmsg("NOTIMP");
  return 0;
}

zitem* buildruledesign(zruledesign* /*record*/, float /*length*/) {
  setmsg("NOTIMP");
  return nullptr;
}

void closeruledesign(zruledesign* record) {
  if (record != nullptr) record->design = nullptr;
}
