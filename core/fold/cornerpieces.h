// Short corner pieces of closed face and domain outlines.
#pragma once

struct zitem;

// Removes the short pieces that cut the corners of a closed outline of more
// than five items: a piece shorter than 1.6 x the caliper (0.32 at least)
// between two longer straight items that turn at it gives way to the corner
// where their lines meet, when that corner lies within the same length of
// both its ends. Mode 0 (face outlines) removes cut and untyped pieces only;
// mode 1 (domain outlines) any piece but a fold. Fold items and items of
// rule type 99 are never removed, and items of type 99 never moved. True
// when the outline changed.
bool trimcornerpieces(float caliper, int mode, zitem** outline);
