// Services of later work that the special-rule expansion calls: chain
// offsets, rule labels of plots and the sample-table tool settings.
#pragma once

#include <cstdint>

struct zitem;
struct zsearch;

// Offsets an open or closed chain by a signed distance (positive: to the
// left of the direction of travel); *offset gets the new chain.
void offsetanychain(bool rounded, int side, float distance, float tolerance, int flag, const zitem* chain,
                    zitem** offset, int* status);
// The rule labels of a chain of a special rule (none unless the flag is
// set); may replace or cut the chain.
zitem* makerulelabels(bool flag, zsearch* search, zitem** chain);

// The sample-table output's tools.
struct zsampletools {
  int16_t creasetool[11];     // generic types 3, 4 (and 15), 5, 6, 7, 251..256
  int16_t patterntool;        // waves, zigzags and scallops
  float longestperfcut;       // the longest cut the perforating tool makes
};
bool getsampletools(zsampletools* out);
