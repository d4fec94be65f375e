// CHECKBIT asks whether a bit of the protection key is set. This system
// runs without such a key, so every bit answers that the system does not
// support the check.
#include "core/lang/message.h"
#include "korvid/handlers.h"

void cmdcheckbit() {
  if (!msgok()) return;
  setmsg("UICSYS");
}
