// Restoring a pasted workspace belongs to the paste commands, not built yet.
#include "core/lang/message.h"
#include "iface/docstreams.h"

int irestorepaste(const char*, const char*, const zfileiofns_tag*, zdoc_tag*, zview_tag*, float, float, int, int,
                  int* count) {
  if (count != nullptr) *count = 0;
  setmsg("NOTIMP");
  return 0;
}
