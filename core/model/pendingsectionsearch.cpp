// The section output search comes with its own work; until then starting
// one answers "NOTIMP" and hands out nothing.
#include "core/lang/message.h"
#include "core/model/sectionsearch.h"

zsearch* startsearch(const zenviron* /*env*/, const zseldata* /*selection*/, zselitemref* /*references*/,
                     int /*rangesmode*/, const ztransform_tag* /*transform*/, zoutputstage* /*stages*/,
                     int /*mode*/, zsearch** result) {
  if (result != nullptr) *result = nullptr;
  setmsg("NOTIMP");
  return nullptr;
}

zsearch* startcmdsearch(const zenviron* /*env*/, const zseldata* /*selection*/, int /*rangesmode*/,
                        const ztransform_tag* /*transform*/, zoutputstage* /*stages*/, int /*mode*/,
                        zsearch** result) {
  if (result != nullptr) *result = nullptr;
  setmsg("NOTIMP");
  return nullptr;
}

void nextsearchitem(zsearch** state, zitem** item) {
  *item = nullptr;
  if (state != nullptr) *state = nullptr;
  setmsg("NOTIMP");
}
