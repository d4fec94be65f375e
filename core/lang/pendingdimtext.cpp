// The dimension text helpers come with their own work; until then a
// refresh answers "NOTIMP".
#include "core/lang/dimtext.h"
#include "core/lang/message.h"

void refreshdimension(zdoc_tag* /*doc*/, zitem* /*dimension*/) { setmsg("NOTIMP"); }
