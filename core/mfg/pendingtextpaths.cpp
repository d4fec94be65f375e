// Texts turned into cutting paths come with the manufacturing output work;
// until then the conversion answers "NOTIMP" and gives nothing.
#include "core/mfg/textpaths.h"

#include "core/lang/message.h"

zitem* texttopaths(zdoc_tag*, const zitem*, int, int, bool, int) {
  setmsg("NOTIMP");
  return nullptr;
}
