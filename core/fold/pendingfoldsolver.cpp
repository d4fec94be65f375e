// The folding solver is not built yet: its services answer "NOTIMP".
#include "core/fold/foldsolver.h"

#include "core/lang/message.h"

void iSetFoldAngle_impl(zdoc_tag*, int, float) {
  setmsg("NOTIMP");
}

int iCompareDesignFaces_impl(zcomparerec*, zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}
