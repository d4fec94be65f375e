#include "core/style/labeltables.h"

// The label tables arrive with the line-type label code; until then start-up
// has nothing to fill here.
void initlabeltables() {}
