// MREPrint: the menu on show is written out again, its fields with the
// values their variables hold now, and every row of it is redrawn.
#include "core/lang/formgrid.h"
#include "core/lang/formruntime.h"
#include "core/lang/formrecords.h"
#include "core/mfg/handlers.h"

void cmdmreprint() {
  zform* f = currentform();
  if (f == nullptr || f->shown == 0) return;
  showmenuitems();
  consoletouchall();
}
