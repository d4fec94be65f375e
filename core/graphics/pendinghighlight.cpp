// Highlighting comes with the plotting of views; until then it answers
// "NOTIMP". Callers reach it only for documents a view shows.
#include "core/graphics/highlight.h"
#include "core/lang/message.h"

void highlightitems(zitem* /*chain*/) { setmsg("NOTIMP"); }
void highlightnewitems(zitem* /*chain*/) { setmsg("NOTIMP"); }
