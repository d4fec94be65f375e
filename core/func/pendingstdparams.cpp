// Parametric standards are not read yet: the parameter lookup answers "NOTIMP".
#include "core/func/stdparams.h"
#include "core/lang/message.h"

int getstdparamnames(zdoc_tag*, const char*, char[][kStdParamNameSize]) {
  setmsg("NOTIMP");
  return 0;
}
