// Services of the plotting core that document plots, bitmaps, images and the
// plot commands call: painting a section, sample tiles, plot styles, 3D
// renderings, device channels and display settings: the 3D picture is the
// 3D renderer's, the others the plot library's.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zenviron;
struct zseldata;
struct zplotstyle;
struct zdoc_tag;
struct zview_tag;
struct zimageitem;
struct zoutdevice;
struct zplotoptions;   // the display settings of a plot (plotting core)
struct zdevchannel;    // an output channel of the plotting core

// Draws a section with its selection and transform into the current output.
void paintsection(zenviron* env, zseldata* selection, const ztransform_tag* transform);
// The item references the plot command is kept to (PLOt ITEMREF; none:
// the whole section); the list is taken over, an earlier one released.
// Every paint of the command walks a copy.
struct zselitemref;
void setplotitems(zselitemref* items);
// The plot command's paints pass the items through its process list
// (PROcess or PIPe) while this is set.
void setplotprocess(bool on);
// Draws the sample tiles over the plot: count rectangles of the tile's
// width and height (values 0 and 1), laid in rows of ceil(sqrt(count))
// tiles from the plot's origin (where the transform puts 0, 0), the first
// offset by the x and y gaps (values 3 and 5), each next along its row by
// the x step (value 2), each row above the last by the y step (value 4).
// The values are lengths of the plot, already scaled with it; the two
// further gaps (values 6 and 7) leave the frames as they are. Nothing is
// drawn for a tile without width or height; at most 10,000 tiles.
void drawsampletiles(const float values[8], int count, const ztransform_tag* transform);
// The plot style of that name (the default for an empty name, the first for
// an unknown one).
zplotstyle* findplotstylebyname(const char* name);
// The 3D renderer's picture of a 3D document, or none.
zimageitem* render3dimage(zdoc_tag* doc, zview_tag* view, int32_t width, int32_t height, int detail);

// Opens the output channel of a plot device by name (kind 0 a named device
// or file driver, 2 a metafile, 3 a bitmap) with a pooled device record
// whose extent is the device's area; "UDVNAM" for an unknown name.
void opendevicechannel(int kind, const char* name, zdevchannel** channel, zoutdevice** device);
// Closes a channel and clears the slot (none: nothing).
void closedevicechannel(zdevchannel** channel);
// A fresh screen plot: a pooled device record over the current view's
// window.
void newscreenplot(zoutdevice** device);
// The display keywords of the plot commands into a plot's display settings
// (made first when *options is null; freed with freeplotoptions).
void applystylekeys(zplotoptions** options);
void freeplotoptions(zplotoptions** options);
// With the keyword TILE, the plot of the section in pages of the device's
// size (tiles in the order its first value gives); true when the section
// was plotted so, false when the caller paints it as one page.
bool plotdevicetiles(zdevchannel* channel, zoutdevice* device, zenviron* env, zseldata* selection,
                     const ztransform_tag* transform);
