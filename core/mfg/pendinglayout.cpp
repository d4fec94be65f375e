// The outline of a design comes with the layout work on design outlines;
// until then it answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/layout.h"

zitem* printitemoutline(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return nullptr;
}

void oneupoutline(zdoc_tag*, zitem** outline, float figures[4]) {
  *outline = nullptr;
  for (int i = 0; i < 4; ++i) figures[i] = 0.0f;
  setmsg("NOTIMP");
}
