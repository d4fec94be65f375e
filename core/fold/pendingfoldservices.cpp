// Fold-model services whose parts are not built yet answer "NOTIMP".
#include "core/fold/foldservices.h"

#include "core/lang/message.h"

zitem* iGetCurveFoldErrorLines_impl(zdoc_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}

