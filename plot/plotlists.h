// Item lists on output channels: the solid-fill and hatch lists a group
// section collects, free lists drawn through the section walk, the plot
// options set from the display keywords of the plot commands, and the path
// labels shortened when full paths are not asked for.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zoutdevice;
struct zplotstyle;
struct zitem;
struct zplotoptions;

void plotfilllist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, int colour, zplotstyle* style, zitem** list);
void plothatchlist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, int colour, zplotstyle* style, int klass,
                   float width, zitem** list);
void plotitemlist(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, zplotstyle* style,
                  zitem* list);
void setplotoptions(zplotoptions* options);
void cutsectionpath(const zplotoptions* options, char* path, int* length);
