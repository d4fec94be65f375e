// The graphics records of the output come with the output style work:
// until then a conversion answers "NOTIMP" and changes nothing.
#include "core/lang/message.h"
#include "core/style/graphicsconvert.h"

int convertoutputgraphics(zenviron*, const void* first, const void* second) {
  if (first == nullptr && second == nullptr) return 0;
  setmsg("NOTIMP");
  return 0;
}
