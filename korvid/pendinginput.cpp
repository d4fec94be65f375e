// Input events and view markers come with later work; their owners replace
// these stubs.
#include "core/lang/message.h"
#include "korvid/inputevents.h"

void readinput(int /*device*/, int /*mode*/, int /*maximum*/, char* /*text*/, int16_t* length,
               void* /*pick*/) {
  *length = 0;
  setmsg("NOTIMP");
}

void updateviewcursor() { setmsg("NOTIMP"); }
