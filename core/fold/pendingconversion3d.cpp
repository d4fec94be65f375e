// The conversion to 3D is not built yet: its services answer "NOTIMP".
#include "core/fold/conversion3d.h"

#include "core/lang/message.h"

int gluestackgroups(zdoc_tag*, zfolddesign*, zstackgroups*, int*, void** joints) {
  if (joints != nullptr) *joints = nullptr;
  setmsg("NOTIMP");
  return 0;
}

void glueoverlaporder(zdoc_tag*, zfolddesign*, void*, int32_t*, int, int, zoverlappanel*) { setmsg("NOTIMP"); }
