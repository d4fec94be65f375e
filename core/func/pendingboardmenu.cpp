// The board selection menu comes with the reader of menu definition files;
// until then it answers "NOTIMP".
#include "core/func/vqmenus.h"
#include "core/lang/message.h"

void ensureboardmenu(zdoc_tag* /*doc*/, int /*m*/) { setmsg("NOTIMP"); }
