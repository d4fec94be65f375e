// Dimension details are not built yet: the service reports "NOTIMP".
#include "core/style/ruleservices.h"

#include "core/lang/message.h"

int detailsectionof(const char*, zitemtree** out) {
  *out = nullptr;
  setmsg("NOTIMP");
  return 0;
}
