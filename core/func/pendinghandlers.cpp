// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/func/handlers.h"

#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "korvid/context.h"

