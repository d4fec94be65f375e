// Plot rule labels and the sample-table settings come with
// their own work; until then each answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/ruleoutput.h"

zitem* makerulelabels(bool flag, zsearch*, zitem**) {
  if (flag) setmsg("NOTIMP");
  return nullptr;
}

bool getsampletools(zsampletools* out) {
  *out = zsampletools{};
  setmsg("NOTIMP");
  return false;
}
