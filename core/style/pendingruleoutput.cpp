// Chain offsets, plot rule labels and the sample-table settings come with
// their own work; until then each answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/ruleoutput.h"

void offsetanychain(bool, int, float, float, int, const zitem*, zitem** offset, int* status) {
  *offset = nullptr;
  *status = 0;
  setmsg("NOTIMP");
}

zitem* makerulelabels(bool flag, zsearch*, zitem**) {
  if (flag) setmsg("NOTIMP");
  return nullptr;
}

bool getsampletools(zsampletools* out) {
  *out = zsampletools{};
  setmsg("NOTIMP");
  return false;
}
