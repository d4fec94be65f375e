// The meeting points of knives and strip rules belong to the board code
// that places the stripping elements; until it is built the query answers
// "NOTIMP" and the drag tool does not widen the stripping area.
#include "core/lang/message.h"
#include "mfg/stripping/stripping.h"

int knifestripends(const zitem*, const zitem*, int* firstcount, zcoord_tag*, int* secondcount, zcoord_tag*) {
  if (firstcount != nullptr) *firstcount = 0;
  if (secondcount != nullptr) *secondcount = 0;
  setmsg("NOTIMP");
  return 0;
}
