// Stroke outlines need the chain offsets of the contour work; until they
// land the conversion answers "NOTIMP" and leaves the groups as they are.
#include "core/lang/message.h"
#include "core/style/strokeoutlines.h"

void outlinestrokes(zitem* /*list*/) { setmsg("NOTIMP"); }

zitem* strokegroup(zitem* group) {
  setmsg("NOTIMP");
  return group;
}
