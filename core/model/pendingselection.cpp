// Services of the front end's selection code that the selected-item lists
// call; each answers "NOTIMP" until that code lands.
#include "core/lang/message.h"
#include "core/model/selitems.h"

void buildselection(void* /*window*/, int /*mode*/, zsearch** /*search*/, zselection* /*out*/) { setmsg("NOTIMP"); }
