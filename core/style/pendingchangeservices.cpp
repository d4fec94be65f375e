// Dimensions and the groups of code 906 come with their own work; until
// then these answer "NOTIMP".
#include "core/lang/message.h"
#include "core/style/changeservices.h"

void rebuilddimension(zdoc_tag* /*doc*/, zitem* /*dimension*/) { setmsg("NOTIMP"); }

void changegroup906(const zenviron* /*env*/, zitem* /*item*/) { setmsg("NOTIMP"); }
