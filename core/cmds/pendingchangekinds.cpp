// The per-kind change routines come with the design commands; until then
// each answers "NOTIMP" and CHAnge passes the item over with a warning.
#include "core/cmds/changekinds.h"
#include "core/lang/message.h"

void changekind4(zitem* /*item*/) { setmsg("NOTIMP"); }
void changekind10(zitem* /*item*/) { setmsg("NOTIMP"); }
void changekind11(zitem* /*item*/) { setmsg("NOTIMP"); }
void changekind13(zitem* /*item*/) { setmsg("NOTIMP"); }
