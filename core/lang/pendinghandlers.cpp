// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/lang/handlers.h"

#include "core/lang/message.h"

void colortablecmd() { setmsg("NOTIMP"); }
void defaultcmd() { setmsg("NOTIMP"); }
void actioncmd() { setmsg("NOTIMP"); }
void assistcmd() { setmsg("NOTIMP"); }
void checkcmd() { setmsg("NOTIMP"); }
void defsubroutcmd() { setmsg("NOTIMP"); }
void dragpromptcmd() { setmsg("NOTIMP"); }
void endradiocmd() { setmsg("NOTIMP"); }
void helpcmd() { setmsg("NOTIMP"); }
void mpromptcmd() { setmsg("NOTIMP"); }
void mdatacmd() { setmsg("NOTIMP"); }
void muparrowcmd() { setmsg("NOTIMP"); }
void mexitcmd() { setmsg("NOTIMP"); }
void minitcmd() { setmsg("NOTIMP"); }
void mtitlecmd() { setmsg("NOTIMP"); }
void mseedcmd() { setmsg("NOTIMP"); }
void msetinitcmd() { setmsg("NOTIMP"); }
void mstepcmd() { setmsg("NOTIMP"); }
void mupdatecmd() { setmsg("NOTIMP"); }
void mvariablecmd() { setmsg("NOTIMP"); }
void mwordcmd() { setmsg("NOTIMP"); }
void preactioncmd() { setmsg("NOTIMP"); }
void setpreactcmd() { setmsg("NOTIMP"); }
void pulldowncmd() { setmsg("NOTIMP"); }
void pdbuttoncmd() { setmsg("NOTIMP"); }
void pdupdatecmd() { setmsg("NOTIMP"); }
void endpullcmd() { setmsg("NOTIMP"); }
void fastkeycmd() { setmsg("NOTIMP"); }

void pdentersubmenu() { setmsg("NOTIMP"); }
void pdmarkdivider() { setmsg("NOTIMP"); }
void setmenupreaction() { setmsg("NOTIMP"); }
// No menu form can be shown before the menu run time exists.
int menudepth() { return 0; }
