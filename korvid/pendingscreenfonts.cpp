// The screen driver's fonts come with the screen driver work: until then
// both services answer "NOTIMP".
#include "core/lang/message.h"
#include "korvid/screenfonts.h"

void screenfontsizes(float* a, float* b) {
  *a = 0.0f;
  *b = 20.0f;
  setmsg("NOTIMP");
}
void setscreenfont(ztextitem*, const void*, int, bool) { setmsg("NOTIMP"); }
