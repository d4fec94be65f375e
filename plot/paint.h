// Section painting: every 2D picture of a design passes through paintsection,
// which draws one section of a document with everything below it into an
// output channel, limited to the channel's extent. Its worker walks the
// section's items through the item search and hands each to the item
// drawing; on the way it handles the section heads that group items (clip
// groups of images, colour sections) and the decorations of the view.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zview_tag;
struct zoutdevice;
struct zseldata;
struct zselitemref;
struct zplotoptions;
struct zdoc_tag;
struct zitem;
struct ztoolchain;

// The number of items drawn. The item list, when given, restricts the walk
// (and is released when the plot-command flag is set).
int paintsection(zview_tag* view, zoutdevice* ch, zenviron env, zseldata* filter, bool plotcommand,
                 zselitemref* items, const ztransform_tag* transform, const void* layers, zplotoptions* options,
                 bool endmarker);
// The walker: returns the number of items the search met.
int drawsectionitems(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const zenviron* env, const zseldata* filter,
                     zselitemref* items, int startmode, const ztransform_tag* transform, const void* layers,
                     bool windowsearch, zplotoptions* options, bool skiplayers, int rulelabelmode, zitem** collected,
                     bool endmarker);
// Empties a pending tool-rule chain: no items, no rule.
void initlinebatch(ztoolchain* chain);
// The filter's window block becomes its intersection with the extent (not
// on the screen), or the extent.
void clipfilterwindow(const zsize_tag* extent, zseldata* filter);
// The filter's window block becomes the extent mapped back through the view
// transform.
void setfilterwindow(const zsize_tag* extent, const ztransform_tag* transform, zseldata* filter);
void intersectextent(const zsize_tag* extent, zsize_tag* target);
// The names of the sections from below top down to node, ":" between them
// (the whole path from the root when top is not above node); its length.
constexpr int kPathTextSize = 512;
struct zitemtree;
int sectionpathtext(const zitemtree* node, const zitemtree* top, char* out, int capacity);
// Redraws an environment of the current view (depth lowers the filter's
// depth limit by depth - 1; depth 0, a section holding the working one,
// counts as 1).
void redrawenviron(int depth, bool windowsearch, const zenviron* env);
void redrawenvmode(const zenviron* env, bool erase, int depth);
// Redraws (or erases) the environment when the current view shows it.
void redrawenvifvisible(const zenviron* env, bool erase);
void redrawitem(int itemnumber, int second);

// The painting of the command layer's plots: the section with its filter
// and transform into the current view's channel (or the screen).
void paintsection(zenviron* env, zseldata* selection, const ztransform_tag* transform);
// The item references the plot command is kept to (none: the whole
// section); taken over, an earlier list released. Each paint walks a copy.
void setplotitems(zselitemref* items);
zselitemref* plotitemscopy();
// While set, every paint of the plot command sends the section's items
// through the command's process list (PROcess or PIPe), built afresh for
// each walk since a walk consumes its chain.
struct zoutstage;
void setplotprocess(bool on);
zoutstage* plotprocesschain(zdoc_tag* doc);
