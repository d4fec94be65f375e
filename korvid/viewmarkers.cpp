/*
 * Draws markers on the current view and keeps the lists behind them. The view cursor remembers its
 * last drawn place in the screen state, so a move can take the old marker away before drawing the
 * new one. Temporary points are zero-length line items on the current document's list, and their
 * type code selects the marker kind. Pushing a recent item also adds its two end points as
 * temporary points. Window-size helpers and the fixed layer names complete the set.
 */
#include "korvid/viewmarkers.h"

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/dragpaint.h"
#include "korvid/plotqueue.h"
#include "korvid/screendraw.h"

namespace {

// The position is the index igetMfgLayerSecName_impl takes, so reordering changes what callers
// get. Too many names fail to compile, but too few leave null entries at the end.
const char* const kFixedLayerNames[kFixedMfgLayers] = {
    "L1",      "SHEET",    "DIE",      "STRIP",    "MSTRIP",   "FSTRIP",    "GUILL",   "VARNISH",
    "FINGERS", "RUBBER",   "RLAYOUT",  "RCOVER",   "BLANK",    "RULEPATH",  "USER1",   "USER2",
    "USER3",   "BLKFRAME", "BLKLTOOL", "BLKUTOOL", "BLKPUSHER", "COUNTER"};

// The recent-item stack (top first).
zitem* gRecent = nullptr;
bool gRecentReady = false;

zscreenstate* curscreen() {
  zview_tag* view = getcurview();
  return view != nullptr ? view->screenstate : nullptr;
}

bool docshown(const zdoc_tag* doc) { return doc != nullptr && doc->displayed != 0; }

// One marker at a world point; feedback takes an earlier one away.
void drawmarker(int kind, float x, float y, float value, bool feedback) {
  zview_tag* view = getcurview();
  zscreenstate* s = curscreen();
  if (view == nullptr || s == nullptr) return;
  zwnddata_tag* w = &s->wnd;
  // On a plot device, points more than 0.005 outside the visible area are skipped, and a feedback
  // request is answered with a message and then drawn as a plain marker.
  if (w->plotdevice != 0) {
    if (x < w->visxmin - 0.005f || x > w->visxmax + 0.005f || y < w->visymin - 0.005f ||
        y > w->visymax + 0.005f)
      return;
    if (feedback) {
      setmsg("ADVERS");
      feedback = false;
    }
  }
  // The flag is raised only around this one call and must be lowered again, or later drawing in
  // the window would still see it.
  if (feedback) w->markerdrawing = 1;
  drawviewmarker(view, w, kind, x, y, value, &view->disptrans1);
  if (feedback) w->markerdrawing = 0;
}

}  // namespace

void drawmarkerpair(int kind, float oldangle, float newangle, float oldx, float oldy, float newx, float newy) {
  drawmarker(kind, oldx, oldy, oldangle, true);
  drawmarker(kind, newx, newy, newangle, false);
}

void updateviewcursor() {
  zscreenstate* s = curscreen();
  if (getcurdoc() == nullptr || s == nullptr || !docshown(getcurdoc())) return;
  zviewmarker& m = s->marker;
  if (s->wnd.shown == 0 || m.on == 0 || m.suspended != 0) return;
  // The last values change only after a draw. If the cursor was drawn at (10, 10) and moves to
  // (20, 10) and (30, 10) while suspended, the next update takes away (10, 10) and draws (30, 10).
  if (m.newx == m.lastx && m.newy == m.lasty && m.newangle == m.lastangle) return;
  drawmarkerpair(1, m.lastangle, m.newangle, m.lastx, m.lasty, m.newx, m.newy);
  m.lastx = m.newx;
  m.lasty = m.newy;
  m.lastangle = m.newangle;
}

void setviewcursor(const zitem* item) {
  zscreenstate* s = curscreen();
  if (s == nullptr || item == nullptr || item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  s->marker.newx = g.endx;
  s->marker.newy = g.endy;
  s->marker.newangle = ifinishang_impl(&g);
  // The new place is stored even when the window is not shown; updateviewcursor decides whether it
  // is drawn now or by a later call.
  s->marker.on = 1;
  updateviewcursor();
}

void drawtempmarker(bool quiet, zcoord_tag point) {
  if (getcurview() == nullptr) return;
  drawmarker(3, point.x, point.y, 0.0f, !quiet);
}

void drawtempitem(bool erase, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE || getcurview() == nullptr) return;
  const zlineitem* l = asline(item);
  const int kind = l->typecode == 1 ? 3 : l->typecode == 2 ? 4 : 5;
  drawmarker(kind, l->geom.startx, l->geom.starty, 0.0f, erase);
}

void drawtempmarkers(bool quiet) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return;
  for (const zitem* it = doc->templist; it != nullptr && getcurview() != nullptr; it = it->next)
    drawtempitem(!quiet, it);
}

zdoc_tag* addtemppoint(int code, const zcoord_tag* point) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || point == nullptr) return nullptr;
  zlineitem* l = newlinexy(point->x, point->y, point->x, point->y);
  l->geom.length = 0.0f;
  // A radius of zero or less marks a straight line for the drawing code, so this point is never
  // taken for an arc.
  l->geom.radius = -1.0f;
  l->typecode = static_cast<int16_t>(code);
  l->itemnum = 0;
  // The second rule code: no rule type has it.
  l->pointage = 32767;
  appenditem(&doc->templist, l);
  doc->tempchanged = 1;
  return doc;
}

void addshowtemppoint(zcoord_tag point) {
  zdoc_tag* doc = addtemppoint(1, &point);
  // The point stays on the document's list even when it cannot be drawn now, so drawtempmarkers
  // can show it later.
  if (doc == nullptr || !docshown(doc) || getcurview() == nullptr) return;
  drawtempmarker(true, point);
}

void addshowtemppoint(zcoord_tag point, int code) {
  zdoc_tag* doc = addtemppoint(code, &point);
  if (doc == nullptr || !docshown(doc) || getcurview() == nullptr) return;
  // The marker drawtempmarkers gives a point of this code.
  drawmarker(code == 1 ? 3 : code == 2 ? 4 : 5, point.x, point.y, 0.0f, false);
}

void endtemppoints() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->templist == nullptr) return;
  zitem* last = nullptr;
  lastitem(doc->templist, &last);
  // Only the code changes and nothing is redrawn; the next drawtempitem gives this point marker
  // kind 4.
  if (last != nullptr && last->type == ITEM_LINE) asline(last)->typecode = 2;
}

void pushrecentitem(zitem* item) {
  if (!gRecentReady) {
    gRecentReady = true;
    gRecent = nullptr;
  }
  if (item == nullptr) return;
  // The stack owns the item from here on: freerecentitems deletes the whole list, so the caller
  // must not free it.
  pushitem(&gRecent, item);
  zdoc_tag* doc = getcurdoc();
  if (docshown(doc)) drawitemincurview(0, item);
  zcoord_tag s{}, e{};
  itemstartpt(item, &s);
  itemendpt(item, &e);
  addshowtemppoint(s);
  addshowtemppoint(e);
}

const zitem* toprecentitem() { return gRecentReady ? gRecent : nullptr; }

void freerecentitems() {
  idelitemlist_impl(&gRecent);
  gRecentReady = false;
}

float igetmarkersize_impl(const zwnddata_tag* window) {
  if (window == nullptr || window->shown == 0) return 2.6f;
  if (window->plotdevice != 0) {
    // A visible height of 100 gives 2.3, while 200 would give 4.6 and is capped at 2.6.
    const float size = 0.023f * (window->visymax - window->visymin);
    return size < 2.6f ? size : 2.6f;
  }
  float width = 0.0f;
  textcellwidth(&width);
  return width;
}

void setpaintmargins() {
  zscreenstate* s = curscreen();
  if (s == nullptr) return;
  // Pixels times 0.29 give millimetres: a window 1000 pixels wide extends to 290.
  s->paintextent = {0.0f, static_cast<float>(s->wnd.width) * 0.29f, 0.0f, static_cast<float>(s->wnd.height) * 0.29f};
}

int igetNumFixedMfgLayers_impl() { return kFixedMfgLayers; }

const char* igetMfgLayerSecName_impl(int index) {
  // Indexes count from 0, so 8 gives "FINGERS". The text is static and must not be freed.
  if (index < 0 || index >= kFixedMfgLayers) return nullptr;
  return kFixedLayerNames[index];
}
