// The line type warning dialog waits for its dialog resource.
#include "core/lang/message.h"
#include "ui/props/linetypewarning.h"

int RunLinetypeWarningDlg(CKMView*, int, int) {
  clearmsg();
  setmsg("NOTIMP");
  return 0;
}
