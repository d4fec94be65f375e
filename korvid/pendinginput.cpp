// Services of later work that the input side calls; their owners replace
// these stubs.
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/inputevents.h"
#include "korvid/screendraw.h"

// The item under a picked point comes with the nearest-item search.
bool pickitematpoint(const zcoord_tag& /*point*/, int /*mode*/, float /*tolerance*/, int /*match*/,
                     zpickeditem* /*out*/) {
  setmsg("NOTIMP");
  return false;
}
