#include "core/mfg/outputpathtidy.h"

#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/style/ruleitems.h"

void tidyoutputpath(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  purgetinyitems(chain);
  if (*chain == nullptr) return;
  mergeandclose(chain, 0.005f, 0);
  clearmsg();
}
