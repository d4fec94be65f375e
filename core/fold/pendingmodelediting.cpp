// The 3D model editing is not built yet: its services answer "NOTIMP".
#include "core/fold/modelediting.h"

#include "core/lang/message.h"

void make3dimagesec(zdoc_tag*, zview_tag*, int, zitemtree** section, int* mode) {
  if (section != nullptr) *section = nullptr;
  if (mode != nullptr) *mode = 0;
  setmsg("NOTIMP");
}
