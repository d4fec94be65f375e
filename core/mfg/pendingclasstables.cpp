// The layout's class tables come with the sheet layout work; until then a
// refresh answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/classtables.h"

void refreshclasses(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
