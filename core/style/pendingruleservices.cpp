// The special-rule table, nick marking and dimension details are not built
// yet: each service reports "NOTIMP".
#include "core/style/ruleservices.h"

#include "core/lang/message.h"

void setspecialrulebasetype(zdoc_tag*, zitem*) { setmsg("NOTIMP"); }

zitem* nickmarks(zdoc_tag*, zsearch*, const zitem*, const znickmarking*, const ztransform_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}

int detailsectionof(const char*, zitemtree** out) {
  *out = nullptr;
  setmsg("NOTIMP");
  return 0;
}
