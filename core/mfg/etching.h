// The etch rule type of a manufacturing layer (the single-line etch paths
// themselves are centrelinepath, core/mfg/centrepaths.h).
#pragma once

struct zitemtree;

// The etch rule type code of the layer holding the node: "DIE" 18, "FSTRIP"
// 178, "MSTRIP" 193, "GUILL" 197, "BLANK" 201, "COUNTER" or a layer of class
// 9 107, any other 18.
int etchcodeoflayer(const zitemtree* node);
