// The bleed tool scan needs the one-up placement of the sheet layout and
// the print panels of printed graphics; until they land it answers "NOTIMP".
#include "core/cmds/imagecmds.h"
#include "core/lang/message.h"

int iinitbleedtoolscan_impl(zdoc_tag*, int, int, const zcoord_tag*, int, zitem** out) {
  if (out != nullptr) *out = nullptr;
  setmsg("NOTIMP");
  return 0;
}
