// The layout computations of tiled plots: the boxes a drawing occupies and
// their merging, the grid of tiles over a drawing, the moving of tile cuts
// so that they do not split boxes, and the margins of a tile.
//
// A box is a section-head item used as a record of an extent; box lists and
// tile lists are item lists chained by next, freed item by item.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

struct ztileparams {
  float width, height;        // a tile
  float xoverlap, yoverlap;   // merge margins
  float xextension, yextension;
  float xminimum, yminimum;
  bool xascending;            // tiles run from the left
  bool yascending;            // tiles run from the bottom
  bool rowsfirst;             // the inner loop runs along x
};

// A new box record of the extent.
zitem* newbox(const zsize_tag& extent);
const zsize_tag& boxextent(const zitem* box);
void freeboxes(zitem** list);

// Every box absorbs every later box whose extent meets it, until a pass
// changes nothing.
void mergeoverlappingboxes(zitem** list);
// A union fits a tile when it is at most a tile (plus 0.005) each way and
// encloses at most 15 % of a tile's area beyond the area of its boxes.
bool fitsintile(const ztileparams& p, const zsize_tag& u, double boxesarea);
// Merges neighbouring records (within the overlap margins) whose union
// fits a tile, taking in the records the union meets.
void mergenearboxes(const ztileparams& p, zitem** list);
// The extent of the parts of the boxes that lie inside the tile; empty when
// none touches it.
zsize_tag tilecontentextent(const zitem* boxes, const zsize_tag& tile);
// The grid of tiles over the extent in the order of the parameters, each
// cell narrowed to the boxes in it; cells without content are left out.
// The tiles are appended to *out. Tiles of size 0 or not finite give none.
void tilegrid(const zsize_tag& extent, const ztileparams& p, const zitem* boxes, zitem** out);
// Moves the cut past every box that starts within reach of it, until it no
// longer grows; then the smallest box start beyond the cut (1e10 and no
// more when there is none).
void movetilecut(const zitem* boxes, bool xaxis, float reach, float* cut, bool* more, float* nextstart);
// The tile's far edges move out by the extensions, to at least the minimum
// sizes.
void tilemargins(const ztileparams& p, const zsize_tag& in, zsize_tag* out);
// Copies of the boxes whose extents meet the extent, in reverse order.
void boxesinextent(const zitem* list, const zsize_tag& extent, zitem** out);

// The order flags of tile order code 1 to 8: rows first for 1 to 4, from
// the bottom for odd codes, from the left for 1, 2, 5 and 6.
void settileorder(int code, ztileparams* p);
// True when tile a may stay before the later tile b in plot order.
bool comparetiles(const ztileparams& p, const zsize_tag& a, const zsize_tag& b);
// Puts the tiles in plot order: passes of swaps of out-of-order pairs, at
// most 10.
void sorttiles(const ztileparams& p, zitem* tiles);
// Cuts every tile along the axis where no block would be split (the margin
// as the reach of a cut); each part shrinks to its content.
void splittiles(const zitem* boxes, bool xaxis, float margin, zitem* tiles);

// The side adjustment of a tile towards a neighbour extent lying in the
// direction (1 left, 2 below, 3 right, 4 above): the tile takes in the
// blocks of the strip between them when the union fits a page and meets no
// other tile; the tiles over the strip give it up (tiles left empty are
// removed from *tiles). True when the tile was adjusted.
bool canmergetile(const ztileparams& p, const zitem* boxes, zitem** tiles, int direction, const zsize_tag& neighbour,
                  zitem* tile);
// Widens tiles over the boxes they split, until no adjustment helps.
void fixtilesplits(const ztileparams& p, const zitem* boxes, zitem** tiles);
