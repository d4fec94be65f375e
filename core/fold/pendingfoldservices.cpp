// Fold-model services whose parts are not built yet answer "NOTIMP".
#include "core/fold/foldservices.h"

#include "core/lang/message.h"








void idragfoldinit_impl() {
  setmsg("NOTIMP");
}









zitem* iGetCurveFoldErrorLines_impl(zdoc_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}














