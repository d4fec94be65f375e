// The selection property sheet waits for its pages.
#include "core/lang/message.h"
#include "ui/props/guipropsheet.h"

bool ShowSelectionPropertySheet(CKMView*) {
  clearmsg();
  setmsg("NOTIMP");
  return false;
}
