// The estimator's computations come with the estimating work. Until then
// they answer "NOTIMP"; a context that a caller filled itself is read as it
// stands by estimate.cpp.
#include "core/lang/message.h"
#include "core/mfg/estimate.h"

void computeestimate(zdoc_tag*, int, zestimate* figures) {
  *figures = zestimate{};
  setmsg("NOTIMP");
}

void estimaterunfigures(zdoc_tag*, int, int, int, zrunfigures* figures) {
  *figures = zrunfigures{};
  setmsg("NOTIMP");
}

void estimateitemcosts(zdoc_tag*, int, zitemcosts* figures) {
  *figures = zitemcosts{};
  setmsg("NOTIMP");
}

void estimateyield(zdoc_tag*, int, zyieldfigures* figures) {
  *figures = zyieldfigures{};
  setmsg("NOTIMP");
}
