// Tack gaps, their closing rules and straps (the TACKADD, TACKDEL and
// STRAPADD verbs; see core/mfg/handlers.h).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// The strap between the rule chains of type 103 of the section: the chain
// from P3 towards P1, P1 to P2, the chain from P2 towards P4, P4 back to
// P3, followed by the cutting rules inside it (type 109). None with
// "WILNON" without rules of type 103, "UINPTH" when a chain is not found.
zitem* strapoutline(zdoc_tag* doc, zitemtree* section, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag p4);
