// Highlighting comes with the plotting of views; until then it answers
// "NOTIMP". Callers reach it only for documents a view shows.
#include "core/graphics/highlight.h"
#include "core/lang/message.h"
#include "korvid/refresh.h"

void highlightitems(zitem* /*chain*/) { setmsg("NOTIMP"); }
void highlightnewitems(zitem* /*chain*/) { setmsg("NOTIMP"); }
// Nothing is drawn while no view shows the design (the console).
void redrawtemplists(int /*mode*/) {
  if (curviewshown()) setmsg("NOTIMP");
}
