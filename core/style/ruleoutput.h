// Services of later work that the special-rule expansion calls: rule
// labels of plots and the sample-table tool settings.
#pragma once

#include <cstdint>

struct zitem;
struct zsearch;

// The rule labels of a chain of a special rule (none unless the flag is
// set); may replace or cut the chain. labelled (may be none) tells whether
// the chain's rule type has a label at all.
zitem* makerulelabels(bool flag, zsearch* search, zitem** chain, bool* labelled = nullptr);

// The sample-table output's tools.
struct zsampletools {
  int16_t creasetool[11];     // generic types 3, 4 (and 15), 5, 6, 7, 251..256
  int16_t patterntool;        // waves, zigzags and scallops
  float longestperfcut;       // the longest cut the perforating tool makes
};
bool getsampletools(zsampletools* out);
