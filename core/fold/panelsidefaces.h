// The faces on the two sides of the new folds of a panel: each side of a
// fold is followed through the panel's outline items to the loop it closes.
#pragma once

#include <vector>

struct zfold;
struct zfoldface;
struct zitem;
struct zitemtree;

// The loop on one side of the fold, followed through the tree's items from
// the fold's middle (side 0 along the fold's direction, 1 against it),
// merged, closed and freed of retraced pairs. The path is tried with the
// tolerances 0.005, 0.127 and 0.0127 in turn; the first that yields a chain wins
// (written to used when asked). None when no tolerance follows it.
zitem* followfoldside(zitemtree* tree, const zfold* fold, int side, float* used = nullptr);

struct zpanelsides {
  std::vector<zfoldface*> faces;     // new faces, owned until handed on
  std::vector<zfoldface*> negative;  // loops of negative area, owned
};
// Follows both sides of every fold through a copy of the outline items. A
// loop of positive area becomes a face unless a face of the same outline
// (within 0.02) already stands, which is then used; the fold takes it as
// its first face for side 0, its second for side 1. A loop of negative area
// is never a face: it joins the negative loops.
void panelsidefaces(const zitem* outline, const std::vector<zfold*>& folds, zpanelsides* out);
// Whether the items merely lie on the face's outline (the tree of its
// items): every item's middle within 0.005 of it, or at least two middles
// on its lines of second rule code 9 and none on its other lines.
bool allonfaceoutline(const zitem* items, zitemtree* facetree);
// Frees the faces and loops the record still owns.
void freepanelsides(zpanelsides* sides);
