// The calibrated colour conversion comes with the colour tables of the rule
// types and styles; until then it answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/colourconv.h"

void cmyktorgb(zdoc_tag* /*doc*/, float /*c*/, float /*m*/, float /*y*/, float /*k*/, float* r, float* g,
               float* b) {
  *r = *g = *b = 0.0f;
  setmsg("NOTIMP");
}
