// The pull-down of printed graphics into a geometry tool waits for the
// graphics side that records what is pulled down; until then it answers
// "NOTIMP" and touches nothing.
#include "core/graphics/pulldown.h"
#include "core/lang/message.h"

void pulldownref(zdoc_tag* /*doc*/, zdoc_tag* /*tool*/, void** out) {
  if (out != nullptr) *out = nullptr;
  setmsg("NOTIMP");
}

void pulldownapply(zdoc_tag* /*tool*/, void* /*record*/, const ztransform_tag* /*transform*/) { setmsg("NOTIMP"); }
