// The refresh lists come with the plot hints; until then clearing them
// answers "NOTIMP". Callers reach it only for documents a view shows.
#include "core/lang/message.h"
#include "core/model/plothints.h"

void iclearrefreshlists() { setmsg("NOTIMP"); }
