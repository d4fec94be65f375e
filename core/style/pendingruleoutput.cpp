// Plot rule labels come with their own work; until then they answer
// "NOTIMP".
#include "core/lang/message.h"
#include "core/style/ruleoutput.h"

zitem* makerulelabels(bool flag, zsearch*, zitem**) {
  if (flag) setmsg("NOTIMP");
  return nullptr;
}

