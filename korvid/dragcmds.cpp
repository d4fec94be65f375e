// DRAG prepares the feedback of the next point the core waits for; GETPROMPT
// reads back the echo of one quantity of the drag element afterwards.
#include <cmath>
#include <cstring>

#include "core/geom/curves.h"
#include "core/geom/dragconstruct.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/dragcmds.h"
#include "korvid/dragstate.h"
#include "korvid/dragupdates.h"
#include "korvid/handlers.h"
#include "korvid/rubberband.h"
#include "korvid/viewdraw.h"
#include "korvid/viewmarkers.h"

namespace {

// Pixels per plot unit, the inverse of the 0.29 used in pixelx and pixely: 2.9 plot units make 10
// pixels.
constexpr float kPlotToPixel = 3.448276f;

// Without a current document, lengths are read in inches, so keyword values can still be parsed.
float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : kInchUnitScale;
}

float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// The first value of a keyword rounded to a whole number; "UIDMIS" without
// one.
bool roundedvalue(int k, int* out) {
  const zkeyslot& slot = keyslot(k);
  if (slot.valuecount <= 0) {
    setmsg("UIDMIS");
    return false;
  }
  const float v = cmdvalue(slot.firstvalue);
  // The range test comes before the rounding because lround on NaN or a huge value has no usable
  // result. Exactly 30000 passes, 30000.4 does not.
  if (!std::isfinite(v) || std::fabs(v) > 30000.0f) {
    setmsg("UIDVAL");
    return false;
  }
  *out = static_cast<int>(std::lround(v));
  return true;
}

// A point needs both its x and its y value; one number alone counts as missing. The closing msgok
// also turns a failure while reading the point into false.
bool requiredpoint(zcoord_tag* p) {
  if (!haskey(KEY_COORD) || keyslot(KEY_COORD).valuecount < 2) {
    setmsg("UIDMIS");
    return false;
  }
  getkeypoint(KEY_COORD, unitscale(), p);
  return msgok();
}

// A missing value gives 0 with a message set. Since 0 is also a valid length, callers have to test
// msgok rather than the result.
float keylength(int k) {
  float v = 0.0f;
  if (keyslot(k).valuecount <= 0) {
    setmsg("UIDMIS");
    return 0.0f;
  }
  getkeylength(k, unitscale(), &v);
  return v;
}

// Works like keylength: 0 may mean an angle of zero or a missing value, and only msgok tells them
// apart.
float keyangle(int k) {
  float v = 0.0f;
  if (keyslot(k).valuecount <= 0) {
    setmsg("UIDMIS");
    return 0.0f;
  }
  getkeyangle(k, unitscale(), &v);
  return v;
}

// The dragged quantity from its keyword (the first present); 0 for none.
int quantitykey(bool swap) {
  // The order of the rows decides when several keywords are present, and it is not the order of
  // the quantities: KEY_DTHRUX (11) is tried before KEY_DTOX (10).
  static const struct {
    int key;
    int quantity;
  } kKeys[] = {{KEY_DSTANG, 2},  {KEY_DENDANG, 3},  {KEY_DLENGTH, 4}, {KEY_DRISE, 5},
               {KEY_DRUN, 6},    {KEY_DCENRISE, 7}, {KEY_DCENRUN, 8}, {KEY_DCENX, 9},
               {KEY_DTHRUX, 11}, {KEY_DTOX, 10},    {KEY_LONG, 16}};
  for (const auto& k : kKeys)
    if (haskey(k.key)) {
      // compoundform asks for the swap when it builds the element from its other end, where start
      // angle and end angle trade places. The other quantities keep their number.
      if (swap && k.quantity == 2) return 3;
      if (swap && k.quantity == 3) return 2;
      return k.quantity;
    }
  return 0;
}

// ---- pixels of the view's window

int32_t pixelx(float plotx) { return static_cast<int32_t>(std::trunc(plotx / 0.29f + 0.5f)); }
// Window pixels count down from the top, so the scaled y is taken from the window height: in a
// window 500 high, 2.9 plot units give 500 - 10 = 490.
int32_t pixely(float ploty) {
  return viewpixelheight(getcurview()) - static_cast<int32_t>(std::trunc(ploty / 0.29f + 0.5f));
}

// A world point in plot units of the current view.
zcoord_tag toplot(zcoord_tag p) {
  // With no current view the point comes back unchanged.
  const zview_tag* view = getcurview();
  zcoord_tag out = p;
  if (view != nullptr) transpoint(p.x, p.y, &view->disptrans1, &out);
  return out;
}

// Takes plot units and returns false once the segment store reports that it is full. The outline
// functions pass that on, so that itemform can stop its search.
bool addsegment(zcoord_tag a, zcoord_tag b) {
  int full = 0;
  addrubbersegment(pixelx(a.x), pixely(a.y), pixelx(b.x), pixely(b.y), &full);
  return full == 0;
}

// The outline of a line, arc or curve in plot units as segments.
bool lineoutline(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    // A radius of zero or less marks a straight line, which needs one segment.
    if (g.radius <= 0.0f) return addsegment(s, e);
    const double q = std::sqrt(static_cast<double>(g.radius) + 1.0) * std::fabs(g.sweep) / 2.0;
    // The number of chords grows with the root of the radius and with the sweep: radius 99 and a
    // sweep of pi give 10 * 3.14 / 2 = 15.7, so 16 chords. The negated test also catches NaN,
    // which must not reach the cast.
    const int n = !(q <= 100.0) ? 100 : static_cast<int>(q) + 1;
    zcoord_tag last = s;
    for (int i = 1; i <= n; ++i) {
      // The last chord ends on the stored end point instead of a computed one, so rounding leaves
      // no gap there.
      zcoord_tag next = e;
      if (i < n) {
        // Each angle is worked out afresh from the start point, so errors do not add up along the
        // arc.
        const float a = vecangle({g.centrex, g.centrey}, s) + g.sweep * static_cast<float>(i) / static_cast<float>(n);
        next = {g.centrex + g.radius * fcos(a), g.centrey + g.radius * fsin(a)};
      }
      if (!addsegment(last, next)) return false;
      last = next;
    }
    return true;
  }
  // Whatever is not a line is read as a curve here, so callers may pass only these two types.
  const zbezieritem* b = asbezier(item);
  const zcoord_tag* p = b->p;
  const float l = dragdist(p[0], p[3]);
  float d1, d2;
  // With the ends closer than 0.005 the chord has no usable direction, and dividing by its length
  // would fail or blow up. The distances of the control points from their own ends then measure
  // the bulge.
  if (l < 0.005f) {
    d1 = dragdist(p[1], p[0]);
    d2 = dragdist(p[2], p[3]);
  } else {
    const float ux = (p[3].x - p[0].x) / l, uy = (p[3].y - p[0].y) / l;
    // Cross products with the unit chord give the signed distance of each control point from the
    // chord; the sign is dropped below.
    d1 = ux * (p[1].y - p[0].y) - uy * (p[1].x - p[0].x);
    d2 = ux * (p[2].y - p[0].y) - uy * (p[2].x - p[0].x);
  }
  // The step count follows chord length and bulge: a chord of 100 with both control points 25 away
  // gives 0.8 * sqrt(25 + 50 + 25) = 8, so 9 segments. The cap of 1000 also takes in NaN.
  const double q = 0.8 * std::sqrt(std::fabs(d1) + l / 2.0 + std::fabs(d2));
  const int n = !(q < 1000.0) ? 1000 : 1 + static_cast<int>(q);
  zcoord_tag last = p[0];
  for (int i = 1; i <= n; ++i) {
    zcoord_tag next = p[3];
    if (i < n) {
      const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
      const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
      next = {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
              b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
    }
    if (!addsegment(last, next)) return false;
    last = next;
  }
  return true;
}

bool imageoutline(const zimageitem* image) {
  // Size in millimetres from pixels and dots per inch: 300 pixels at 300 make 25.4. A resolution
  // of zero gives size 0 instead of a division by zero. The height is negated because the image
  // extends towards negative y in its own coordinates.
  const float w = image->xres > 0 ? 25.4f / static_cast<float>(image->xres) * static_cast<float>(image->width) : 0.0f;
  const float h = image->yres > 0 ? 25.4f / static_cast<float>(image->yres) * -static_cast<float>(image->height) : 0.0f;
  // An outline with corner brackets, in the image's own coordinates.
  static const float kRuns[8][6] = {
      {0, 0.75f, 0, 1, 0.25f, 1},        {0.05f, 0.75f, 0.05f, 0.95f, 0.25f, 0.95f},
      {0.75f, 1, 1, 1, 1, 0.75f},        {0.75f, 0.95f, 0.95f, 0.95f, 0.95f, 0.75f},
      {1, 0.25f, 1, 0, 0.75f, 0},        {0.95f, 0.25f, 0.95f, 0.05f, 0.75f, 0.05f},
      {0.25f, 0, 0, 0, 0, 0.25f},        {0.25f, 0.05f, 0.05f, 0.05f, 0.05f, 0.25f}};
  // Each run holds three points as fractions of width and height, and so gives two segments, 16
  // for the whole image. The image's transform is applied point by point, so a rotated image gets
  // a rotated outline.
  for (const auto& run : kRuns) {
    zcoord_tag pts[3];
    for (int i = 0; i < 3; ++i) transpoint(run[2 * i] * w, run[2 * i + 1] * h, &image->trans, &pts[i]);
    if (!addsegment(pts[0], pts[1]) || !addsegment(pts[1], pts[2])) return false;
  }
  return true;
}

bool textoutline(const zitem* item) {
  zitem* products = nullptr;
  // The text is laid out into a temporary list of lines and text cells. This function owns that
  // list and frees it below, also when the loop stops early.
  igetplottextitem_impl(getcurdoc(), getcurview(), item, &products);
  bool room = true;
  for (const zitem* p = products; p != nullptr && room && msgok(); p = p->next) {
    if (p->type == ITEM_LINE) {
      room = lineoutline(p);
    } else if (p->type == ITEM_TEXT) {
      const ztextcell& c = static_cast<const ztextitem*>(p)->cell;
      // The box is drawn 0.2 of the text size inside the cell on every side: size 10, width 50 and
      // height 10 give a margin of 2 and a box of 46 by 6.
      const float m = 0.2f * c.size;
      const float ca = fcos(c.angle), sa = fsin(c.angle);
      // The margin is applied along the text direction and across it, so the corner is right for
      // rotated text too.
      const zcoord_tag o{c.anchorx + m * ca - m * sa, c.anchory + m * sa + m * ca};
      const float along = c.width - 2.0f * m, across = c.height - 2.0f * m;
      const zcoord_tag a = o, b{o.x + along * ca, o.y + along * sa};
      const zcoord_tag cc{b.x - across * sa, b.y + across * ca}, d{o.x - across * sa, o.y + across * ca};
      room = addsegment(a, b) && addsegment(b, cc) && addsegment(cc, d) && addsegment(d, a);
    }
  }
  idelitemlist_impl(&products);
  return room;
}

// ---- the item forms

void itemform(int kind) {
  zdoc_tag* doc = getcurdoc();
  isetallselect_impl(&commandfilter);
  zcoord_tag anchor{0.0f, 0.0f};
  const bool hascoord = haskey(KEY_COORD);
  // Kind 2 takes its line from an item reference and can do without a point; the other kinds need
  // the anchor.
  if (kind != 2 && !requiredpoint(&anchor)) return;
  zenviron env{};
  getcmdsection(&env, 0);
  if (!msgok()) return;
  initselfilter(doc, 0);
  // From here on env is held, and each way out has to release it.
  if (!msgok()) {
    releasedocref(&env);
    return;
  }
  int constraint = 0;
  // KEY_AT with a value other than zero gives constraint 2. KEY_AT alone or with zero gives 1, and
  // without the keyword there is no constraint.
  if (haskey(KEY_AT)) constraint = keyslot(KEY_AT).valuecount > 0 && cmdvalue(keyslot(KEY_AT).firstvalue) != 0.0f ? 2 : 1;
  int32_t ax = 0, ay = 0;
  if (hascoord) {
    const zcoord_tag p = toplot(anchor);
    ax = static_cast<int32_t>(std::lround(p.x * kPlotToPixel));
    ay = viewpixelheight(getcurview()) - static_cast<int32_t>(std::lround(p.y * kPlotToPixel));
  }
  const zview_tag* view = getcurview();
  if (kind == 0) {
    zsearch* state = nullptr;
    // The view's transform goes to the search, and the items found are not transformed again
    // before lineoutline reads them as plot units.
    startcmdsearch(&env, &commandfilter, 0, view != nullptr ? &view->disptrans1 : nullptr, nullptr, 2, &state);
    if (!msgok()) {
      releasedocref(&env);
      return;
    }
    // The band is begun before its segments are added, while kinds 2 and 3 set their line or items
    // first and begin the band last.
    beginrubberband(ax, ay, constraint, 0);
    zitem* item = nullptr;
    bool room = true;
    while (state != nullptr && room) {
      nextsearchitem(&state, &item);
      if (item == nullptr) break;
      // The second test relies on the text and dimension types being numbered without a break from
      // ITEM_TEXT to ITEM_DIM4. Items of other types add nothing to the outline.
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER)
        room = lineoutline(item);
      else if (item->type >= ITEM_TEXT && item->type <= ITEM_DIM4)
        room = textoutline(item);
      else if (item->type == ITEM_IMAGE)
        room = imageoutline(static_cast<const zimageitem*>(item));
      // Each found item belongs to this loop and is freed before the next one is fetched.
      idelitemlist_impl(&item);
      if (!msgok()) break;
    }
    // The loop can stop with the search still open, when the segments are full or a message is
    // set, so it is closed here.
    if (state != nullptr) endsearch(&state);
  } else if (kind == 2) {
    const zkeyslot& refs = keyslot(kFreeValuesKey);
    if (refs.valuecount > 0) {
      zitem* item = nullptr;
      getkeyitemref(refs.firstvalue, refs.firsttext, &item);
      // Only a line, arc or curve has the two ends needed here. The refused item is still freed
      // below.
      if (msgok() && item != nullptr && item->type != ITEM_LINE && item->type != ITEM_BEZIER) setmsg("UILDAT");
      if (msgok() && item != nullptr) {
        // Arcs and curves are reduced to the straight line between their ends, taken from world to
        // plot units and then to pixels.
        zcoord_tag s{}, e{};
        itemstartpt(item, &s);
        itemendpt(item, &e);
        s = toplot(s);
        e = toplot(e);
        setrubberline(pixelx(s.x), pixely(s.y), pixelx(e.x), pixely(e.y));
      }
      idelitemlist_impl(&item);
    }
    if (msgok()) beginrubberband(0, 0, constraint, 2);
  } else {
    // Lines, arcs and curves that start or end at the anchor, stretched from
    // their free end.
    const bool filtered = toprecentitem() != nullptr && !seldataallkinds(&commandfilter) && !haskey(KEY_SECTION);
    // A line of zero length stands in for the anchor point, so the near search can look for items
    // within 0.005 of it.
    zlineitem* probe = newlinexy(anchor.x, anchor.y, anchor.x, anchor.y);
    probe->geom.length = 0.0f;
    zsearch* state = nullptr;
    startnearsearch(&env, probe, 0.005f, nullptr, 0, nullptr, 1, &state);
    zitem* items = nullptr;
    zitem* item = nullptr;
    while (state != nullptr && msgok()) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      bool keep = item->type == ITEM_LINE || item->type == ITEM_BEZIER;
      // Items with type code 99 skip the filter.
      if (keep && filtered && ashdr(item)->typecode != 99) keep = itempassesselfilter(doc, commandfilter, item);
      zcoord_tag s{}, e{};
      if (keep) {
        itemstartpt(item, &s);
        itemendpt(item, &e);
        // After this step the anchored end is the start and the free end is the end. An item that
        // merely passes near the anchor touches it with neither end and is dropped.
        if (samepoint(e, anchor)) {
          reverselineorbezier(item);
        } else if (!samepoint(s, anchor)) {
          keep = false;
        }
      }
      if (keep && view != nullptr) {
        itranspitem_impl(&view->disptrans1, item);
        // Plot units to window pixels, y counted down.
        const float h = static_cast<float>(viewpixelheight(view));
        // Applied after the view's transform, and without rounding: in a window 500 high the plot
        // point (29, 29) becomes (100, 400).
        const ztransform_tag topix{0.0f, h, 1.0f / 0.29f, 0.0f, 0.0f, -1.0f / 0.29f};
        itranspitem_impl(&topix, item);
      }
      if (keep) {
        itemstartpt(item, &s);
        itemendpt(item, &e);
        // Drops items whose ends fall together, except an arc that closes on itself, which still
        // has a length.
        if (samepoint(s, e) && (item->type != ITEM_LINE || asline(item)->geom.length < 0.005f)) keep = false;
      }
      if (keep)
        appenditem(&items, item);
      else
        idelitemlist_impl(&item);
    }
    if (state != nullptr) endsearch(&state);
    idelitemlist_impl(reinterpret_cast<zitem**>(&probe));
    if (msgok()) {
      // The collected list is handed to the rubber band and not freed here afterwards; only the
      // failing branch frees it.
      setrubberitems(items);
      beginrubberband(ax, ay, constraint, 3);
    } else {
      idelitemlist_impl(&items);
    }
  }
  releasedocref(&env);
}

// The curve of an item: its own, or the cubic of a line or arc.
bool curveofitem(const zitem* item, zbezieritem* curve) {
  // The result is written into the caller's own curve, so curveform can free the item straight
  // after the call.
  if (item == nullptr) return false;
  if (item->type == ITEM_BEZIER) {
    *curve = *asbezier(item);
    return true;
  }
  if (item->type != ITEM_LINE) return false;
  ilinebezier_impl(item, curve);
  return true;
}

void curveform() {
  zcoord_tag point{};
  if (!requiredpoint(&point)) return;
  zbezieritem curve{};
  bool found = false;
  const zkeyslot& refs = keyslot(kFreeValuesKey);
  if (refs.valuecount > 0) {
    zitem* item = nullptr;
    getkeyitemref(refs.firstvalue, refs.firsttext, &item);
    if (msgok()) found = curveofitem(item, &curve);
    idelitemlist_impl(&item);
  } else {
    // Without a reference the most recent item is used. It is not fetched for this command, so it
    // is not freed here.
    found = curveofitem(toprecentitem(), &curve);
  }
  // A message from reading the reference goes first; UILDAT is set only when reading went well but
  // gave no line or curve.
  if (!msgok()) return;
  if (!found) {
    setmsg("UILDAT");
    return;
  }
  // The end nearer to the given point decides the kind, 4 for the start and 5 for the end. Equal
  // distances give 5.
  const bool startend = dragdist(curve.p[0], point) < dragdist(curve.p[3], point);
  const int kind = startend ? 4 : 5;
  startcurve(kind, curve.p[0], curve.p[1], curve.p[2], curve.p[3]);
  // gcmddrag is read only after startcurve has set up the drag for this curve.
  const zcoord_tag a = kind == 4 ? gcmddrag.free : gcmddrag.third;
  beginrubberband(static_cast<int32_t>(std::lround(a.x)), static_cast<int32_t>(std::lround(a.y)), 0, kind);
}

// A fixed value or point to store once the element is started.
struct zfixed {
  int code;
  float value;
};

struct zelementplan {
  // Collected while the keywords are read and carried out by startplan at the end, so a form can
  // give up at any keyword without touching the running drag.
  zcoord_tag start;
  int kind = 0;
  int quantity = 0;
  int first = kHoldNone;
  int second = kHoldNone;
  zfixed values[8];
  int count = 0;
  zcoord_tag points[3];
  int pointcodes[3];
  int pointcount = 0;
  void value(int code, float v) {
    // Entries beyond the eighth are dropped silently. The longest case, in arcform, uses seven:
    // four for the centre, radius and start angle, then run, rise and end angle.
    if (count < 8) values[count++] = {code, v};
  }
  void point(zcoord_tag p, int which) {
    if (pointcount < 3) {
      points[pointcount] = p;
      pointcodes[pointcount++] = which;
    }
  }
};

// Starts the element and only then stores its fixed values, so that a
// failing command leaves the drag as it was.
void startplan(const zelementplan& plan) {
  startelement(plan.start, plan.kind, plan.quantity, plan.first, plan.second, haskey(KEY_MOVE));
  // Values go in the order they were added. When arcform adds a second radius, the corrected one
  // is therefore stored last.
  for (int i = 0; i < plan.count; ++i) setfixedvalue(plan.values[i].value, plan.values[i].code);
  for (int i = 0; i < plan.pointcount; ++i) setfixedpoint(plan.points[i], plan.pointcodes[i]);
}

void valueform() {
  zelementplan plan;
  if (!requiredpoint(&plan.start)) return;
  plan.kind = kFormValue;
  plan.quantity = quantitykey(false);
  float v = 0.0f;
  // Only the first keyword present in this chain is held. A bare KEY_AT asks for snapping to
  // angles instead of one fixed angle.
  if (haskey(KEY_AT)) {
    if (keyslot(KEY_AT).valuecount > 0) {
      plan.first = kHoldStartAngle;
      v = keyangle(KEY_AT);
    } else {
      plan.first = kHoldAngleSnap;
    }
  } else if (haskey(KEY_HORIZONTAL)) {
    plan.first = kHoldRun;
    v = keylength(KEY_HORIZONTAL);
  } else if (haskey(KEY_VERTICAL)) {
    plan.first = kHoldRise;
    v = keylength(KEY_VERTICAL);
  } else if (haskey(KEY_LENGTHS)) {
    plan.first = kHoldRadius;
    v = keylength(KEY_LENGTHS);
  }
  if (!msgok()) return;
  // Snapping and no hold have no number to store.
  if (plan.first != kHoldAngleSnap && plan.first != kHoldNone) plan.value(plan.first, v);
  startplan(plan);
}

void boxform() {
  zelementplan plan;
  if (!requiredpoint(&plan.start)) return;
  plan.quantity = quantitykey(false);
  if (haskey(KEY_RECT)) {
    plan.kind = kFormRect;
    // A rectangle holds one side at most; with both keywords the horizontal one wins.
    if (haskey(KEY_HORIZONTAL)) {
      plan.first = kHoldRun;
      plan.value(kHoldRun, keylength(KEY_HORIZONTAL));
    } else if (haskey(KEY_VERTICAL)) {
      plan.first = kHoldRise;
      plan.value(kHoldRise, keylength(KEY_VERTICAL));
    }
  } else {
    plan.kind = kFormCircle;
    // With KEY_THROUGH the circle holds a second point, stored under code 11. Otherwise the given
    // point itself is stored as the centre, code 9.
    if (haskey(KEY_THROUGH)) {
      if (keyslot(KEY_THROUGH).valuecount < 2) {
        setmsg("UIDMIS");
        return;
      }
      zcoord_tag through{};
      getkeypoint(KEY_THROUGH, unitscale(), &through);
      plan.first = kHoldThrough;
      plan.point(through, 11);
    } else {
      plan.point(plan.start, 9);
    }
  }
  if (!msgok()) return;
  startplan(plan);
}

void compoundform(bool cs) {
  zelementplan plan;
  zcoord_tag c{};
  if (!requiredpoint(&c)) return;
  plan.kind = cs ? kFormCS : kFormSC;
  plan.quantity = quantitykey(cs);
  if (plan.quantity == 0) {
    setmsg("UIKNAM");
    return;
  }
  // Dragging the rise or the run leaves the end open, and one of the two may be held. For other
  // quantities the end is fixed, so both run and rise are required.
  const bool side = plan.quantity == kDragRise || plan.quantity == kDragRun;
  plan.first = side ? kHoldNone : kHoldEnd;
  float run = 0.0f, rise = 0.0f;
  if (haskey(KEY_HORIZONTAL)) {
    run = keylength(KEY_HORIZONTAL);
    plan.value(kHoldRun, run);
    if (side) plan.first = kHoldRun;
  } else if (!side) {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  if (haskey(KEY_VERTICAL)) {
    rise = keylength(KEY_VERTICAL);
    plan.value(kHoldRise, rise);
    // If both are given while a side is dragged, the rise replaces the run as the held value.
    if (side) plan.first = kHoldRise;
  } else if (!side) {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  if (haskey(KEY_RADIUSS)) {
    plan.value(kHoldRadius, keylength(KEY_RADIUSS));
    plan.second = kHoldRadius;
  }
  if (!msgok()) return;
  if (haskey(KEY_AT)) {
    // Only one second condition fits: a radius, the angle at KEY_AT or the one at KEY_FINISH. Any
    // two of them conflict.
    if (plan.second != kHoldNone) {
      setmsg("UILCON");
      return;
    }
    const float a = keyangle(KEY_AT);
    // The CS form runs from the other end, so the angle at KEY_AT becomes the end angle and is
    // turned by half a circle: 0 is stored as pi. KEY_FINISH is treated the same way for the start
    // angle.
    plan.second = cs ? kHoldEndAngle : kHoldStartAngle;
    plan.value(plan.second, cs ? a + PI_F : a);
  }
  if (!msgok()) return;
  if (haskey(KEY_FINISH)) {
    if (plan.second != kHoldNone) {
      setmsg("UILCON");
      return;
    }
    const float a = keyangle(KEY_FINISH);
    plan.second = cs ? kHoldStartAngle : kHoldEndAngle;
    plan.value(plan.second, cs ? a + PI_F : a);
  }
  if (!msgok()) return;
  // The far end comes from run and rise: (10, 10) with 30 and 20 gives (40, 30). SC starts at the
  // given point and holds the far end under code 10; CS exchanges the two.
  const zcoord_tag other = side ? c : zcoord_tag{c.x + run, c.y + rise};
  plan.start = cs ? other : c;
  plan.point(cs ? c : other, 10);
  startplan(plan);
}

void arcform() {
  zelementplan plan;
  if (!requiredpoint(&plan.start)) return;
  if (haskey(KEY_LENGTHS)) {
    setmsg("UIKCON");
    return;
  }
  plan.kind = kFormArc;
  plan.quantity = quantitykey(false);
  if (plan.quantity == 0) {
    setmsg("UIKNAM");
    return;
  }
  const zcoord_tag s = plan.start;
  const bool reverse = haskey(KEY_REVERSE);
  float r = 0.0f, a = 0.0f, d = 0.0f;
  bool hasradius = false, hasangle = false;
  if (haskey(KEY_RADIUSS)) {
    r = keylength(KEY_RADIUSS);
    plan.value(kHoldRadius, r);
    plan.first = kHoldRadius;
    hasradius = true;
  }
  if (!msgok()) return;
  if (haskey(KEY_AT)) {
    a = keyangle(KEY_AT);
    if (!msgok()) return;
    plan.value(kHoldStartAngle, a);
    hasangle = true;
    if (hasradius) {
      // The centre lies at right angles to the start direction, and the sign of the radius picks
      // the side: from (0, 0) with angle 0, radius 10 gives (0, 10) and -10 gives (0, -10). Codes
      // 7 and 8 hold its offset from the start.
      const zcoord_tag centre{s.x - r * fsin(a), s.y + r * fcos(a)};
      plan.point(centre, 9);
      plan.value(7, centre.x - s.x);
      plan.value(8, centre.y - s.y);
      plan.first = kHoldCentre;
    } else {
      plan.first = kHoldStartAngle;
    }
  }
  // A centre found from the start, with its radius signed by the side it
  // lies on, as a held centre.
  auto holdcentre = [&](zcoord_tag centre) {
    float dist = 0.0f, dir = 0.0f;
    distangle(s, centre, &dist, &dir);
    // With a start angle the radius is still unknown and follows from the distance. Without one,
    // the caller has already stored it.
    if (hasangle) {
      r = fsin(dir) * fcos(a) < 0.0f ? -dist : dist;
      plan.value(kHoldRadius, r);
    }
    plan.point(centre, 9);
    plan.value(7, centre.x - s.x);
    plan.value(8, centre.y - s.y);
    plan.first = kHoldCentre;
  };
  if (haskey(KEY_DSNHORIZ)) {
    d = keylength(KEY_DSNHORIZ);
    if (!msgok()) return;
    // Radius and start angle already fix the centre, so an offset on top would define it twice.
    if (plan.first == kHoldCentre) {
      setmsg("UILDEF");
      return;
    }
    if (hasangle) {
      // The centre lies on the normal to the start direction. For a horizontal start that normal
      // is vertical, and a horizontal offset picks no point on it.
      if (std::fabs(fsin(a)) < 0.005f) {
        setmsg("UILCON");
        return;
      }
      // Finds the point of the normal at the horizontal offset d: angle 45 degrees and d = 10 from
      // the origin give (10, -10).
      holdcentre({s.x + d, s.y - d * fcos(a) / fsin(a)});
    } else if (hasradius) {
      zcoord_tag centre{s.x + d, s.y};
      // An offset at least as long as the radius leaves no room for a vertical part, so the offset
      // becomes the radius. Otherwise Pythagoras gives it: radius 5 and offset 3 put the centre 4
      // above the start, or 4 below with KEY_REVERSE.
      if (std::fabs(d) >= std::fabs(r)) {
        r = d;
        plan.value(kHoldRadius, r);
      } else {
        const float root = fsqrt(r * r - d * d);
        centre.y = reverse ? s.y - root : s.y + root;
      }
      holdcentre(centre);
    } else {
      // One offset alone does not fix the centre. It is held by itself unless KEY_DSNVERT
      // completes it below.
      plan.value(7, d);
      plan.first = kHoldCentreRun;
    }
  }
  if (haskey(KEY_DSNVERT)) {
    const float v = keylength(KEY_DSNVERT);
    if (!msgok()) return;
    if (plan.first == kHoldCentre) {
      setmsg("UILDEF");
      return;
    }
    if (hasangle) {
      // The mirrored case: a vertical start has a horizontal normal, on which a vertical offset
      // picks no point.
      if (std::fabs(fcos(a)) < 0.005f) {
        setmsg("UILCON");
        return;
      }
      holdcentre({s.x + v * fcos(a + HALFPI_F) / fsin(a + HALFPI_F), s.y + v});
    } else if (hasradius) {
      zcoord_tag centre{s.x, s.y + v};
      if (std::fabs(v) >= std::fabs(r)) {
        r = v;
        plan.value(kHoldRadius, r);
      } else {
        const float root = fsqrt(r * r - v * v);
        centre.x = reverse ? s.x - root : s.x + root;
      }
      holdcentre(centre);
    } else if (plan.first == kHoldCentreRun) {
      const zcoord_tag centre{s.x + d, s.y + v};
      float dist = 0.0f, dir = 0.0f;
      distangle(s, centre, &dist, &dir);
      // The start direction is at right angles to the line towards the centre. A centre 10
      // straight above gives angle 0 and radius 10, or pi and -10 with KEY_REVERSE.
      float start = dir + (reverse ? HALFPI_F : -HALFPI_F);
      if (start < 0.0f) start += TWOPI_F;
      if (start > TWOPI_F) start -= TWOPI_F;
      plan.value(kHoldRadius, reverse ? -dist : dist);
      plan.value(kHoldStartAngle, start);
      plan.point(centre, 9);
      // Code 7 was stored with the horizontal offset, so only the vertical one is added.
      plan.value(8, v);
      plan.first = kHoldCentre;
    } else {
      plan.value(8, v);
      plan.first = kHoldCentreRise;
    }
  }
  float run = 0.0f;
  const bool horizontal = haskey(KEY_HORIZONTAL);
  if (horizontal) {
    run = keylength(KEY_HORIZONTAL);
    if (!msgok()) return;
    plan.value(kHoldRun, run);
    plan.second = kHoldRun;
  }
  if (haskey(KEY_VERTICAL)) {
    const float rise = keylength(KEY_VERTICAL);
    if (!msgok()) return;
    plan.value(kHoldRise, rise);
    if (!horizontal) {
      plan.second = kHoldRise;
    } else if (plan.first == kHoldNone) {
      // Run and rise together fix the end point. That uses the first condition and clears the
      // second, so KEY_FINISH can still add an end angle; with anything already held first the arc
      // would be defined twice.
      plan.first = kHoldEnd;
      plan.second = kHoldNone;
      plan.point({s.x + run, s.y + rise}, 10);
    } else {
      setmsg("UILDEF");
      return;
    }
  }
  if (haskey(KEY_FINISH)) {
    const float f = keyangle(KEY_FINISH);
    if (!msgok()) return;
    plan.value(kHoldEndAngle, f);
    // The end angle takes the free second place. With a run or rise there already, the two share a
    // combined hold, but only while nothing is held first.
    if (plan.second == kHoldNone) {
      plan.second = kHoldEndAngle;
    } else if (plan.first == kHoldNone && plan.second == kHoldRun) {
      plan.second = kHoldRunEndAngle;
    } else if (plan.first == kHoldNone && plan.second == kHoldRise) {
      plan.second = kHoldRiseEndAngle;
    } else {
      setmsg("UILDEF");
      return;
    }
  }
  startplan(plan);
}

void settingsform() {
  if (haskey(KEY_AXIS)) {
    int32_t n = 0;
    getkeycount32(KEY_AXIS, &n);
    if (msgok()) setaxis(n);
  } else if (haskey(KEY_POINTSNAP)) {
    zcoord_tag p{};
    if (requiredpoint(&p)) setpointsnap(p);
  } else if (haskey(KEY_SIZES)) {
    int32_t n = 0;
    getkeycount32(KEY_SIZES, &n);
    if (!msgok()) return;
    setcapture(n);
    // The capture size is given in pixels, while the cursor tolerance is kept in plot units: 10
    // becomes 2.9.
    gcmdoptions.cursortolerance = static_cast<float>(n) * 0.29f;
  } else if (haskey(KEY_ABOUT)) {
    int n = 0;
    if (roundedvalue(KEY_ABOUT, &n)) setangleincrement(n, haskey(KEY_NEAR) ? 2 : 1);
  } else {
    // cmddrag comes here only with one of the five settings keywords, so KEY_SCALE is what
    // remains.
    int n = 0;
    if (roundedvalue(KEY_SCALE, &n)) setlengthindex(n, haskey(KEY_NEAR) ? 2 : 1);
  }
}

}  // namespace

void cmddrag() {
  const zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->displayed == 0) setmsg("UIPNOC");
  float overrun = 0.0f;
  int mode = 0;
  if (msgok() && haskey(KEY_OURUN)) {
    overrun = keylength(KEY_OURUN);
    mode = haskey(KEY_EITHER) ? 1 : 2;
  }
  // A failure resets the overrun before it is stored, so a value from an earlier command does not
  // stay in force. A command without KEY_OURUN clears it as well.
  if (!msgok()) {
    overrun = 0.0f;
    mode = 0;
  }
  setoverrun(overrun, mode);
  if (!msgok()) return;

  // The first match wins, so a settings keyword outranks any form. KEY_ARC needs a point to build
  // a new arc and otherwise drags a referenced item. With both KEY_SC and KEY_CS the SC form is
  // taken.
  if (haskey(KEY_AXIS) || haskey(KEY_POINTSNAP) || haskey(KEY_SIZES) || haskey(KEY_ABOUT) || haskey(KEY_SCALE))
    settingsform();
  else if (haskey(KEY_ARC))
    haskey(KEY_COORD) ? arcform() : itemform(2);
  else if (haskey(KEY_LN))
    itemform(3);
  else if (haskey(KEY_BEZIERS))
    curveform();
  else if (haskey(KEY_DN))
    valueform();
  else if (haskey(KEY_RECT) || haskey(KEY_CIRCLE))
    boxform();
  else if (haskey(KEY_SC) || haskey(KEY_CS))
    compoundform(!haskey(KEY_SC));
  else
    itemform(0);
}

int getdragvalue(int code, char* text, int* length, int* status) {
  // The outputs are emptied first, so text and length are defined on the early returns too.
  text[0] = '\0';
  *length = 0;
  // No value before a drag has started, unless the pointer is still in the
  // graphics window where it ended one.
  if (gcmddrag.window == 0 && lastwindowkind() != kWindowGraphics) {
    *status = -1;
    return *status;
  }
  if (gcmddrag.failure != 0) {
    *status = -2;
    return *status;
  }
  char letter = gcmddrag.format;
  int places = gcmddrag.places;
  int width = 15;
  for (int i = 0; i < gcmddrag.promptcount && i < kPromptItemsMax; ++i) {
    // The search runs on after a match, so the last prompt entry for this quantity decides.
    const zpromptitem& item = gcmddrag.prompts[i];
    if (item.code != code) continue;
    // The buffer's size is not passed in; the limit of 64 stays below the 72 characters
    // cmdgetprompt provides. Other widths fall back to 15.
    width = item.width > 0 && item.width <= 64 ? item.width : 15;
    // The letter Q stands for the drag's own format and places.
    if (item.format != 'Q') {
      letter = item.format;
      places = item.places;
    } else {
      letter = gcmddrag.format;
      places = gcmddrag.places;
    }
  }
  // Comes after the prompt entries on purpose: angles get two places whatever an entry asks for.
  if (code == kDragStartAngle || code == kDragEndAngle) places = 2;
  int direction = 0;
  dragformatlabel(code, width, places, letter, text, length, &direction);
  // The direction is shifted down by a base for each group, 6 for angles, 2 for rises and 4 for
  // runs; a direction of 7 for an angle is returned as 1.
  if (code == kDragStartAngle || code == kDragEndAngle)
    *status = direction - 6;
  else if (code == kDragRise || code == kDragCentreRise)
    *status = direction - 2;
  else if (code == kDragRun || code == kDragCentreRun)
    *status = direction - 4;
  else
    *status = direction;
  return *status;
}

void cmdgetprompt() {
  const int code = quantitykey(false);
  if (code == 0) {
    setmsg("UIDMIS");
    return;
  }
  char text[72];
  int length = 0, status = 0;
  getdragvalue(code, text, &length, &status);
  if (status == -1) {
    setmsg("UIDMIS");
    return;
  }
  if (status == -2) {
    setmsg("UILCON");
    return;
  }
  const zparsedcmd& p = gwork->parsedcmd;
  // The command needs two variables, a text one for the label and a real one for the status. They
  // are checked after the value is fetched, so a missing or failed drag is reported first.
  if (p.varnamecount < 2 || p.varnames[0].kind != VARKIND_TEXT || p.varnames[1].kind != VARKIND_REAL) {
    setmsg("UIVTYP");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  settextvar(doc, &p.varnames[0], 1, text, length);
  // If the text cannot be stored, the second variable keeps its old value.
  if (!msgok()) return;
  setrealvar(doc, &p.varnames[1], 1, static_cast<float>(status));
}
