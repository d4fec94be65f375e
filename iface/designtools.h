// Exported previews, measurements and references that the design tools and
// the printed-graphics pages ask for before they type their command: base
// sections, groups, stock colours, images and their clip outlines, bleed
// layers, panels and the rectangle tool's parallel side.
#pragma once

#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zimageitem;
struct zselection;
struct zselitemref;
struct zseldata;
struct zpanelset;
struct zflaplogtexts;
struct zgeomline;

int iSetBaseSection(zdoc_tag* doc, zview_tag* view, const char* path);
int icheckRoundedDims(zdoc_tag* doc, zseldata* record, zselitemref** list);
bool icheckselgroup(zdoc_tag* doc, zview_tag* view, const zselection* selection);
int icheckstockcolor(zdoc_tag* doc, zview_tag* view, int layer, int* cyan, int* magenta, int* yellow, int* black);
int iIsOutlinePieceSelected(zdoc_tag* doc, const zselection* selection, int* kind, char* text);
int ifindimageinlayer(zdoc_tag* doc, zview_tag* view, int layer, zitem** image);
int ihasonlyoneimage(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zimageitem* image, char* reftext);
int iisclipimageok(zdoc_tag* doc, zview_tag* view, const zitem* image, zselitemref* refs);
int iisclipimageok1(zdoc_tag* doc, zview_tag* view, const zitem* outline);
int ifindbleedlines(zdoc_tag* doc, zview_tag* view, int printitem, int kind, zitem** out);
void igetbleedlayertext(zdoc_tag* doc, zview_tag* view, int printitem, int kind, char* text);
int igetireflayernum(const char* reftext);
// The flap log of a bleed flap from the print area settings (no given
// points; the numeric log is not handed back).
void iGetBleedFlapLog(zdoc_tag* doc, zview_tag* view, const int* codes, zpanelset* set, const int* sides,
                      const float* angles, zflaplogtexts* texts);
int iGetSelectOverlapPanels(zdoc_tag* doc, const zselitemref* selection, zpanelset* set);
int iGetSelectPanels(zdoc_tag* doc, const zselitemref* selection);
int iFixRepeatPanels(zdoc_tag* doc, const zpanelset* set, std::string* text, std::vector<float>* values);

struct zitemtree;
// The reference of the panel edge found from the point (a panel-line tree
// searched instead of the design when given); 1 when the point lies inside
// the panel found.
int igetfillpanelpoint(zdoc_tag* doc, zview_tag* view, zitemtree* tree, zcoord_tag point, int filtermode, char* text);
// The bleed outline around the printed panels, or the print areas when point
// codes are given; the message code is always cleared.
int imakebleed(zdoc_tag* doc, zview_tag* view, zpanelset* set, zflaplogtexts* texts, const int* sides,
               const float* angles, int ncodes, float d1, float d2, float d3, bool four, float d4, float reach,
               bool setflag, const char* pointtext, const int* codes, std::vector<zitem*>* panels, zitem** result);
// For kinds 0 to 2 the panel set is filled with the stacked panels of the
// current flat design's folded copy (kind 2 drops those under labels); the
// panel lines are then added for every kind. 1 when the stacks were built
// (0 for larger kinds).
int iGetOverlapPanels(zdoc_tag* doc, zview_tag* view, int kind, int flag, zpanelset* set);
