// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/func/handlers.h"

#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "korvid/context.h"

void cmdasize(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void cmddsize(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void cmdkmvarexe() { setmsg("NOTIMP"); }
void cmdkmvaritem() { setmsg("NOTIMP"); }
void cmdkmvarset() { setmsg("NOTIMP"); }
void cmdreadtable() { setmsg("NOTIMP"); }
void cmdtsize(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }

void startexeclevel(int /*type*/, const char* /*name*/, int /*position*/) { setmsg("NOTIMP"); }

// The least the execution loop needs until the execution levels land: a
// level above the top is dropped (its file code released), and the command
// state is emptied. Level records, menus and control marks come later.
void endexeclevel(int all, int /*endoffile*/, int /*menu*/) {
  zwork_tag* w = gwork;
  do {
    if (w->execlevel <= 0) break;
    zexeclevel& level = w->execlevels[w->execlevel];
    if (level.filecode != 0) releasefilecode(level.filecode);
    if (zdoc_tag* doc = getcurdoc()) endlevelvars(doc, w->execlevel);
    dropcontrollevels(w->execlevel);
    level.filecode = 0;
    --w->execlevel;
  } while (all != 0);
  if (w->menulevel > w->execlevel) w->menulevel = w->execlevel;
  clearcmdstate();
}
