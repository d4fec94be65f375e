// Conversion of a chain of rule items to a tooling rule type: a closed
// chain is offset by the width (its sign chosen by the chain's orientation)
// and retyped; an open chain is only retyped.
#pragma once

#include <cstdint>

struct zitem;

// Converts the chain in place (it may be replaced by a new chain).
void convertchain(zitem** chain, int fromtype, int totype, float width, int16_t pointage);
