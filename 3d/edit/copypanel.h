// Placing a copied panel on its target edge.
#pragma once

struct zcopypanel;

// The record's source turn and placement point (its hinge run with the
// panel's body on its left, reversed for a copy that runs the other way)
// and where on the target edge that point lands (at the edge's start,
// centred or at its end by the second option); false, nothing changed,
// without a hinge, a body face across it, a target or lengths.
bool placecopiedpanel(zcopypanel* record);
