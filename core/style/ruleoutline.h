// The outline of a rule at its width: a closed outline round a chain of
// rule items.
#pragma once

struct zitem;

// The chain replaced by a closed outline of the width around it (half the
// width to each side, the open ends rounded); *failed set, and the chain
// left as it was, when none can be made. The four further values are the
// callers' settings (0, 0, 100, 1); every caller passes the same and the
// outline does not depend on them.
void ruleoutlineof(float width, int, int, int, int, zitem** chain, int* failed);
