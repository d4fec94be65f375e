#include "core/mfg/bridgerules.h"

#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"

int defaultbridgecount(bool /*isarc*/, float /*length*/) {
  setmsg("NOTIMP");
  return 0;
}

void trimendbridges(const zlineitem* /*line*/, zcoord_tag* /*start*/, zcoord_tag* /*end*/,
                    float* /*length*/, int* count) {
  *count = 0;
  setmsg("NOTIMP");
}

bool tidybridgedata(zbridgedata* rec) {
  if (rec == nullptr || rec->kind != 3 || rec->count < 2 || rec->count > kMaxBridges) return false;
  int last = -1;
  for (int k = 1; k < rec->count; ++k) {
    if (std::fabs(rec->centres[k] - rec->centres[k - 1]) < 0.005f) last = k;
  }
  if (last < 0) return false;
  for (int k = last; k + 1 < rec->count; ++k) {
    rec->centres[k] = rec->centres[k + 1];
    rec->widths[k] = rec->widths[k + 1];
  }
  --rec->count;
  return true;
}
