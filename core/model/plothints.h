// Redraw hints of one front-end call, hung on the current view while the core
// runs: a full-redraw flag, the world extents of what changed, the items to
// draw as selected, a layout flag and words the front end keeps for itself.
//
// The front end owns the record; the core's recording operations, undo and
// redo and a few commands add to the hints of the current view. Extents are
// box nodes of the selected-item pools (selitems.h).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zboxnode;
struct zselitemref;

struct zplothints {
  uint8_t redrawall;        // redraw the whole view; no more extents are collected
  uint8_t selchanged;       // a selection operation changed the selection
  zboxnode* extents;        // newest first
  zselitemref* selitems;    // items to draw as selected
  int16_t hintword1;        // front-end words: zeroed by init and clear
  int32_t hintword2;
  int16_t hintword3;        // clear resets its low byte only
  uint8_t layoutchanged;    // the layout of one-ups changed
  int32_t hintmode;         // 2 after init; clear leaves it
};

// Items wider than their geometry on screen: special rules by their width,
// bridged lines by their bridges, and the wide-lines view option.
constexpr float kSpecialRuleMargin = 3.0f;
constexpr float kWideLineMargin = 8.7f;
constexpr float kStrokeWidthFactor = 2.1f;

// ---- record operations
zplothints* iinitplothints_impl(zplothints* hints);
int iclearplothints_impl(zplothints* hints);
// Pushes a copy of the extent unless it is empty or the hints redraw all.
zboxnode* iaddplothintsextent_impl(zplothints* hints, const zsize_tag* extent);
// Merges every extent into the first one.
void mergehints(zplothints* hints);

// ---- the current view's hints (nothing without a view that carries hints)
zplothints* curviewhints();
void hintredrawall();
void marklayoutchanged(zdoc_tag* doc);
// After a colour was added to the document's colour table: the view redraws
// as a whole, and so does an undo or redo of the open step.
void flagcolourchange(zdoc_tag* doc);
// An item as it is now, in top-level coordinates (env's transform applied
// when given).
void hintitem(const zitem* item, const zenviron* env = nullptr);
// An item about to change, held by its tree node.
void hintsaveditem(zdoc_tag* doc, const zitemtree* node, const zitem* item, const zenviron* env = nullptr);
// The items first..last of a section, widened by margin.
void hintrange(zdoc_tag* doc, const zenviron* env, int first, int last, float margin = 0.0f);
// A selected-item reference to the item.
void hintselected(const zenviron* env, int itemnum);
// An extent in the section's coordinates.
void hintextent(const zsize_tag* extent, const zenviron* env = nullptr);
// An item of another document than the current one (a one-up's design,
// reached through the layout) changed under the current view: the view's
// selection is shown anew (selection-changed flag) over the section's extent.
// Nothing without hints on the current view or for the current document.
void refreshviewitemrecord(const zenviron* env);

// ---- widened extents
// A line or Bezier item widened for its special rule (true) or its bridges.
bool widenforrules(zdoc_tag* doc, const zitem* item, zsize_tag* extent);
// A tree node's extent widened as the items under it draw.
void widenednodeextent(zdoc_tag* doc, const zitemtree* node, zsize_tag* extent);

// ---- layouts
int steplayouthints(zdoc_tag* doc, zplothints* hints, zplothints* out);
void updateviewlayouthints(zdoc_tag* doc);

// ---- caliper and temporary dimensions
int iSetCaliperChanged_impl(zdoc_tag* doc, zplothints* hints, float caliper);
void ideletetempdims_impl(zdoc_tag* doc, zview_tag* view, zplothints* hints);
