#include "core/lang/classsets.h"

// The sets and their members come with the keyword compiler; until then every
// set stays empty, which is what a set not yet built reads as.
void initclasssets() {}
