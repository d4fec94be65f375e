// Archive access belongs to the drawing exchange formats, whose work has not
// landed yet: it answers "NOTIMP". The owning work deletes this stub and
// writes the body in its own file.
#include "core/lang/message.h"
#include "korvid/zaearchive.h"

bool extractarchiveentry(const char*, const char*, const char*) {
  setmsg("NOTIMP");
  return false;
}
