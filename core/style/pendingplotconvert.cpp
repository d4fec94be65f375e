// The automatic dimensioning stage comes with the plotting and dimension
// work: until then it answers "NOTIMP" and makes nothing.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/plotconvert.h"

void autodimstage(zdoc_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
