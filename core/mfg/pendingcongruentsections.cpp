// The congruence finders come with the loop and congruence engine; until
// then they answer "NOTIMP" and find nothing.
#include "core/lang/message.h"
#include "core/mfg/congruentsections.h"

void findcongruentsections(const zenviron* /*env*/, const zcongoptions* /*options*/, zcongclass** classes) {
  *classes = nullptr;
  setmsg("NOTIMP");
}

void begincongruent(zdoc_tag* /*doc*/, const zcongoptions* /*options*/, const zenviron* /*section*/,
                    zselitemref* /*refs*/) {
  setmsg("NOTIMP");
}
