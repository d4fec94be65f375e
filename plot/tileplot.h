// Tiled plotting: a design larger than a page is cut into tiles laid over
// its indivisible blocks (single items, colour groups, clip groups), tiles
// shrunk to their content and put in the order the user chose; each tile is
// then plotted as one page, or shown on the screen with its frame and number.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "plot/tilelayout.h"

struct zoutdevice;
struct zseldata;
struct zplotoptions;
struct zview_tag;

// The occupied boxes of the items the current command names, in the
// environment's coordinates: clip areas whole, class sections as one box
// each (widened by their character lines and rule type 20), other items
// each a box of its own grown by 1 (images exactly).
void tileboxes(const zenviron* env, const zseldata* filter, zitem** out);
// The extent of the lines and Beziers of a list (empty when none).
zsize_tag lineextent(const zitem* list);
// The part of an image's area that lies inside the extent.
zsize_tag quadcontentextent(const zitem* image, const zsize_tag& extent);
// "Tile" n " of" count on the console line at column 1, row 8.
void tilecounter(int n, int count);
// The tile's frame in pen 7 on the channel, with its number centred in
// number mode, else with an arrow from the previous tile's centre.
void drawtileframe(zview_tag* view, zoutdevice* ch, bool number, int n, const zsize_tag* previous,
                   const zsize_tag& tile);
// The part of a clip area (a section of code 992 just handed out by the
// search) inside the tile, in output coordinates: its outline cut to the
// tile. False when the area has no outline to cut (then nothing is set).
struct zsearch;
bool clipgroupextent(zsearch* search, const zitem* area, const zsize_tag& tile, zsize_tag* out);
// Removes empty tiles and moves every edge of the others inward to the
// content the filter passes there; with the counter (a plot on the screen)
// the console line follows the tiles as they are measured.
void shrinktiles(const zenviron* env, zseldata* filter, const ztransform_tag* transform, zitem** tiles,
                 bool counter = false);
// The tiles of a plot in plot order, laid out from the blocks of the
// section ("WILNON" and none when there are no blocks).
void layouttiles(const zenviron* env, zseldata* filter, const ztransform_tag* transform, ztileparams* p, int order,
                 zitem** tiles, bool counter = false);
// The whole tiled plot; a tile's failure does not stop the next ones, the
// console answers "E", "e" or "q" after a screen tile do.
void tileplot(zoutdevice* ch, bool outlineonly, const zenviron* env, zseldata* filter,
              const ztransform_tag* transform, const void* layers, zplotoptions* options, int order,
              ztileparams params);
