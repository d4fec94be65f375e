// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/style/handlers.h"

#include "core/lang/message.h"

void cmdplaceupd(zdoc_tag* /*doc*/, zview_tag* /*view*/) { setmsg("NOTIMP"); }
