// Services of the plotting core whose work has not landed yet: each answers
// "NOTIMP". The owning work deletes a stub here and writes the body in its
// own file.
#include "core/lang/message.h"
#include "korvid/plotcore.h"

void drawsampletiles(const float*, int, const ztransform_tag*) { setmsg("NOTIMP"); }
