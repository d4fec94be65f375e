#include "core/style/rulekinds.h"

// The rule class table arrives with the rule type code; until then start-up
// has nothing to fill here.
void initrulekinds() {}
