// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/lang/handlers.h"

#include "core/lang/message.h"

void byecmd() { setmsg("NOTIMP"); }
void changecmd(zdoc_tag* /*doc*/, zview_tag* /*view*/) { setmsg("NOTIMP"); }
void changetextcmd(zdoc_tag* /*doc*/, zview_tag* /*view*/) { setmsg("NOTIMP"); }
void closecmd() { setmsg("NOTIMP"); }
void cutcmd() { setmsg("NOTIMP"); }
void directorycmd() { setmsg("NOTIMP"); }
void deletevarscmd() { setmsg("NOTIMP"); }
void exitcmd() { setmsg("NOTIMP"); }
void inputcmd() { setmsg("NOTIMP"); }
void linedefaultcmd() { setmsg("NOTIMP"); }
void loopwincmd() { setmsg("NOTIMP"); }
void macrocmd() { setmsg("NOTIMP"); }
void mapcmd() { setmsg("NOTIMP"); }
void matecmd() { setmsg("NOTIMP"); }
void opencmd() { setmsg("NOTIMP"); }
void optioncmd(zdoc_tag* /*doc*/, zview_tag* /*view*/) { setmsg("NOTIMP"); }
void pickupcmd() { setmsg("NOTIMP"); }
void pointselcmd() { setmsg("NOTIMP"); }
void printcmd() { setmsg("NOTIMP"); }
void putcmd() { setmsg("NOTIMP"); }
void rebridgecmd(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void recordcmd() { setmsg("NOTIMP"); }
void reruncmd(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void searchcmd() { setmsg("NOTIMP"); }
void snappointcmd() { setmsg("NOTIMP"); }
void stylecmd(zdoc_tag* /*doc*/, zview_tag* /*view*/) { setmsg("NOTIMP"); }
void tracecmd() { setmsg("NOTIMP"); }
void unitscmd() { setmsg("NOTIMP"); }

