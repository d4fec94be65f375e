// Tool board sizes come with the tool board functions; until then they
// answer "NOTIMP".
#include "core/func/toolboards.h"
#include "core/lang/message.h"

float toolboardsize(int, char) {
  setmsg("NOTIMP");
  return 0.0f;
}
