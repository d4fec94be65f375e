// A fold names the two faces that meet along it, follows the edge they share
// and has its first face on its left. After faces are split, merged or
// tidied these steps restore that, and clean a fold chain against a face
// outline (vertices snapped, a short first item merged, spikes removed).
#pragma once

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;

// The number of folds whose faces did not border them near their middle.
int refitfoldfaces(zdoc_tag* doc, zfolddesign* design);
// The first face bordering the straight line near its middle on the side
// away from the face; none when there is none.
zfoldface* findfaceacross(zfolddesign* design, const float line[4], zfoldface* face);
// The fold line rebuilt from the edge its faces share, then turned to keep
// its first face on its left.
void refitfoldline(zfold* fold);
// True when the first face lies on the fold's right and the second on its
// left; stores the fold's direction. False for a fold lacking a face.
bool foldsidesswapped(zfold* fold);
void reversefoldifswapped(zfold* fold);
void snapchainvertices(zitem** chain, const zitem* outline);
void mergeshortfirstitem(zitem** chain);
void dropchainspikes(zfold* fold);
