// The standard sections every new design starts with.
#pragma once

struct zdoc_tag;
struct zitemtree;

// Below the root: "S" (number 100) holding "D" (100), the dimensions' layer,
// and "U" (200), the user's first layer. A section already there is kept.
void newdesignsections(zdoc_tag* doc, zitemtree* root);
