// Services of later work that the input side calls; their owners replace
// these stubs.
#include "core/lang/message.h"
#include "korvid/inputevents.h"

void updateviewcursor() { setmsg("NOTIMP"); }

// The item under a picked point comes with the nearest-item search.
bool pickitematpoint(const zcoord_tag& /*point*/, int /*mode*/, float /*tolerance*/, int /*match*/,
                     zpickeditem* /*out*/) {
  setmsg("NOTIMP");
  return false;
}

// Plot window refits come with the plot window commands.
void refreshplotwindow(int /*mode*/) { setmsg("NOTIMP"); }
