// The window selection that the manufacturing view's element selection
// starts belongs to the interface's selection of elements, not built yet:
// it answers "NOTIMP" and selects nothing.
#include "core/lang/message.h"
#include "iface/selectionqueries.h"

int iselwindinit(zdoc_tag*, zview_tag*, float, float, float, float, zselection*) {
  setmsg("NOTIMP");
  return 0;
}
