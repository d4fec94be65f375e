// The command log file comes with the workspace-file work; until then both
// directions answer "NOTIMP".
#include "core/ws/cmdlogfile.h"

#include "core/lang/message.h"

int irestorecmdlogfile(zdoc_tag* /*doc*/, const char* /*path*/, int* line) {
  if (line != nullptr) *line = 0;
  setmsg("NOTIMP");
  return 0;
}

int isavecmdlogfile(zdoc_tag* /*doc*/, const char* /*path*/) {
  setmsg("NOTIMP");
  return 0;
}
