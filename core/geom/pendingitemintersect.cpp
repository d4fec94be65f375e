// Intersections of items of any kind come with the item intersection work;
// until then each answers "NOTIMP" and finds nothing.
#include "core/geom/itemintersect.h"
#include "core/lang/message.h"

void intitems(const zitem*, const zitem*, float, int16_t* count, intentry*) {
  *count = 0;
  setmsg("NOTIMP");
}

void intitemsdef(const zitem*, const zitem*, int16_t* count, intentry*) {
  *count = 0;
  setmsg("NOTIMP");
}

void intitemsextended(const zitem*, const zitem*, int16_t* count, intentry*) {
  *count = 0;
  setmsg("NOTIMP");
}

int intitemsel(const zitem*, const zitem*, int, zcoord_tag*) {
  setmsg("NOTIMP");
  return 0;
}
