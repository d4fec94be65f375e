// The 3D model editing is not built yet: its services answer "NOTIMP".
#include "core/fold/editservices.h"
#include "core/fold/modelediting.h"

#include "core/lang/message.h"

zfolddesign* iGetCompareFaces_impl(zdoc_tag*, zcomparerec*) {
  setmsg("NOTIMP");
  return nullptr;
}
