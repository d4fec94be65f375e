// Services of the front end's selection code that the core calls; each
// answers "NOTIMP" until that code lands.
#include "core/lang/message.h"
#include "core/model/selection.h"
#include "core/model/selitems.h"
