// The board settings belong to the design commands, whose work has not
// landed yet; their owner deletes this and writes the body in its own file.
#include "core/cmds/boardsettings.h"
#include "core/lang/message.h"

void copyboardsettings(zdoc_tag*, zview_tag*, zdoc_tag*, zview_tag*) { setmsg("NOTIMP"); }
