// The 3D surfaces is not built yet: its services answer "NOTIMP".
#include "core/fold/surfaces3d.h"

#include "core/lang/message.h"

void refreshboardlook(zdoc_tag*) {
  setmsg("NOTIMP");
}

