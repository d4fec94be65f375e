// Dimensions, colour tables and the groups of code 906 come with their own
// work; until then these answer "NOTIMP".
#include "core/lang/message.h"
#include "core/style/changeservices.h"

void rebuilddimension(zdoc_tag* /*doc*/, zitem* /*dimension*/) { setmsg("NOTIMP"); }

int addcurrentcolor(zdoc_tag* /*doc*/) {
  setmsg("NOTIMP");
  return 0;
}

void changegroup906(const zenviron* /*env*/, zitem* /*item*/) { setmsg("NOTIMP"); }
