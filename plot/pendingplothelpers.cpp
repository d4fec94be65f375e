// The plot helpers is not built yet: its services answer "NOTIMP".
#include "plot/plothelpers.h"

#include "core/lang/message.h"

float iDetSubang_impl(float, float, float, float, float, float, float) {
  setmsg("NOTIMP");
  return 0.0f;
}

