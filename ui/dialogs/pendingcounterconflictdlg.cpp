// The conflict list dialog is not built yet: it leaves "NOTIMP" and
// answers -1.
#include "core/lang/message.h"
#include "ui/dialogs/counterconflictdlg.h"

int ShowCounterSubtypeConflicts(CKMView*, const zcntconflict*, bool, float) {
  setmsg("NOTIMP");
  return -1;
}
