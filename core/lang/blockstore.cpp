#include "core/lang/blockstore.h"

#include "core/lang/message.h"

void usefilecode(uint8_t filecode) {
  (void)filecode;
  setmsg("NOTIMP");
}

zioslot* currentioslot() { return nullptr; }

void resetstore() {
  clearmsg();
  gwork->errorcolumn = 4095;
  gwork->cmdtextlen = 0;
  gwork->curlinenum = 0;
  gwork->wordlen = 0;
  // The page ring and the file-code table get their start values with the
  // block store itself.
}
