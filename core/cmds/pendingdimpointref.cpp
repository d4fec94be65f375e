// The reference search of dimension end points belongs to the design
// commands, whose work has not landed yet; their owner deletes this and
// writes the body in its own file.
#include "core/cmds/dimformattexts.h"
#include "core/lang/message.h"

int dimpointref(const zseldata*, int, zcoord_tag, zcoord_tag, float, char* out) {
  out[0] = '\0';
  setmsg("NOTIMP");
  return 0;
}
