// Designs read for inclusion come with the workspace section commands;
// until then the read answers "NOTIMP".
#include "core/lang/message.h"
#include "core/ws/includedesign.h"

zdoc_tag* readincludedesign(zdoc_tag* /*chain*/, const char* /*filename*/, int /*flags*/) {
  setmsg("NOTIMP");
  return nullptr;
}
