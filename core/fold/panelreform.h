// Re-forming the faces on one side of a panel whose outline changed: the
// faces bordering the new folds, the old faces the panel's loops merge
// into, the folds a new cut crosses and the holes of the faces.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zitemgroup;

// The face whose cut edge lies nearest the loop, when it is the winner
// given (or there is none), with that edge carried over to the loop's
// nearest edge and joined to its old ends by cuts; none otherwise.
zfoldface* joinatnearestcutedge(zfoldface* faces, const zitem* loop, zfoldface* winner, float tolerance);
// One side of the panel: its new outline items, the item groups of that
// outline (the ones holding an accepted fold's crease are taken out and
// freed; the rest are left to the caller), the new folds (rewritten to the
// folds accepted, in the order reached) and the two faces the side keeps
// as references (either may be none). The faces made for the side, not yet
// in the design's face list: the caller appends them.
std::vector<zfoldface*> reformpanelfaces(zdoc_tag* doc, zfolddesign* design, zfolddesign* master,
                                         const zitem* outline, zitemgroup** groups, std::vector<zfold*>* folds,
                                         zfoldface* const refs[2]);
