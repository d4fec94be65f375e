// The selection lists come with the front-end selection work; until then the
// count answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/selection.h"

void countselected(int, int* count) {
  *count = 0;
  setmsg("NOTIMP");
}
