// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "korvid/handlers.h"

#include "core/lang/message.h"
#include "core/model/work.h"

void cmdcheckbit() { setmsg("NOTIMP"); }
void cmdendmenu() { setmsg("NOTIMP"); }
void cmdget() { setmsg("NOTIMP"); }
void cmdmplot() { setmsg("NOTIMP"); }
void cmdplot(zwork_tag* /*work*/) { setmsg("NOTIMP"); }
void cmdreplot() { setmsg("NOTIMP"); }
void cmdwindow() { setmsg("NOTIMP"); }
void cmdwintitle() { setmsg("NOTIMP"); }
void cmdzoom() { setmsg("NOTIMP"); }

