// The clearing of milled areas comes with the counter plate pocket work;
// until then it answers "NOTIMP" and gives no pockets.
#include "core/lang/message.h"
#include "core/mfg/millpaths.h"

zmillpocket* pocketmillpaths(const zmillsettings*, const zitem*, float, float) {
  setmsg("NOTIMP");
  return nullptr;
}
