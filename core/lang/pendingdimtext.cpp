// The graphics of dimensions come with the dimension code of the rule types
// and styles; until then a rebuild answers "NOTIMP".
#include "core/lang/dimtext.h"
#include "core/lang/message.h"

void rebuilddimension(zdoc_tag* /*doc*/, zdimitem* /*dim*/) { setmsg("NOTIMP"); }
