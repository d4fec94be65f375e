// Board texture tiles over the faces of a folded design ("BOARD") and the
// torn-top band along reboard folds ("REBOARD").
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zitem;
struct zitemtree;
struct zimageitem;
struct zholesec;

// The first tile corner and the tile counts of a box.
struct ztilegrid {
  float x, y;
  int across, up;
};
ztilegrid texturegrid(const zfolddesign* design, bool stagger, int count, const zsize_tag& box, float w, float h);
// A tile piece of at least this share of the tile's area is laid whole.
bool tilepiecewhole(float piecearea, float tilearea);

// The torn-top texture from the search path, or from the given file.
void loadreboardtexture(zdoc_tag* doc, zfolddesign* design);
bool loadreboardtexturefile(zfolddesign* design, const char* path);
void freereboardtexture(zfolddesign* design);
int reboardsetup(zdoc_tag* doc, zfolddesign* design);
int reboardoverlap(zdoc_tag* doc, zfolddesign* design, int side, const zsize_tag& box);
// The rule type whose folds show the band of a side.
int reboardruletype(const zfolddesign* design, int side);
// Made under the parent with the number when one is given.
zitemtree* makereboardsection(zdoc_tag* doc, zfolddesign* design, int side, const zsize_tag& box,
                              zitemtree* parent = nullptr, int number = 0);
zitemtree* makeboardsection(zdoc_tag* doc, zitemtree* holder, zfolddesign* design, int side, int kind,
                            const zsize_tag& box, zimageitem* image, bool reboard);
void keeplargestpiece(zholesec** pieces, zitem** target);
// The band cut to the fold's two faces taken together.
void clipbandtofaces(zfold* fold, zitem** band);
// A section item's node added to the parent: name, number and class.
zitemtree* addsubsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int classcode);
