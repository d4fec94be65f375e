// The edge pass: the scene drawn white with every chain of face outline
// lines in its own colour (its group number), read back and analysed into
// the visible pieces of the lines, returned as the edge tree "L".
#pragma once

#include <vector>

#include "3d/render/edgeimage.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct z3dcamera;
struct zfolddesign;
struct zfoldface;

// The groups the pass has drawn, in drawing order; numbers from 1.
std::vector<zedgegroup>& edgepassgroups();
// A tile starts: the groups are numbered again from 1 in the same order.
void edgepassbegintile();
// Draws the face's outline chains in their group colours (the face itself
// is drawn white by the caller) and records new groups.
void drawedgepassface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, zfoldface* face);
// The edge tree of the analysed pieces: layers "L1" ... of subsections
// "D1" ... holding the line items, in the image's pixel coordinates.
zitemtree* edgetree(zdoc_tag* doc, const std::vector<zedgepieces>& pieces);
// Every line of the rule type from gets the rule type to.
void swaplinerule(zitemtree* tree, int from, int to);
// The edge tree of the view's scene and the size of its image (0 x 0 when
// none could be drawn); none without visible edges. The display settings
// and selections are given back as they were.
zitemtree* calcedgetree(zdoc_tag* doc, zview_tag* view, int* width, int* height);
