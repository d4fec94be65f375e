// Exports of the layout layers: the locked layers of a layout and which
// layout layers and one-up overlay kinds a view's class selection draws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mfg/tempoutput.h"

struct zdoc_tag;
struct zview_tag;
struct zseldata;

// Reads "STATE.OVSLK$" into the layout's locked-layer flags.
void igetLockedLayerState(zdoc_tag* doc, zview_tag* view);
// The selection's top-level block: the sections of the paths whose flag is
// set (none made when no path names a section).
void isetlayoutoverlays(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* const* paths,
                        const int32_t* flags, int count);
// result[i] 1 when the selection draws the section of path i.
void ichecklayoutoverlays(zdoc_tag* doc, zview_tag* view, const zseldata* filter, const char* const* paths,
                          int32_t* result, int count);
// result[i] 1 when the selection draws one-up overlays of kind i + 1.
void icheckoneupoverlays(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int32_t* result, int count);
// The selection's one-up overlay kinds from 25 flags (kind i + 1 by flag i).
void isetoneupoverlays(zdoc_tag* doc, zview_tag* view, zseldata* filter, const int32_t* flags, int count);
// The view's die saw selected in the section of the path: when the
// section exists it becomes the view's die-saw section, the top-level block
// goes (every section drawn) and the die saw's class 954 joins the class
// block when there is one; 0 when the section does not exist.
int isetdiesawselection(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* path);
// The die-saw selection switched off: with show, the top-level block first
// becomes the section of the path alone; then class 954 joins the class
// block, so the die saw stays drawn with its layer (a view without a class
// block draws every class already).
void ioffdiesawselection(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* path, int show);
// True when the document is a manufacturing document, its top-level section
// of the name exists and the view's selection draws it (its item number lies
// in the view's item ranges; a view without ranges draws every section, and
// so does no view).
bool islayerinview(zdoc_tag* doc, zview_tag* view, const char* name);
// The ranges of the filter's integer key in their stored order, parted by
// blanks: the low value (left out at -32767 or less), then, when the high
// value is above it, ".." and the high value (left out at 32767 or more);
// "0.." when the key has none. Key 8 keeps hundredths (205 is "2.05", 200
// "2"). The text is cut to size - 1 bytes; its length.
int igetselrangestext(const zseldata* filter, int key, char* text, int size);
// The name labels of the layout's one-ups for the view's item label mode
// (1 file name, 2 print item name) at most size high; none for mode 0.
std::vector<zoneuplabel> igetoneuplabels(zdoc_tag* doc, zview_tag* view, int mode, float size);
