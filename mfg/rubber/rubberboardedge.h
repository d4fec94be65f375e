// Strips of a region that runs out to the die board's edge: a strip wholly
// beyond the board on the far side of a no-rubber stretch is dropped, the
// strips either side are squared off across their width, and every strip
// is clipped to the board rectangle.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberParams;
struct zRubberTypeSelect;

void trimStripsAtBoardEdge(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout,
                           const zRubberTypeSelect* sels, int selcount, float widthlimit, const zitem* gaps,
                           zitemgroup** strips);
void clipStripsToBoard(zdoc_tag* doc, const zrubbercontext* layout, const zRubberTypeSelect* sels, int selcount,
                       float widthlimit, int mode, zitemgroup** strips);
// No item of the chain starts inside the rectangle grown by the width less
// 0.005.
bool chainOutsideRect(const zsize_tag* rect, float width, const zitem* chain);
// The strip's width across at the point: the hits of a line of 200 centred
// there along the chain's start direction; true when the pair around the
// point lies between 0.9 and 1.2 times the width apart.
bool crossingWidthAt(const zitem* chain, const zitem* edge, float width, zcoord_tag point, zcoord_tag* a,
                     zcoord_tag* b);
void replaceStripEnd(zitemgroup* strip, zitem* copy, zcoord_tag a, zcoord_tag b);
