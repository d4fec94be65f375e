// The panels of a folded design that lie over one another, as the overlap
// query reports them to the front end: panels cut apart only by an overlap
// seam are merged back into one, and a flexed closure of the design is put
// in front as a group of its own.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/graphics/panelset.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;
struct zitemtree;
struct zclosure;

// The index map of a merge has room for this many panels; with more no
// panel is merged.
constexpr int kMaxMergePanels = 101;

// One panel of an overlap group as the query gathers them in 3D.
struct zoverlapgroupentry {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* fold = nullptr;
  float normal[3] = {0, 0, 0};
  float point[3] = {0, 0, 0};
};

// The query's groups: entries (malloc'ed), bounds (groupcount + 1 entries,
// malloc'ed, starting at 0) and the group count; the entry count is kept
// by the caller.
struct zoverlapresult {
  zoverlapgroupentry* entries = nullptr;
  int32_t* bounds = nullptr;
  int32_t groupcount = 0;
};

// Panels of the first group joined by a seam merged; the array, the panel
// count and the bounds changed in place. The closure's style sets the
// panels' closing flags.
void mergeoverlappanels(zdoc_tag* doc, zfolddesign* design, const zclosure* closure, int32_t* bounds, int ngroups,
                        int* npanels, zpanelentry* panels);
// B joined into A across their seams (rule 101 items); B then empty.
// Nothing unless both hold seam items.
void joinatseams(zdoc_tag* doc, zitem** a, zitem** b);
// Every end of a closed chain moved onto the next item's start.
void snapchainends(zitem* items);
// The design's flexed closure put in front as group 0 (groups holding one
// of its faces taken out); the value of the closure search.
int addclosureoverlapgroup(zdoc_tag* doc, zfolddesign* design, zoverlapresult* result, int* npanels,
                           zclosure* closure);
// The unit 3D direction of the fold line on its flat face; 0 when neither
// face is flat.
int folddirection3d(zfolddesign* design, const zfold* fold, float direction[3]);
// Frees the record's trees, outlines and arrays and empties it.
void iDelOverlapPanels_impl(zpanelset* panels);
struct zview_tag;
// Panels whose outline holds the inside point of a label section (class
// 908, its "L" or else "L1" subsection; x mirrored when "SIDE" is negative)
// leave the list; the others' cover entries and the group bounds are
// renumbered. The number of panels dropped.
int overlapfilter(zdoc_tag* doc, zview_tag* view, zpanelset* list);
// The lower panel's visible part less the upper panel's outline carried by
// the transform; the upper one is noted among the lower one's covers when
// that takes more than 0.2 % of the visible area.
void cutvisiblepart(zpanelentry* upper, int upperindex, const ztransform_tag& transform, zpanelentry* lower);
// The overlap list of the current flat design from its folded copy (its
// "FOLDA.NFOLDS" must exist): every face in a stack, the stacks from the
// top panel down, the visible parts cut by the panels above. The entries
// keep outlines only (their faces go with the folded copy). 0 with the
// list cleared when the design cannot be folded or has too many faces.
int buildoverlappanels(zdoc_tag* doc, zview_tag* view, int mode, zpanelset* record);
// The last view slot showing the entry's group in which the entry counts:
// as the group's first entry, or with more than 3 % of its outline visible;
// -1 none.
int overlapslot(const zpanelset* list, int entry);
// The turn angle (radians) moved onto a main edge direction of the
// outline, modulo a quarter turn, when it lies within 2.05 degrees of one:
// the straight items longer than 4 grouped by direction, the longest
// groups first (at most four, each over 8 % of the outline's length).
// Returns the number of groups looked at.
int snapturnangle(const zitem* outline, float* angle);
// The view slots of the list from the first face of each stack (faces
// still at hand): the front from "FOLDA.VANGLE", the sides round from it,
// the top and the bottom; then each entry's slot (its side, -1 none) and
// its label's turn (in its label angle, which held its height while the
// list was built): the direction up on the screen in the face's plane.
void stackedpanelviews(zdoc_tag* doc, zpanelset* record);
