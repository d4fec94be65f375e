// The fold record passes and the fold model's rebuild of a fold from its
// faces are not built yet: they answer "NOTIMP".
#include "core/fold/outlinetidy.h"

#include "core/lang/message.h"

void dropunattachedfolds(zfolddesign*) { setmsg("NOTIMP"); }

void rebuildfoldfromfaces(zdoc_tag*, zfolddesign*, zfold*) { setmsg("NOTIMP"); }

void dropemptyfolds(zfolddesign*) { setmsg("NOTIMP"); }

void orientfold(zfold*) { setmsg("NOTIMP"); }

void settlesharedfolds(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }

void updatepanelfold(zdoc_tag*, zfolddesign*, zfold*) { setmsg("NOTIMP"); }
