#include "plot/echoview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/environ.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/rulegeom.h"
#include "korvid/context.h"
#include "korvid/dragpaint.h"
#include "korvid/echo.h"
#include "korvid/outdevices.h"
#include "korvid/refresh.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"
#include "korvid/viewmarkers.h"
#include "core/graphics/highlight.h"
#include "core/mfg/layoutmodel.h"
#include "plot/channels.h"
#include "plot/itemdraw.h"
#include "core/style/restorehelpers.h"
#include "plot/paint.h"
#include "plot/plothelpers.h"
#include "plot/plotlists.h"
#include "plot/plotstate.h"

namespace {

// The kind (mode word) of a marked-selection record whose section stands
// for the sheet it lies on.
constexpr int32_t kSheetSelectionKind = 20;

// Screen output units a pixel.
constexpr float kScreenPixelUnits = 0.29f;

bool shown(const zview_tag* view) {
  return view != nullptr && view->screenstate != nullptr && view->screenstate->wnd.shown != 0;
}

bool drawing(const zview_tag* view) {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && (doc->loaded & 0xff) != 0 && shown(view) && !view->plot.echooff;
}

zsize_tag mapped(const ztransform_tag* t, const zsize_tag& e) {
  zsize_tag out;
  itransextent_impl(t, &e, &out);
  return out;
}

}  // namespace

zdamagerect snapdamage(const zsize_tag& e, int32_t width, int32_t height, int widen) {
  auto trunc = [](double v) { return static_cast<int32_t>(std::trunc(std::clamp(v, -1e9, 1e9))); };
  auto floorv = [](double v) { return static_cast<int32_t>(std::floor(std::clamp(v, -1e9, 1e9))); };
  const int32_t left = trunc(e.xmin / 0.29 - 0.5);
  const int32_t right = floorv(e.xmax / 0.29 + 0.5) + 1;
  const int32_t b = trunc(e.ymin / 0.29 - 0.5);
  const int32_t m = floorv(e.ymax / 0.29 + 0.5);
  zdamagerect r{left, height - m - 1, right, height - b, {}};
  if (widen > 0) {
    r.left = std::max(0, r.left - widen);
    r.top = std::max(0, r.top - widen);
    r.right = std::min(width, r.right + widen);
    r.bottom = std::min(height, r.bottom + widen);
  }
  const int32_t bpix = height - r.bottom, mpix = height - r.top - 1;
  r.extent = zsize_tag{static_cast<float>((r.left - 0.5) * 0.29), static_cast<float>((r.right + 0.5) * 0.29),
                       static_cast<float>((bpix - 1) * 0.29), static_cast<float>((mpix + 2) * 0.29)};
  return r;
}

void drawitemincurview(zview_tag* view, const zitem* item, zplotstyle* style) {
  if (view == nullptr || item == nullptr) return;
  zoutdevice* ch = viewchannel(view);
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  itranspitem_impl(&view->disptrans1, copy);
  view->uprighttext = view->plot.options.upright;
  drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, copy, style != nullptr ? style : viewstyle(view), 0,
                 nullptr);
  drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, nullptr, nullptr, 0, nullptr);
  flushpolyline();
  view->uprighttext = 0;
  // An erased dimension may have been one of the shared extension lines and
  // chain sums: the next drawing works them out again.
  if (ch != nullptr && ch->flags[0] != 0) freedimlines(getcurdoc());
}

namespace {

// The colour of the nearest section holding the node that groups by class
// (900 to 1999): 1000 + its colour, 1000 when it has none (a class below
// 1000) or when no such section holds the node.
int enclosingcolourcode(const zitemtree* node) {
  for (const zitemtree* n = node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr) {
    if (n->header == nullptr) continue;
    const int code = n->header->classcode;
    if (code >= 900 && code <= 1999) return code > 1000 ? code : 1000;
  }
  return 1000;
}

}  // namespace

void echodrawitem(zview_tag* view, const zitemtree* section, const zitem* item, bool highlight) {
  if (view == nullptr || item == nullptr) return;
  const uint8_t saved = gwork->highlightdrawing;
  gwork->highlightdrawing = highlight ? 1 : 0;
  if (item->type == ITEM_IMAGE || item->type == ITEM_FILEWIN) {
    zoutdevice* ch = viewchannel(view);
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    itranspitem_impl(&view->disptrans1, copy);
    if (item->type == ITEM_IMAGE && !highlight) {
      drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, copy, viewstyle(view), 0, nullptr);
    } else {
      drawframe(getcurdoc(), view, ch, nullptr, copy, highlight ? 7 : (item->type == ITEM_IMAGE ? 0 : 4));
      ideleteitem_impl(&copy);
    }
    flushpolyline();
  } else {
    // An item is drawn in the print colour of the colour section holding
    // it, as the repaint draws it there; outside one, an item carrying a
    // colour code (1000 + print colour) is drawn in that colour.
    // The highlight keeps its own pen.
    const int own = item->type >= ITEM_LINE ? static_cast<const zitemhdr*>(item)->typecode : 0;
    int code = section != nullptr ? enclosingcolourcode(section) : 0;
    if (code <= 1000) code = own;
    zoutdevice* ch = viewchannel(view);
    const bool coloured = code > 1000 && code <= 1999 && !highlight && !view->plot.selstyleactive &&
                          ch != nullptr && gwork->devicekind != 0;
    if (coloured) selectprintpen(getcurdoc(), ch, code - 1000);
    // A highlight draws in the work record's highlight style.
    drawitemincurview(view, item, highlight ? gplot.highlightstyle : nullptr);
    if (coloured) {
      resetplotcolour(ch);
      gwork->penchangesheld = 0;
      gplot.penselected = 0;
    }
  }
  gwork->highlightdrawing = saved;
}

void echodrawitem(zview_tag* view, const zitem* item, bool highlight) { echodrawitem(view, nullptr, item, highlight); }

// ---- the command layer's echo entry points

bool echoenv(const zenviron* env, const zitem* item, zenviron* out) {
  icopyenviron_impl(env, out);
  if (item == nullptr || item->type != ITEM_SECTION || env->node == nullptr) return false;
  zitemtree* n = nullptr;
  finditembynum(env->node, static_cast<const zitemhdr*>(item)->itemnum, &n);
  if (n == nullptr || n->kind == TREE_LEAF || n->header == nullptr) return false;
  if (n->header->placement == nullptr) {
    out->node = n;
    return true;
  }
  // A placed design: its root, through the placement.
  const ztransform_tag outer = out->hastransform ? out->transform : ztransform_tag{0, 0, 1, 0, 0, 1};
  if (!enterenvinclude(out, n) || out->node == nullptr) {
    clearmsg();
    icopyenviron_impl(env, out);
    return false;
  }
  iaddtrans_impl(n->header->placement->transform, outer, &out->transform);
  out->hastransform = 1;
  return true;
}

bool echovisible(const zenviron* env, const zitem* item, zenviron* out, int* depth) {
  zview_tag* view = getcurview();
  *depth = 0;
  if (view == nullptr || env == nullptr || item == nullptr) return false;
  bool visible = false;
  if (item->type == ITEM_SECTION) {
    // A section number that names no section of env (a blank section
    // item) stands for env itself: every section placed in it is drawn.
    zenviron target;
    echoenv(env, item, &target);
    viewsectionrelation(&target, &visible, out, depth);
    return visible;
  }
  viewsectionrelation(env, &visible, out, depth);
  // At the view's own level the view's filter decides (its item numbers,
  // kinds and selection blocks), so an echo never shows what the next
  // repaint would leave out; deeper down the section's own number decided.
  if (visible && *depth == 1) {
    visible = item->type < ITEM_LINE || selitemsallow(&view->viewfilter, static_cast<const zitemhdr*>(item)->itemnum);
    visible = visible && itempassesselfilter(getcurdoc(), view->viewfilter, item);
  }
  return visible;
}

namespace {

// The decorations the view shows along a line or curve (item in design
// units), labelled with its section's path below the working section. The
// item is mapped in place.
void echodecorations(zview_tag* view, const zitemtree* section, zitem* item) {
  if (!view->plot.decorationsshown || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return;
  itranspitem_impl(&view->disptrans1, item);
  const int code = itemplotcode(getcurdoc(), item, viewstyle(view));
  char path[kPathTextSize];
  int length = 0;
  if (view->plot.options.pathlabels) {
    length = sectionpathtext(section, view->workenv.node, path, static_cast<int>(sizeof path));
    cutsectionpath(&view->plot.options, path, &length);
  }
  drawdecorations(view, viewchannel(view), &view->plot.options, item, length > 0 ? path : nullptr, length,
                  code % 100);
  flushpolyline();
}

}  // namespace

void echoitem(const zitem* item) {
  zview_tag* view = getcurview();
  if (!drawing(view) || item == nullptr) return;
  zenviron shownin;
  int depth = 0;
  if (!echovisible(&view->workenv, item, &shownin, &depth)) return;
  if (item->type == ITEM_SECTION) {
    redrawenvmode(&shownin, false, depth);
    if (!msgok()) clearmsg();
    return;
  }
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (view->workenv.hastransform) itranspitem_impl(&view->workenv.transform, copy);
  // One drawing pass in the device's drawing mode; a device that cannot
  // switch draws as it stands.
  setdrawmode(&view->device, true);
  if (msgis("ADVERS")) clearmsg();
  echodrawitem(view, view->workenv.node, copy, false);
  echodecorations(view, view->workenv.node, copy);
  setdrawmode(&view->device, false);
  ideleteitem_impl(&copy);
  if (!msgok()) clearmsg();
}

void eraseenvitem(const zenviron* env, const zitem* item) {
  zview_tag* view = getcurview();
  if (!drawing(view) || env == nullptr || item == nullptr) return;
  zenviron shownin;
  int depth = 0;
  // Taking away a section that cannot be found would blank all of env.
  if (item->type == ITEM_SECTION && !echoenv(env, item, &shownin)) return;
  if (!echovisible(env, item, &shownin, &depth)) return;
  // A line taken away may be one the view shows extended, and its erasing
  // cuts through the extensions drawn across it: they all go first.
  if (item->type == ITEM_LINE) deleteextenditems(view);
  zoutdevice* ch = viewchannel(view);
  if (item->type == ITEM_SECTION) {
    redrawenvmode(&shownin, true, depth);
    if (!msgok()) clearmsg();
    return;
  }
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (env->hastransform) itranspitem_impl(&env->transform, copy);
  // The negative pen draws in the background colour; the line's arrows,
  // dots and path label go with it.
  ch->flags[0] = 1;
  echodrawitem(view, env->node, copy, false);
  echodecorations(view, env->node, copy);
  ch->flags[0] = 0;
  ideleteitem_impl(&copy);
  if (!msgok()) clearmsg();
}

void echosection(const zenviron* env, int mode) {
  (void)mode;
  zview_tag* view = getcurview();
  if (!drawing(view) || env == nullptr) return;
  // Placed below the working section, it is drawn at its own depth: the
  // view's item numbers and depth limit are those of its own level.
  redrawenvifvisible(env, false);
  if (!msgok()) clearmsg();
}

void repaintdamaged() {
  zwork_tag* w = gwork;
  zview_tag* view = getcurview();
  if (w->refreshopen == 0) return;
  const zsize_tag damage = w->refresharea;
  w->refreshopen = 0;
  const zdoc_tag* doc = getcurdoc();
  if (isextentempty(&damage) || !shown(view) || doc == nullptr || (doc->loaded & 0xff) == 0) return;
  zoutdevice* ch = viewchannel(view);
  const zsize_tag window = viewextent(view);
  zsize_tag screen = mapped(&view->disptrans1, damage);
  intersectextent(&window, &screen);
  if (screen.xmin > screen.xmax || screen.ymin > screen.ymax) return;
  const zplotoptions& o = view->plot.options;
  const int widen = o.arrows ? 6 : (o.endpoints || o.screencentres || o.midpoints || o.counteroutline) ? 3 : 0;
  const zdamagerect r =
      snapdamage(screen, view->screenstate->wnd.width, viewpixelheight(view), widen);
  fillbackground(r.left, r.top, r.right, r.bottom);
  const zsize_tag savedclip = ch->extent2;
  zselblock* savedwindows = view->viewfilter.windows;
  view->viewfilter.windows = nullptr;
  setfilterwindow(&r.extent, &view->disptrans1, &view->viewfilter);
  ch->extent2 = r.extent;
  redrawenviron(1, true, &view->dispenv);
  iremselblks_impl(&view->viewfilter.windows);
  view->viewfilter.windows = savedwindows;
  ch->extent2 = savedclip;
  if (!msgok()) clearmsg();
}

namespace {

// Whether an extended item was picked in the environment: in its section
// and, inside an included document, through the same first include. Records
// that do not note where they were picked match by number alone.
bool pickedin(const zextendrec* node, const zenviron* env) {
  if (env == nullptr || node->envnode == nullptr) return true;
  if (node->envnode != env->node) return false;
  return env->depth <= 0 || node->pathnode == env->includes[1];
}

// Takes the extended items of that number off the view's first list, drawn
// away first; true when any went.
bool removeextenditems(const zenviron* env, int itemnum) {
  zview_tag* view = getcurview();
  if (view == nullptr) return false;
  bool removed = false;
  for (zextendrec** p = &view->extlist1; *p != nullptr;) {
    zextendrec* node = *p;
    if (node->lineflag == 0 && node->number == itemnum && node->item != nullptr && pickedin(node, env)) {
      eraseextenditem(view, node);
      *p = node->next;
      node->next = nullptr;
      freeextendlist(&node);
      removed = true;
      continue;
    }
    p = &node->next;
  }
  if (!msgok()) clearmsg();
  return removed;
}

}  // namespace

void dropextendmarks(const zenviron* env, int itemnum) { removeextenditems(env, itemnum); }

void eraseextenditem(zview_tag* view, const zextendrec* node) {
  zdoc_tag* doc = getcurdoc();
  if (!drawing(view) || node == nullptr || node->item == nullptr) return;
  zoutdevice* ch = viewchannel(view);
  ch->flags[0] = 1;
  echodrawitem(view, doc->workenv.node, node->item, false);
  ch->flags[0] = 0;
  // The design's own item was drawn over: it shows through again.
  if (node->text != nullptr && node->number > 0) {
    const std::string path = longstrtext(node->text);
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(path.size()), path.c_str(), &doc->workenv, &env, code);
    zitem* own = nullptr;
    if (code[0] == ' ' && msgok() && env.node != nullptr) copysectionitem(&env, node->number, &own);
    if (own != nullptr && own->type != ITEM_SECTION) {
      own->next = nullptr;
      if (env.hastransform) itranspitem_impl(&env.transform, own);
      echodrawitem(view, env.node, own, false);
    }
    if (own != nullptr) ideleteitem_impl(&own);
  }
  clearmsg();
}

void deleteextenditems(zview_tag* view) {
  if (view == nullptr) return;
  while (view->extlist1 != nullptr) {
    zextendrec* node = view->extlist1;
    view->extlist1 = node->next;
    node->next = nullptr;
    eraseextenditem(view, node);
    freeextendlist(&node);
  }
}

bool idelextenditem_impl(void* record, int itemnum) {
  bool removed = removeextenditems(static_cast<const zenviron*>(record), itemnum);
  // Line records are never taken by number; while the list holds any, the
  // expired records go as well, and that counts as a removal.
  zview_tag* view = getcurview();
  bool lines = false;
  for (const zextendrec* n = view != nullptr ? view->extlist1 : nullptr; n != nullptr; n = n->next)
    lines = lines || n->lineflag != 0;
  if (!lines) return removed;
  for (zextendrec** p = &view->extlist1; *p != nullptr;) {
    zextendrec* node = *p;
    if (node->age < 0) {
      *p = node->next;
      node->next = nullptr;
      freeextendlist(&node);
      removed = true;
      continue;
    }
    p = &node->next;
  }
  return removed;
}

void redrawdocviews(const zenviron* env, int flag) {
  (void)env;
  (void)flag;
  zview_tag* view = getcurview();
  if (!drawing(view)) return;
  clearscreen();
  zoutdevice* ch = viewchannel(view);
  ch->extent = viewextent(view);
  paintsection(view, ch, view->dispenv, &view->viewfilter, false, nullptr, &view->disptrans1, nullptr,
               &view->plot.options, false);
  flushpolyline();
  if (!msgok()) clearmsg();
}

void drawitemincurview(int flag, const zitem* item) {
  (void)flag;
  zview_tag* view = getcurview();
  if (!shown(view)) return;
  drawitemincurview(view, item, nullptr);
}

// ---- extend items

int extendlinegrips(const zgeomline& g, zcoord_tag pts[9], int kinds[9]) {
  int n = 0;
  pts[n] = {g.startx, g.starty};
  kinds[n++] = 1;
  pts[n] = {g.endx, g.endy};
  kinds[n++] = 2;
  if (g.radius <= 0.0f) {
    pts[n] = {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
    kinds[n++] = 3;
    return n;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float am = a0 + g.sweep / 2;
  pts[n] = {g.centrex + g.radius * std::cos(am), g.centrey + g.radius * std::sin(am)};
  kinds[n++] = 3;
  pts[n] = {g.centrex, g.centrey};
  kinds[n++] = 14;
  for (int q = 0; q < 4; ++q) {
    const float a = q * 1.5707964f;
    pts[n] = {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
    kinds[n++] = 10 + q;
  }
  if (std::fabs(g.sweep) < 2.827433f) {
    // The apex: where the end tangents meet.
    const float d = g.radius / std::cos(g.sweep / 2);
    pts[n] = {g.centrex + d * std::cos(am), g.centrey + d * std::sin(am)};
    kinds[n++] = 15;
  }
  return n;
}

namespace {

// The pixel width of what the view draws into: its command-layer window,
// else the window a paint lent it (the height is viewpixelheight's).
int32_t viewpixelwidth(const zview_tag* view) {
  if (view != nullptr && view->screenstate != nullptr) return view->screenstate->wnd.width;
  const zwnddata_tag* target = getoutputwindow();
  return target != nullptr ? target->width : 0;
}

// The nine points of a box (corners, side midpoints, centre) as grips.
void drawboxgrips(zview_tag* view, const zsize_tag& e, int kind) {
  if (isextentempty(&e)) return;
  for (int i = 0; i < 9; ++i) {
    const float x = e.xmin + (e.xmax - e.xmin) * (i % 3) / 2;
    const float y = e.ymin + (e.ymax - e.ymin) * (i / 3) / 2;
    drawgrip(view, {x, y}, kind);
  }
}

// An extended line runs across the whole clip extent, an extended arc is
// its whole circle; the channel clips them.
zgeomline acrossview(const zoutdevice* ch, const zgeomline& g) {
  const zsize_tag& box = ch->extent2;
  const double w = static_cast<double>(box.xmax) - box.xmin, h = static_cast<double>(box.ymax) - box.ymin;
  const double diag = std::hypot(w, h);
  if (!(diag > 0.0 && diag < 1e7) || !std::isfinite(g.length) || !(g.length > 0.0f)) return g;
  zgeomline out = g;
  if (g.radius > 0.0f) {
    out.sweep = g.sweep < 0.0f ? -6.2831855f : 6.2831855f;
    out.endx = g.startx;
    out.endy = g.starty;
    out.length = 6.2831855f * g.radius;
    return out;
  }
  const double dx = (static_cast<double>(g.endx) - g.startx) / g.length;
  const double dy = (static_cast<double>(g.endy) - g.starty) / g.length;
  const double cx = (static_cast<double>(box.xmin) + box.xmax) / 2, cy = (static_cast<double>(box.ymin) + box.ymax) / 2;
  const double reach = std::hypot(g.startx - cx, g.starty - cy) + diag;
  out.startx = static_cast<float>(g.startx - dx * reach);
  out.starty = static_cast<float>(g.starty - dy * reach);
  out.endx = static_cast<float>(g.endx + dx * reach);
  out.endy = static_cast<float>(g.endy + dy * reach);
  out.length = static_cast<float>(g.length + 2 * reach);
  return out;
}

void drawlinegrips(zview_tag* view, zoutdevice* ch, const zgeomline& g, bool grips) {
  const zgeomline across = acrossview(ch, g);
  plotgeomline(view, ch, &across, grips ? 30 : 120);
  flushpolyline();
  if (!grips) return;
  zcoord_tag pts[9];
  int kinds[9];
  const int n = extendlinegrips(g, pts, kinds);
  // The apex of a flat arc is joined to both ends, as a curve's control
  // points are.
  for (int i = 0; i < n; ++i) {
    if (kinds[i] != 15) continue;
    const zgeomline tostart = straightline(pts[i], {g.startx, g.starty});
    const zgeomline toend = straightline(pts[i], {g.endx, g.endy});
    plotgeomline(view, ch, &tostart, 60);
    plotgeomline(view, ch, &toend, 60);
    flushpolyline();
  }
  for (int i = 0; i < n; ++i) drawgrip(view, pts[i], kinds[i]);
}

}  // namespace

void drawgrip(zview_tag* view, zcoord_tag point, int kind) {
  if (view == nullptr) return;
  int32_t x, y;
  worldtoscreen(view, point, &x, &y);
  if (x < 0 || y < 0 || x > viewpixelwidth(view) || y > viewpixelheight(view)) return;
  // A dithered brush left by a coloured fill would pattern the mark.
  resetpen();
  resetbrushmode();
  drawmarker(x, y, kind);
}

namespace {

// The box a placed one-up shows: the extent of its clip group (a section of
// code 991 at its top), in the document's top-level coordinates. False for
// a section that is not placed or has no clip group.
bool placedclipbox(const zextendrec* node, zsize_tag* box) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || node->item == nullptr || node->item->type != ITEM_SECTION || node->number <= 0) return false;
  zenviron env;
  icopyenviron_impl(&doc->workenv, &env);
  if (node->text != nullptr) {
    const std::string path = longstrtext(node->text);
    char code[6];
    lookupsection(static_cast<int>(path.size()), path.c_str(), &doc->workenv, &env, code);
    if (code[0] != ' ' || env.node == nullptr) {
      clearmsg();
      return false;
    }
  }
  zitemtree* placed = nullptr;
  finditembynum(env.node, node->number, &placed);
  if (placed == nullptr || placed->header == nullptr || placed->header->placement == nullptr) return false;
  zenviron inside;
  const bool entered = echoenv(&env, node->item, &inside) && inside.node != nullptr;
  clearmsg();
  if (!entered) return false;
  zitemtree* clip = nullptr;
  foreachsectionentry(inside.node, [&](zitemtree* n) {
    if (clip == nullptr && n->kind != TREE_LEAF && n->header != nullptr && n->header->classcode == 991) clip = n;
  });
  if (clip == nullptr || isextentempty(&clip->extent)) return false;
  *box = inside.hastransform ? mapped(&inside.transform, clip->extent) : clip->extent;
  return true;
}

}  // namespace

// The paint that calls this lends the view a window and a channel for the
// call; whether the view is shown on the command layer's screen has no
// bearing on it (a desktop view has no such screen at all).
void iplotextitem_impl(const ztransform_tag* transform) {
  zview_tag* view = getcurview();
  if (view == nullptr || transform == nullptr) return;
  zoutdevice* ch = viewchannel(view);
  if (ch == nullptr) return;
  auto drawnode = [&](const zextendrec* node, bool second) {
    if (node->age < 0) return;
    if (node->lineflag != 0) {
      zgeomline g = node->line;
      transgeomline(transform, &g);
      drawlinegrips(view, ch, g, false);
      return;
    }
    if (node->item == nullptr) return;
    // The stored copy is in design units: it is mapped here, once.
    if (node->item->type == ITEM_SECTION || node->item->type == ITEM_IMAGE) {
      zsize_tag e;
      if (second && node->mode == kSheetSelectionKind && node->item->type == ITEM_SECTION)
        sheetextent(getcurdoc(), &e);
      else if (!placedclipbox(node, &e))
        iitemextent_impl(node->item, &e);
      if (isextentempty(&e) || e.xmin >= UNSETEXTENT) return;
      const zsize_tag box = mapped(transform, e);
      const int code = ashdr(node->item)->typecode;
      drawboxgrips(view, box, node->item->type == ITEM_SECTION && code >= 900 && code <= 1999 ? 27 : 18);
      return;
    }
    zitem* copy = icopyitem_impl(node->item);
    copy->next = nullptr;
    itranspitem_impl(transform, copy);
    if (copy->type == ITEM_LINE) {
      drawlinegrips(view, ch, asline(copy)->geom, true);
    } else if (copy->type == ITEM_ARROW) {
      const zarrowitem* a = static_cast<const zarrowitem*>(copy);
      drawgrip(view, a->start, 1);
      drawgrip(view, a->end, 2);
      drawgrip(view, {(a->start.x + a->end.x) / 2, (a->start.y + a->end.y) / 2}, 3);
    } else if (copy->type == ITEM_BEZIER) {
      const zcoord_tag* p = static_cast<const zbezieritem*>(copy)->p;
      const zgeomline first = straightline(p[0], p[1]), second = straightline(p[3], p[2]);
      plotgeomline(view, ch, &first, 60);
      plotgeomline(view, ch, &second, 60);
      flushpolyline();
      const zcoord_tag mid{(p[0].x + 3 * p[1].x + 3 * p[2].x + p[3].x) / 8,
                           (p[0].y + 3 * p[1].y + 3 * p[2].y + p[3].y) / 8};
      const zcoord_tag points[5] = {p[0], p[1], p[2], p[3], mid};
      const int kinds[5] = {1, 16, 17, 2, 3};
      for (int i = 0; i < 5; ++i) drawgrip(view, points[i], kinds[i]);
    } else {
      zsize_tag e;
      iitemextent_impl(copy, &e);
      drawboxgrips(view, e, 18);
    }
    ideleteitem_impl(&copy);
  };
  // The second list (selection helpers) is shown the same way, after the first.
  for (const zextendrec* node = view->extlist1; node != nullptr && msgok(); node = node->next) drawnode(node, false);
  for (const zextendrec* node = view->extlist2; node != nullptr && msgok(); node = node->next) drawnode(node, true);
  flushpolyline();
  if (!msgok()) clearmsg();
}

namespace {
// Section ends, construction lines and masks take no room; of the sections
// only image sections count as items.
void addselitemextent(const zitem* it, zsize_tag* extent) {
  if (it->type == ITEM_SECEND || it->type == ITEM_CONLINE || it->type == ITEM_MASK) return;
  if (it->type == ITEM_SECTION && static_cast<const zitemhdr*>(it)->typecode != 992) return;
  zsize_tag e;
  iitemextent_impl(it, &e);
  if (!isextentempty(&e)) unionextent(&e, extent);
}
}  // namespace

void icalcselitemsize_impl(const zselitemref* entries, zsize_tag* extent) {
  if (entries == nullptr) {
    icalcselitemsize_impl(static_cast<const zitem*>(nullptr), extent);
    return;
  }
  clearextent(extent);
  foreachrefnode(entries, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
    if (node->kind == TREE_LEAF) {
      if (node->item != nullptr) addselitemextent(node->item, extent);
    } else if (!isextentempty(&node->extent)) {
      unionextent(&node->extent, extent);
    }
  });
}

void icalcselitemsize_impl(const zitem* items, zsize_tag* extent) {
  clearextent(extent);
  auto add = [&](const zitem* it) { addselitemextent(it, extent); };
  if (items != nullptr) {
    for (const zitem* it = items; it != nullptr; it = it->next) add(it);
    return;
  }
  zview_tag* view = getcurview();
  // A folded document's view shows its 3D picture, not the items' extent.
  if (view == nullptr || is3ddocument(getcurdoc())) return;
  zsearch* s = nullptr;
  // What the view shows: its item numbers (the layers shown) count.
  startsearch(&view->dispenv, &view->viewfilter, nullptr, 1, nullptr, nullptr, 0, &s);
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION && ashdr(item)->typecode == 992) skipsearchnode(s);
    add(item);
    zitem* done = item;
    ideleteitem_impl(&done);
  }
  if (s != nullptr) endsearch(&s);
  clearmsg();
}

// ---- temporary display lists

namespace {

bool textordimension(const zitem* item) {
  return item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
}

// One pending list: coloured items in their print pen (in highlight every
// item in the highlight pen); a coloured text or dimension as a copy in the
// stand-in font of its colour class.
void drawtemplist(zview_tag* view, bool highlight, const zitem* list) {
  zoutdevice* ch = viewchannel(view);
  zdoc_tag* doc = getcurdoc();
  int last = -1;
  for (const zitem* item = list; item != nullptr; item = item->next) {
    if (item->type == ITEM_SECEND) continue;
    const int code = static_cast<const zitemhdr*>(item)->typecode;
    const bool coloured = textordimension(item) && code >= 1000;
    if (code != last || coloured) {
      if (code <= 1000 || highlight) {
        resetplotcolour(ch);
      } else {
        selectprintpen(doc, ch, code);
      }
      last = code;
    }
    if (coloured) {
      zitem* copy = icopyitem_impl(item);
      copy->next = nullptr;
      ashdr(copy)->typecode = static_cast<int16_t>(code < 2000 ? 20 : code / 1000 + 39);
      if (!highlight) selectprintpen(doc, ch, code % 1000 + 1000);
      echodrawitem(view, copy, highlight);
      ideleteitem_impl(&copy);
    } else {
      echodrawitem(view, item, highlight);
    }
  }
  resetplotcolour(ch);
}

}  // namespace

void redrawtemplists(int mode) {
  zview_tag* view = getcurview();
  // Nothing is drawn while no view shows the design (the console).
  if (!drawing(view)) return;
  const zwork_tag* w = gwork;
  for (int i = 0; i < w->refreshlistcount && i < kRefreshLists; ++i) drawtemplist(view, mode != 0, w->refreshlists[i]);
  flushpolyline();
}

void releasetempdisplay(zview_tag* view) {
  if (view != nullptr) idelitemlist_impl(&view->itemlist);
}

void settemplist(bool highlight, const zenviron* env) {
  zdoc_tag* doc = getcurdoc();
  // A highlighted list replaces one shown in the highlight pen: that one is
  // drawn plainly again first.
  if (highlight && doc != nullptr && (doc->loaded & 0xff) != 0) redrawtemplists(0);
  iclearrefreshlists();
  if (env == nullptr || env->node == nullptr) return;
  zitem* list = nullptr;
  zitem* tail = nullptr;
  if (env->node->kind == TREE_LEAF) {
    if (env->node->item != nullptr) {
      list = icopyitem_impl(env->node->item);
      list->next = nullptr;
      if (env->hastransform) itranspitem_impl(&env->transform, list);
    }
  } else {
    // The section's items as its walk gives them, in the document's
    // top-level coordinates; the section heads and ends are left out.
    zsearch* st = nullptr;
    startsearch(env, nullptr, nullptr, 0, nullptr, nullptr, 0, &st);
    while (st != nullptr && msgok()) {
      zitem* item = nullptr;
      nextsearchitem(&st, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
        ideleteitem_impl(&item);
        continue;
      }
      appenditemtail(item, &list, &tail);
    }
    if (st != nullptr) endsearch(&st);
    clearmsg();
  }
  if (list == nullptr) return;
  gwork->refreshlistcount = 1;
  gwork->refreshlists[0] = list;
  redrawtemplists(highlight ? 1 : 0);
}

void drawextenditems(zview_tag* view) {
  if (!drawing(view)) return;
  zoutdevice* ch = viewchannel(view);
  // Line records are drawn only by the paint's own pass (with their grips).
  for (const zextendrec* node = view->extlist1; node != nullptr && msgok(); node = node->next) {
    if (node->lineflag != 0 || node->item == nullptr) continue;
    zitem* copy = icopyitem_impl(node->item);
    copy->next = nullptr;
    itranspitem_impl(&view->disptrans1, copy);
    drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, copy, viewstyle(view), 0, nullptr);
  }
  drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, nullptr, nullptr, 0, nullptr);
  flushpolyline();
  if (!msgok()) clearmsg();
}

void drawpointdot(zview_tag* view, const zplotpoint* node) {
  if (view == nullptr || node == nullptr) return;
  zcoord_tag p{};
  transpoint(node->point.x, node->point.y, &view->disptrans1, &p);
  // A point has no rule of its own: it takes the pen the view's style gives
  // a plain line.
  zlineitem* probe = newlinexy(node->point.x, node->point.y, node->point.x, node->point.y);
  zitem* item = probe;
  const int code = itemplotcode(getcurdoc(), item, viewstyle(view));
  ideleteitem_impl(&item);
  if (code % 100 != 0) drawdotpen(view, p, code % 100);
}

void drawviewpoints(zview_tag* view) {
  if (!drawing(view)) return;
  for (const zplotpoint* node = view->plot.points; node != nullptr; node = node->next) drawpointdot(view, node);
  flushpolyline();
}

void drawscaledlist(zview_tag* view, const zitem* list, const ztransform_tag* transform, float xpixels,
                    float ypixels) {
  if (view == nullptr || list == nullptr || transform == nullptr) return;
  // The pixel counts as design lengths at the view's scale: one unit of the
  // list spans that many pixels whatever the zoom.
  const float det = std::fabs(transform->m11 * transform->m22 - transform->m12 * transform->m21);
  const float scale = std::sqrt(det);
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  const ztransform_tag size{0, 0, xpixels * kScreenPixelUnits / scale, 0, 0, ypixels * kScreenPixelUnits / scale};
  ztransform_tag t;
  iaddtrans_impl(size, *transform, &t);
  zoutdevice* ch = viewchannel(view);
  for (const zitem* item = list; item != nullptr && msgok(); item = item->next) {
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    itranspitem_impl(&t, copy);
    drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, copy, viewstyle(view), 0, nullptr);
  }
  drawstyleditem(getcurdoc(), view, ch, nullptr, true, nullptr, nullptr, nullptr, 0, nullptr);
  flushpolyline();
}

void drawviewsymbol(zview_tag* view) {
  if (!shown(view) || view->plot.symbol == nullptr) return;
  drawscaledlist(view, view->plot.symbol, &view->disptrans1, view->plot.symbolx, view->plot.symboly);
}

void redrawtransients() {
  zview_tag* view = getcurview();
  if (!drawing(view)) return;
  redrawtemplists(1);
  drawtempmarkers(true);
  drawextenditems(view);
  drawviewpoints(view);
  drawviewsymbol(view);
  if (!msgok()) clearmsg();
}

// Items newly selected are drawn over the picture in the highlight pen;
// removing the highlight is a repaint, so nothing is kept of them here.
void highlightitems(zitem* chain) {
  zview_tag* view = getcurview();
  if (!drawing(view) || chain == nullptr) return;
  drawtemplist(view, true, chain);
  flushpolyline();
}

void highlightnewitems(zitem* chain) { highlightitems(chain); }
