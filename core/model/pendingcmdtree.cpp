// The items a command selects are gathered by the section search over its
// references, which is not built yet: answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/itemtrees.h"

zitemtree* cmdselectedtree(int /*output*/) {
  setmsg("NOTIMP");
  return nullptr;
}
