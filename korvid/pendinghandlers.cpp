// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "korvid/handlers.h"

#include "core/lang/message.h"
#include "core/model/work.h"


