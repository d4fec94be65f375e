#include "core/lang/consoleline.h"

#include "core/lang/message.h"

void outline(const char* text) {
  (void)text;
  setmsg("NOTIMP");
}
