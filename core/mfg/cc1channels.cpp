// The CC1 stage: a channel along every crease of the searched design, sorted
// into channels along and across the board's grain, joined across short
// cuts, ordered and widened into the router passes the tool needs; the
// channels of the outermost section come out as one group at its end.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/tablefilters.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/work.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Shared by the end-matching test in near, the behind-the-start test in directchannels and the
// offset calls.
constexpr float kTol = 0.005f;
// More passes than this for one channel mean widths that make no sense: the
// channel stays one pass.
constexpr int kMostPasses = 1000;

// State of one run, owned by the stage through st->data. Creases gather in along and across until
// the outermost section ends; cuts are kept only to test whether two creases may be joined.
struct zcc1setup {
  float grainangle = 0.0f;
  // In radians: pi/6, so a crease within 30 degrees of the grain counts as along it unless WGAL
  // gives another window.
  float grainwindow = 0.5235988f;
  float widthalong = 0.0f;
  float widthacross = 0.0f;
  zitem* along = nullptr;
  zitem* alongtail = nullptr;
  zitem* across = nullptr;
  zitem* acrosstail = nullptr;
  int16_t depth = 0;
  uint8_t fullsetup = 0;
  float passwidth1 = 0.0f;
  float passwidth3 = 0.0f;
  float overlap1 = 0.0f;
  float overlap3 = 0.0f;
  int16_t passoption = 2;
  int16_t tableoption = 2;
  uint8_t perforation = 0;
  zitem* cuts = nullptr;
  zitem* cutstail = nullptr;
};

// Reads one variable; a missing one clears the message when optional.
bool readvar(zdoc_tag* doc, const char* name, float scale, float* value, bool required) {
  if (readtoolvar(doc, name, scale, value)) return true;
  if (!required) clearmsg();
  return false;
}

// Tool pass width and overlap from base width, taper angle and depth.
bool toolpass(zdoc_tag* doc, const char* bas, const char* tap, const char* dep, float scale, float* width,
              float* overlap) {
  float b = 0, t = 0, d = 0, colap = 0;
  if (!readvar(doc, bas, scale, &b, true) || !readvar(doc, tap, 0.01745329f, &t, true) ||
      !readvar(doc, dep, scale, &d, true))
    return false;
  // The sloping sides add depth times tan(taper) on each side. With base 1, depth 0.5 and a taper
  // of 45 degrees the flank is 1, so the pass is 2 wide and overlaps by 1 plus COLAP.
  const double flank = 2.0 * static_cast<double>(d) * std::tan(static_cast<double>(t));
  *width = static_cast<float>(b + flank);
  if (!readvar(doc, "COLAP  ", scale, &colap, true)) return false;
  *overlap = static_cast<float>(flank) + colap;
  return true;
}

// The presence of WGAL chooses the full setup with its own tool widths. A missing required
// variable ends the reading at once, and everything not yet read keeps its default.
void readsetup(zdoc_tag* doc, zcc1setup* r) {
  const float scale = docunitscale(doc);
  float v = 0.0f;
  if (readvar(doc, "WGAL   ", 0.01745329f, &v, false)) {
    r->grainwindow = v;
    r->fullsetup = 1;
  }
  if (!readvar(doc, "TW1    ", scale, &r->widthalong, true)) return;
  // A zero width here also makes runcc1 put every crease into the along list.
  if (!readvar(doc, "TW2    ", scale, &r->widthacross, false)) r->widthacross = 0.0f;
  if (r->fullsetup) {
    if (!readvar(doc, "GRAIN  ", 1.0f, &v, true)) return;
    // Besides being the angle, a value above zero is what emitlist passes on as the grain flag.
    r->grainangle = v == 1.0f ? 1.5707961f : 0.0f;
    if (!toolpass(doc, "BAS1   ", "TAP1   ", "DEP1   ", scale, &r->passwidth1, &r->overlap1)) return;
    if (!toolpass(doc, "BAS3   ", "TAP3   ", "DEP3   ", scale, &r->passwidth3, &r->overlap3)) return;
    if (!readvar(doc, "DPOPT  ", 1.0f, &v, true)) return;
    r->passoption = v == 1.0f ? 1 : 2;
  } else {
    // With the pass as wide as the channel, channelpasses returns early and each channel stays a
    // single pass.
    r->passwidth1 = r->widthalong;
    r->passwidth3 = r->widthacross;
    r->overlap1 = r->overlap3 = 0.0f;
    r->passoption = 2;
  }
  // When this becomes 1, runcc1 no longer keeps lines of code 4 as cuts that creases can be joined
  // across.
  if (readvar(doc, "PCOPT  ", 1.0f, &v, false)) r->perforation = v < 1.5f ? 1 : 0;
  if (readvar(doc, "TRAVMP ", 1.0f, &v, false))
    r->tableoption = static_cast<int16_t>(static_cast<int>(v + 0.5f));
  else
    r->tableoption = 2;
}

// Gives 1 for along the grain and 2 for across. A radius of zero or more marks an arc, which
// always counts as across.
int grainclass(const zgeomline& g, float grain, float window) {
  if (g.radius >= 0.0f) return 2;
  const double dx = g.endx - g.startx, dy = g.endy - g.starty;
  double a = g.length < 0.000001f ? kPi / 2.0 : std::atan2(dy, dx);
  if (a < 0.0) a += 2.0 * kPi;
  double diff = a - grain;
  while (diff > kPi) diff -= 2.0 * kPi;
  while (diff <= -kPi) diff += 2.0 * kPi;
  double d = std::fabs(diff);
  // Folds opposite directions together, since a line has no preferred sense here: at 170 degrees
  // against a grain of 0 the difference becomes 10, which is inside a 30 degree window.
  if (d > kPi / 2.0) d = kPi - d;
  return window > d ? 1 : 2;
}

// Position along the straight line from its start and distance from it.
void project(const zgeomline& l, float px, float py, float* along, float* across) {
  // Positions are measured on the endless line, so along can be negative or exceed the length;
  // across is never negative.
  const float dx = l.endx - l.startx, dy = l.endy - l.starty;
  const float len = std::hypot(dx, dy);
  if (len < 1e-9f) {
    *along = 0.0f;
    *across = std::hypot(px - l.startx, py - l.starty);
    return;
  }
  const float ux = dx / len, uy = dy / len;
  *along = (px - l.startx) * ux + (py - l.starty) * uy;
  *across = std::fabs(-(px - l.startx) * uy + (py - l.starty) * ux);
}

bool near(float ax, float ay, float bx, float by) { return std::fabs(ax - bx) <= kTol && std::fabs(ay - by) <= kTol; }

// True when a straight cut runs from the end of l to the start of m, in either drawing direction.
// Arcs are passed over.
bool cutbridges(const zitem* cuts, const zgeomline& l, const zgeomline& m) {
  for (const zitem* c = cuts; c != nullptr; c = c->next) {
    const zgeomline& g = asline(c)->geom;
    if (g.radius >= 0.0f) continue;
    if ((near(g.startx, g.starty, l.endx, l.endy) && near(g.endx, g.endy, m.startx, m.starty)) ||
        (near(g.endx, g.endy, l.endx, l.endy) && near(g.startx, g.starty, m.startx, m.starty)))
      return true;
  }
  return false;
}

// Only neighbours in the list are compared, so this depends on the order in which the creases were
// collected and has to come before sorting.
void joinacrosscuts(const zcc1setup* r, zitem* list) {
  for (zitem* l = list; l != nullptr && l->next != nullptr;) {
    zitem* m = l->next;
    zgeomline& lg = asline(l)->geom;
    const zgeomline& mg = asline(m)->geom;
    bool join = false;
    if (lg.radius < 0.0f) {
      float ps, ds, pe, de;
      project(lg, mg.startx, mg.starty, &ps, &ds);
      project(lg, mg.endx, mg.endy, &pe, &de);
      // m must lie on l's line, run the same way and start less than 25.4 past l's end. For l from
      // 0 to 100, a cut from 100 to 110 and m from 110 to 200, l becomes 0 to 200.
      join = ds < 0.01f && de < 0.01f && ps > 0.0f && pe > 0.0f && pe > ps && ps < lg.length + 25.4f &&
             cutbridges(r->cuts, lg, mg);
    }
    if (!join) {
      l = m;
      continue;
    }
    // After a join l does not advance, so the lengthened channel is tested against the following
    // one and a whole chain can merge into one.
    const zcoord_tag end{mg.endx, mg.endy};
    setgeomlineend(1, &end, &lg);
    l->next = m->next;
    m->next = nullptr;
    ideleteitem_impl(&m);
  }
}

void reversechannel(zitem* c) { reversegeomline(&asline(c)->geom); }

void centre(const zitem* c, float* x, float* y) {
  zsize_tag e;
  segmentextent(&asline(c)->geom, &e);
  *x = (e.xmin + e.xmax) * 0.5f;
  *y = (e.ymin + e.ymax) * 0.5f;
}

struct zsortkey {
  zitem* item;
  float x, y;
};

// Whether b must come before a.
bool swaps(const zsortkey& a, const zsortkey& b, bool horizontal) {
  // The first pair is the position across the rows, the second the position along them. Horizontal
  // with a at (50, 10) and b at (20, 11): the rows differ by less than 2, so x decides and b goes
  // first.
  const float ap = horizontal ? a.y : a.x, bp = horizontal ? b.y : b.x;
  const float as = horizontal ? a.x : a.y, bs = horizontal ? b.x : b.y;
  if (bp > ap + 2.0f) return false;
  if (ap > bp + 2.0f) return true;
  return as > bs;
}

// Rows (or columns) with a tolerance of 2.0, in order along them, by
// neighbour swaps until a pass swaps nothing. The tolerance makes the order
// no strict one, so the result depends on the swaps made: a faster sort would
// order some layouts differently. Rows that keep swapping in a cycle stop
// after a bounded number of passes.
void sortchannels(zitem** list, bool horizontal) {
  std::vector<zsortkey> v;
  for (zitem* c = *list; c != nullptr; c = c->next) {
    zsortkey k{c, 0, 0};
    centre(c, &k.x, &k.y);
    v.push_back(k);
  }
  // With a strict order neighbour swaps settle within as many passes as there are items, so this
  // limit only cuts off orders that cycle.
  const size_t mostpasses = 2 * v.size() + 2;
  for (size_t pass = 0; pass < mostpasses; ++pass) {
    bool swapped = false;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      if (swaps(v[i], v[i + 1], horizontal)) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  zitem* tail = nullptr;
  *list = nullptr;
  // Each item's old link is cleared before it is appended, because the links still follow the
  // order before sorting.
  for (zsortkey& k : v) {
    k.item->next = nullptr;
    appenditemtail(k.item, list, &tail);
  }
}

void directchannels(zitem* list, bool horizontal, int passoption) {
  // Without option 1 each channel simply runs towards growing x, or growing y for the vertical
  // ones.
  if (passoption != 1) {
    for (zitem* c = list; c != nullptr; c = c->next) {
      const zgeomline& g = asline(c)->geom;
      if ((horizontal && g.endx < g.startx) || (!horizontal && g.endy < g.starty)) reversechannel(c);
    }
    return;
  }
  for (zitem* l = list; l != nullptr && l->next != nullptr; l = l->next) {
    zitem* m = l->next;
    const zgeomline& mg = asline(m)->geom;
    float ps, ds, pe, de;
    project(asline(l)->geom, mg.startx, mg.starty, &ps, &ds);
    project(asline(l)->geom, mg.endx, mg.endy, &pe, &de);
    // Channels 3 or more off the line of the one before are left in the direction they have.
    if (ds >= 3.0f || de >= 3.0f) continue;
    // m lies wholly behind l's start, so l is turned to run towards it. Positions count from l's
    // start, which has now moved, so both are projected again.
    if (ps < kTol && pe < kTol) {
      reversechannel(l);
      project(asline(l)->geom, mg.startx, mg.starty, &ps, &ds);
      project(asline(l)->geom, mg.endx, mg.endy, &pe, &de);
    }
    // m runs against l. If it starts at 100 and ends at 0 along l with length 100, then 100 > 0 +
    // 50 and it is turned.
    if (ps > pe + mg.length * 0.5f) reversechannel(m);
  }
}

void ordercc1channels(const zcc1setup* r, bool grain, int channelclass, int passoption, zitem** list) {
  if (*list == nullptr) return;
  joinacrosscuts(r, *list);
  // A grain angle above zero is vertical, so the channels across it are the horizontal ones; with
  // a grain angle of zero it is the channels along it.
  const bool horizontal = (grain && channelclass == 2) || (!grain && channelclass == 1);
  sortchannels(list, horizontal);
  directchannels(*list, horizontal, passoption);
}

// When the offset yields nothing, a copy at the original place stands in and the message is
// cleared, so the number of passes stays as planned.
zitem* offsetcopy(const zitem* c, float d) {
  zitem* out = nullptr;
  zcoord_tag s, e;
  offsetitem(c, d, 0, kTol, &out, &s, &e);
  if (!msgok()) clearmsg();
  if (out == nullptr) {
    out = icopyitem_impl(c);
  }
  out->next = nullptr;
  return out;
}

// Changes the geometry of the channel handed in, which the caller deletes afterwards. The result
// is a new list of passes, joined by links under option 1.
zitem* linepasses(zitem* channel, float step, int n, int passoption) {
  const float d = static_cast<float>(n - 1) * step;
  zitem* moved = nullptr;
  zcoord_tag s, e;
  // Moves the channel to one outer edge so that the other passes are offsets from there. Three
  // passes with step 2 give d = 4: the edge is at -2, the others at 0 and 2.
  offsetitem(channel, -d * 0.5f, 0, kTol, &moved, &s, &e);
  if (!msgok()) clearmsg();
  if (moved == nullptr) {
    zitem* one = icopyitem_impl(channel);
    one->next = nullptr;
    return one;
  }
  asline(channel)->geom = asline(moved)->geom;
  ideleteitem_impl(&moved);
  std::vector<zitem*> passes;
  // Under option 1 successive passes alternate in direction, so each begins at the side where the
  // one before ended.
  bool reversed = false;
  auto add = [&](float by) {
    zitem* p = offsetcopy(channel, by);
    if (reversed) reversechannel(p);
    passes.push_back(p);
  };
  // The middle passes come first, then the far edge, and the near edge last.
  for (int k = 1; k <= n - 2; ++k) {
    add(static_cast<float>(k) * step);
    if (passoption == 1) reversed = !reversed;
  }
  add(d);
  if (passoption == 1) reversed = !reversed;
  add(0.0f);
  zitem* first = nullptr;
  zitem* tail = nullptr;
  auto link = [&](const zitem* from, const zgeomline& a, const zgeomline& b) {
    zitem* l = icopyitem_impl(from);
    l->next = nullptr;
    zgeomline& g = asline(l)->geom;
    // A negative radius marks a straight line; the copied item may have been an arc, so its sweep
    // is cleared too.
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.startx = a.endx;
    g.starty = a.endy;
    g.endx = b.startx;
    g.endy = b.starty;
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    appenditemtail(l, &first, &tail);
  };
  for (size_t i = 0; i < passes.size(); ++i) {
    appenditemtail(passes[i], &first, &tail);
    if (passoption != 1) continue;
    const zgeomline& here = asline(passes[i])->geom;
    if (i + 1 < passes.size()) {
      link(passes[i], here, asline(passes[i + 1])->geom);
    } else {
      // With two passes the closing link returns to the start of the first, making a loop. With
      // more, the middle passes hold indices 0 to n - 3, and the last of them ends on the same
      // side as the final pass.
      zgeomline target = n == 2 ? asline(passes[0])->geom : asline(passes[static_cast<size_t>(n - 3)])->geom;
      if (n != 2) {
        // The closing link ends where the last middle pass ends.
        target.startx = target.endx;
        target.starty = target.endy;
      }
      link(passes[i], here, target);
    }
  }
  return first;
}

void emitlist(zcc1setup* r, zoutstage* st, zitem** list, zitem** tail, int cls, float width, float pass,
              float overlap) {
  if (*list == nullptr) return;
  // Ordering works on whole channels, so it has to come before they are split into passes. It may
  // also delete or relink the last item, which makes the stored tail stale; both pointers are
  // reset below.
  ordercc1channels(r, r->grainangle > 0.0f, cls, r->passoption, list);
  if (r->tableoption != 1) channelpasses(list, r->passoption, width, pass, overlap);
  appendtolist(st, *list);
  *list = nullptr;
  *tail = nullptr;
}

}  // namespace

// Replaces each channel by its passes. The early returns come before the list is touched, so the
// channels then stay as they are.
void channelpasses(zitem** list, int passoption, float w, float p, float v) {
  if (!(p > 0.0f) || !std::isfinite(w) || p >= w) return;
  // Limits the overlap so that each added pass gains at least 0.2 of width; otherwise the count
  // below could grow without covering the channel.
  if (p - v < 0.2f || !std::isfinite(v)) v = p - 0.2f;
  int n = 2;
  // Finds the fewest passes that cover the width. For w = 10, p = 4 and v = 1, two cover 7 and
  // three cover 10, so n is 3; the small addend absorbs rounding.
  while (w > static_cast<float>(n) * p - static_cast<float>(n - 1) * v + 0.00001f) {
    if (++n > kMostPasses) return;
  }
  // Spreads the passes evenly so that the outer ones meet the channel's edges: (10 - 4) / 2 = 3 in
  // that example, an actual overlap of 1.
  const float step = (w - p) / static_cast<float>(n - 1);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zitem* c = *list;
  *list = nullptr;
  while (c != nullptr) {
    zitem* next = c->next;
    c->next = nullptr;
    zitem* passes = linepasses(c, step, n, passoption);
    ideleteitem_impl(&c);
    while (passes != nullptr) {
      zitem* pn = passes->next;
      passes->next = nullptr;
      appenditemtail(passes, &out, &tail);
      passes = pn;
    }
    c = next;
  }
  *list = out;
}

void setupcc1(zdoc_tag* doc, zoutstage* st) {
  // Drops the data of an earlier setup first, so st->data must be null or hold a zcc1setup.
  freecc1(st);
  auto* r = new zcc1setup;
  st->data = r;
  st->state = 2;
  readsetup(doc, r);
}

// Takes the items of the search one at a time. Lines are copied into the lists, section starts and
// ends are counted, and the end of the outermost section writes the group.
void runcc1(zoutstage* st, const zitem* item) {
  auto* r = static_cast<zcc1setup*>(st->data);
  if (r == nullptr || item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    const int code = l->typecode;
    if ((code == 2 || code == 223 || code == 224)) {
      // Written as a negation so that a length that is not a number is skipped along with the very
      // short ones.
      if (!(l->geom.length > 0.1f)) return;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      clearlistbridges(c);
      asline(c)->bridgekind = 0;
      asline(c)->bridgeset = 0;
      const int cls = r->widthacross == 0.0f ? 1 : grainclass(l->geom, r->grainangle, r->grainwindow);
      asline(c)->typecode = static_cast<int16_t>(r->fullsetup ? (cls == 1 ? 100 : 101) : 40);
      if (cls == 1)
        appenditemtail(c, &r->along, &r->alongtail);
      else
        appenditemtail(c, &r->across, &r->acrosstail);
      return;
    }
    if (code == 1 || (code == 4 && r->perforation == 0)) {
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appenditemtail(c, &r->cuts, &r->cutstail);
    }
    return;
  }
  if (item->type == ITEM_SECTION) {
    ++r->depth;
    return;
  }
  if (item->type != ITEM_SECEND) return;
  // The end of an inner section only lowers the count; its creases wait for the outermost end.
  if (--r->depth > 0) return;
  // Undoes a negative count left by an end that had no matching start.
  r->depth = 0;
  appendgroupbegin(st, "          ");
  emitlist(r, st, &r->along, &r->alongtail, 1, r->widthalong, r->passwidth1, r->overlap1);
  emitlist(r, st, &r->across, &r->acrosstail, 2, r->widthacross, r->passwidth3, r->overlap3);
  appendgroupend(st);
}

void freecc1(zoutstage* st) {
  auto* r = static_cast<zcc1setup*>(st->data);
  if (r == nullptr) return;
  // Lists already written out are empty by now, while the cuts are held until this point. Clearing
  // st->data makes a second call do nothing.
  idelitemlist_impl(&r->along);
  idelitemlist_impl(&r->across);
  idelitemlist_impl(&r->cuts);
  delete r;
  st->data = nullptr;
}
