// The faces of a folded design as closed outline pieces for writing back
// into a flat design: each face's outline joined into loops, an edge two
// neighbouring faces both draw kept once, the rest tidied into whole
// chains, and the loops of each face joined into one list.
#pragma once

#include <vector>

struct zfolddesign;
struct zitem;
struct zitemgroup;

struct zfacepieces {
  std::vector<zitemgroup*> pieces;  // owned; their items until joined
  zitem* joined = nullptr;          // owned: the pieces' items in piece order
};

struct zfaceedgemodel {
  int nfolds = 0, nfaces = 0;
  std::vector<zfacepieces> faces;   // in face-list order
};

// None for a design without faces.
zfaceedgemodel* faceedgemodel(zfolddesign* design);
// The joined items of face n (from 1), owned by the model; none past the
// end.
const zitem* faceedgeitems(const zfaceedgemodel* model, int n);
void freefaceedgemodel(zfaceedgemodel** model);

// Two overlapping pieces of neighbouring faces: the items of b that lie
// along an item of a (ends and middle within 0.005) are the edge both faces
// draw, and b gives them up, so that the edge is written once. True when b
// gave up any; b then holds what is left.
bool resolvepieces(const zitemgroup* a, zitemgroup* b);
