#include "core/cmds/outputselect.h"

#include "core/geom/geomtypes.h"
#include "core/lang/message.h"

void outputfilter(int kind, int printitem, const char* text, zseldata* filter, const zenviron* env, int keep) {
  (void)kind;
  (void)printitem;
  (void)text;
  (void)filter;
  (void)env;
  (void)keep;
  setmsg("NOTIMP");
}

void outputextent(const zenviron* env, const zseldata* filter, zsize_tag* extent) {
  (void)env;
  (void)filter;
  if (extent != nullptr) *extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  setmsg("NOTIMP");
}
