// The folding solver is not built yet: its services answer "NOTIMP".
#include "core/fold/foldsolver.h"
#include "core/fold/foldorder.h"

#include "core/lang/message.h"

void solverfollowup(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }

zfolddesign* leadingdesign(zdoc_tag*, zfolddesign* const* group, int count) {
  setmsg("NOTIMP");
  return count > 0 ? group[0] : nullptr;
}

void resolvemate(zdoc_tag*, zfoldmate*) { setmsg("NOTIMP"); }

void solverdesignrefresh(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }
