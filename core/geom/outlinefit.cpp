/*
 * Replaces runs of neighbouring line and arc items by one arc or line, drawn from the run's start
 * through its halfway point to its end. fitpass grows each run greedily while sampled points stay
 * within the allowed deviation and the joins to the items around it remain acceptable, then stores
 * the result in the run's first item and deletes the others. simplifylist runs it at rising
 * tolerances, and simplifysection feeds it copies of a section's lines and puts the results back.
 * The pixel size in the record scales most length tests, so it must be set before a pass.
 */
#include "core/geom/outlinefit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

constexpr int16_t kCorner = 82;
constexpr double kPi = 3.14159265358979323846;

struct zvec {
  double x, y;
};

// Reads the item as a line without looking at its type, so it is valid for ITEM_LINE only.
const zgeomline& geomof(const zitem* it) { return asline(it)->geom; }
float lengthof(const zitem* it) { return geomof(it).length; }
bool iscorner(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode == kCorner; }

zvec unit(double x, double y) {
  const double l = std::sqrt(x * x + y * y);
  // A vector without direction becomes zero; turnbelow recognises that by a cross and dot product
  // that both vanish.
  if (l < 1e-12) return {0, 0};
  return {x / l, y / l};
}

// Unit tangent of travel at a point of the geometry.
zvec tangentat(const zgeomline& g, double px, double py) {
  if (g.radius < 0) return unit((double)g.endx - g.startx, (double)g.endy - g.starty);
  // The radius turned a quarter to the left is the counter-clockwise direction: at (1, 0) on a
  // circle about the origin, travel is (0, 1). A clockwise sweep reverses it.
  zvec r = unit(px - g.centrex, py - g.centrey);
  zvec t{-r.y, r.x};
  if (g.sweep < 0) t = {-t.x, -t.y};
  return t;
}

// Factor from 0.25 to 1 that makes turns between short items count less; short means under 6 p.
// Two items of 3 p give 0.75 * 0.5 * 0.5 + 0.25 = 0.4375, while 3 p beside 12 p gives 0.65 * 0.5 +
// 0.35 = 0.675.
double lengthweight(double a, double b, double p) {
  const double s = 6 * p;
  if (a >= s && b >= s) return 1;
  if (a < s && b < s) return 0.75 * (a / s) * (b / s) + 0.25;
  return 0.65 * (std::min(a, b) / s) + 0.35;
}

// Turn from the end of a to the start of b, weighted by their lengths.
bool turnbelow(const zgeomline& a, const zgeomline& b, double threshold, double p, double* angle) {
  const zvec ta = tangentat(a, a.endx, a.endy);
  const zvec tb = tangentat(b, a.endx, a.endy);
  // The cross product loses its sign, so the angle runs from 0 to pi and does not tell left from
  // right. A missing direction counts as a right angle.
  const double cr = std::fabs(ta.x * tb.y - ta.y * tb.x), dt = ta.x * tb.x + ta.y * tb.y;
  const double ang = (std::fabs(cr) < 1e-12 && std::fabs(dt) < 1e-12) ? kPi / 2 : std::atan2(cr, dt);
  if (angle != nullptr) *angle = ang;
  // The threshold is held against the weighted turn, but *angle receives the unweighted one.
  return ang * lengthweight(a.length, b.length, p) < threshold;
}

zcoord_tag pointalong(const zgeomline& g, float d) {
  zcoord_tag p;
  ipointonline_impl(&g, d, &p);
  return p;
}

// The point at distance d along the run of items from `first` to `last`.
zcoord_tag pointalongrun(const zitem* first, const zitem* last, double d) {
  for (const zitem* it = first;; it = it->next) {
    const float l = lengthof(it);
    // The last item takes whatever distance remains, cut to its length, so rounding in the summed
    // lengths cannot run past the end.
    if (d <= l || it == last) return pointalong(geomof(it), (float)std::min<double>(d, l));
    d -= l;
  }
}

// The arc from s through m to e, its sweep reduced by the fraction; straight
// when the reduced half-angle's sine is under 1e-5 or the points are in line.
zgeomline candidatearc(zcoord_tag s, zcoord_tag m, zcoord_tag e, double reduce) {
  zgeomline g{};
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  const double ax = s.x, ay = s.y, bx = m.x, by = m.y, cx = e.x, cy = e.y;
  // Divisor of the circumcentre formula below; it vanishes when the three points lie in line.
  const double dd = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const double chord = std::sqrt((cx - ax) * (cx - ax) + (cy - ay) * (cy - ay));
  auto straight = [&]() {
    g.radius = -1;
    g.sweep = 0;
    g.length = (float)chord;
    g.centrex = g.centrey = 0;
    return g;
  };
  if (std::fabs(dd) < 1e-12 || chord < 1e-9) return straight();
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / dd;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / dd;
  const double a0 = std::atan2(ay - uy, ax - ux), am = std::atan2(by - uy, bx - ux), a1 = std::atan2(cy - uy, cx - ux);
  // Counter-clockwise when m lies on the way from s to e turning left.
  const bool ccw = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0;
  auto ccwdiff = [](double from, double to) {
    double d = to - from;
    while (d < 0) d += 2 * kPi;
    while (d >= 2 * kPi) d -= 2 * kPi;
    return d;
  };
  // Measured from start to end in the direction that passes m. From (1, 0) to (-1, 0), m = (0, 1)
  // gives pi and m = (0, -1) gives -pi.
  double sweep = ccw ? ccwdiff(a0, a1) : -ccwdiff(a1, a0);
  (void)am;
  sweep *= 1 - reduce;
  const double half = std::fabs(sweep) / 2;
  if (std::sin(half) < 1e-5) return straight();
  // The ends stay fixed while the sweep shrinks, so the radius follows from the chord: a half
  // circle of radius 1 reduced by 0.5 sweeps pi/2 over the chord 2, with radius 1.414.
  const double r = chord / (2 * std::sin(half));
  const double mx = (ax + cx) / 2, my = (ay + cy) / 2;
  const double nx = -(cy - ay) / chord, ny = (cx - ax) / chord;
  const double sign = sweep > 0 ? 1 : -1;
  // The centre lies on the chord's normal, to the left for a counter-clockwise arc. For a sweep
  // above pi the cosine is negative and puts it on the other side.
  const double off = r * std::cos(half) * sign;
  g.centrex = (float)(mx + nx * off);
  g.centrey = (float)(my + ny * off);
  g.radius = (float)r;
  g.sweep = (float)sweep;
  g.length = (float)(r * std::fabs(sweep));
  return g;
}

// Distance of p from the whole line or full circle that carries c; a point beyond c's ends is not
// penalised for that.
double deviation(const zgeomline& c, zcoord_tag p) {
  if (c.radius < 0) {
    const double dx = (double)c.endx - c.startx, dy = (double)c.endy - c.starty;
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l < 1e-12) return std::hypot(p.x - c.startx, p.y - c.starty);
    return std::fabs(((double)p.x - c.startx) * dy - ((double)p.y - c.starty) * dx) / l;
  }
  return std::fabs(std::hypot((double)p.x - c.centrex, (double)p.y - c.centrey) - c.radius);
}

double bulgereduction(bool traced, double p, double total) {
  if (traced || total <= 0) return 0;
  // Short runs in generic mode are flattened most: a total of 16 p gives 0.4, 10 p or less gives
  // 0.7, and from 80 p on the arc is kept as it is.
  return std::clamp(8 * p / total - 0.1, 0.0, 0.7);
}

double alloweddev(bool traced, double x, int corners, const zgeomline& c, double p) {
  // Each corner swallowed tightens the limit: one leaves x / 1.5, two leave x / 2.5.
  if (traced) return corners > 0 ? x / (corners + 0.5) : x;
  if (c.radius < 0) return x;
  // Strongly curved arcs get less room, though short ones are spared part of the cut and no arc
  // gets less than x / 4. A sweep of 1 over 11 p gives w = 0.3 and q = 0.5, hence 0.65 x.
  double w = 1 - 0.7 * std::fabs(c.sweep);
  const double q = c.length / (22 * p);
  if (q < 1) w = w * q + 1 - q;
  return x * std::max(0.25, w);
}

// The settings of one pass: x is its tolerance, p the record's pixel size.
struct zfitctx {
  bool traced;
  double x;
  double p;
};

// One side of checkneighbours: the existing join (e1, e2) against the new
// one (n1, n2), weighted by the lengths of the existing pair.
bool sideagrees(const zfitctx& f, const zgeomline& e1, const zgeomline& e2, const zgeomline& n1,
                const zgeomline& n2, double dev) {
  const double t0 = f.traced ? 0.6 : 0.2;
  double existing = 0;
  const bool smooth = e1.length <= 0.005f || turnbelow(e1, e2, t0, f.p, &existing);
  // The short-circuit above skips the measurement for a tiny first piece, so the angle is fetched
  // here.
  if (e1.length <= 0.005f) turnbelow(e1, e2, t0, f.p, &existing);
  if (f.traced) {
    if (!smooth) return true;
    double turned;
    // The threshold is out of reach on purpose: only the angle is wanted.
    turnbelow(n1, n2, 1e30, f.p, &turned);
    // The new join may turn slightly more than the old one, and more still if the old pieces were
    // short: an existing turn of 0.1 allows 0.22 at weight 1 and 0.44 at weight 0.5.
    return turned < (1.1 * existing + 0.11) / lengthweight(e1.length, e2.length, f.p);
  }
  // At a sharp corner the fit itself must be closer, the more so the sharper it is: the factor is
  // about 1 at 1.5 and 0.125 at 2.35. The angle never exceeds pi, so the base stays positive.
  if (existing > 1.5) return dev < f.x * std::pow((3.2 - existing) / 1.7, 3);
  return !smooth || turnbelow(n1, n2, 0.1, f.p, nullptr);
}

// pv is the item before a, none when a is the first.
bool checkneighbours(const zfitctx& f, const zitem* pv, const zitem* a, const zitem* z, const zgeomline& cand,
                     double dev) {
  // A corner mark speaks for the join at its item's start, so this side looks at a's mark and the
  // other at the mark of the item after z.
  if (pv != nullptr && !iscorner(a) && lengthof(a) > 1.5 * f.p) {
    if (!sideagrees(f, geomof(pv), geomof(a), geomof(pv), cand, dev)) return false;
  }
  const zitem* n = z->next;
  if (n != nullptr && !iscorner(n) && lengthof(n) > 1.5 * f.p) {
    if (!sideagrees(f, geomof(z), geomof(n), cand, geomof(n), dev)) return false;
  }
  return true;
}

// Walks by the link rather than the item, so the head needs no special case. Other kinds of item
// stay, and the ends around a dropped piece are not moved together.
void dropshort(zitem** list) {
  zitem** link = list;
  while (*link != nullptr) {
    zitem* it = *link;
    if (it->type == ITEM_LINE && lengthof(it) < 0.01f) {
      *link = it->next;
      ideleteitem_impl(&it);
    } else {
      link = &it->next;
    }
  }
}

}  // namespace

// Sets the two tuning values only; the pixel size and the items are the caller's to fill in.
void initfitrec(zfitrec* rec) {
  rec->tune1 = -1.56f;
  rec->tune2 = 3.5f;
}

void fitpass(bool traced, float tolerance, zfitrec* rec, int16_t* merges) {
  *merges = 0;
  zfitctx f{traced, tolerance, rec->pixel};
  const double p = rec->pixel;
  zitem* pv = nullptr;
  // A merged item becomes the next one's pv and is not extended again in this pass; joining it
  // further takes another pass.
  for (zitem* a = rec->items; a != nullptr && a->next != nullptr; pv = a, a = a->next) {
    zitem* b = a->next;
    if (a->type != ITEM_LINE || b->type != ITEM_LINE) continue;
    const zgeomline& ga = geomof(a);
    const zgeomline& gb = geomof(b);
    int corners = (iscorner(a) ? 1 : 0) + (iscorner(b) ? 1 : 0);
    if (!(traced && corners > 0) && !turnbelow(ga, gb, traced ? 0.4 : 0.15, p, nullptr)) continue;
    const zcoord_tag s{ga.startx, ga.starty}, e{gb.endx, gb.endy};
    const double h = pointdistance(s, e);
    // A piece more than twice as long as the chord means the pair doubles back or nearly closes,
    // where one arc through three points is no fair substitute.
    if (ga.length > 2 * h || gb.length > 2 * h) continue;
    double total = (double)ga.length + gb.length;
    // Halfway is measured along the pieces: with lengths 2 and 6 it lies 2 into the second.
    zgeomline cand = candidatearc(s, pointalongrun(a, b, total / 2), e, bulgereduction(traced, p, total));
    double dev = deviation(cand, {ga.endx, ga.endy});
    for (double fr : {0.35, 0.65}) {
      dev = std::max(dev, deviation(cand, pointalong(ga, (float)(ga.length * fr))));
      dev = std::max(dev, deviation(cand, pointalong(gb, (float)(gb.length * fr))));
    }
    // Written as a negated comparison so that a deviation that is not a number is refused too.
    if (!(dev < alloweddev(traced, tolerance, corners, cand, p)) || !checkneighbours(f, pv, a, b, cand, dev)) continue;
    zitem* last = b;
    for (;;) {
      zitem* n = last->next;
      if (n == nullptr || n->type != ITEM_LINE) break;
      int ncorners = corners;
      // A run once started takes further items at the looser turn of both
      // modes; the deviation keeps the fit honest.
      if (traced && iscorner(n)) {
        ++ncorners;
      } else if (!turnbelow(geomof(last), geomof(n), 0.4, p, nullptr)) {
        break;
      }
      const double ntotal = total + lengthof(n);
      const zgeomline& gn = geomof(n);
      // The arc is fitted anew over the whole run from a, and every original piece is measured
      // again below, so errors do not add up as the run grows.
      zgeomline c2 = candidatearc(s, pointalongrun(a, n, ntotal / 2), {gn.endx, gn.endy},
                                  bulgereduction(traced, p, ntotal));
      double d2 = 0;
      for (zitem* it = a;; it = it->next) {
        const zgeomline& gi = geomof(it);
        d2 = std::max(d2, deviation(c2, pointalong(gi, gi.length * 0.5f)));
        if (it == n) break;
        d2 = std::max(d2, deviation(c2, {gi.endx, gi.endy}));
      }
      // The first item that fails ends the run; the last accepted candidate stands.
      if (!(d2 < alloweddev(traced, tolerance, ncorners, c2, p)) || !checkneighbours(f, pv, a, n, c2, d2)) break;
      cand = c2;
      last = n;
      total = ntotal;
      corners = ncorners;
    }
    zitem* after = last->next;
    // The run is cut off behind its last item first, or the deletion would take the rest of the
    // outline too. gb refers into a deleted item from then on; cand is a copy.
    last->next = nullptr;
    zitem* gone = a->next;
    idelitemlist_impl(&gone);
    a->next = after;
    zgeomline& g = asline(a)->geom;
    g = cand;
    if (g.radius > 0) {
      const double len = g.length;
      // Length squared over radius is about eight times the arc's bulge, so this straightens arcs
      // rising less than a tenth of p: 10 p long at radius 200 p gives 0.5 p. Long arcs of half a
      // turn or more are exempt, while radii under 1.2 p are always straightened.
      if ((len * len / g.radius < 0.8 * p && (std::fabs(g.sweep) < kPi || len < 14 * p)) || g.radius < 1.2 * p) {
        g.radius = -1;
        g.sweep = 0;
        g.length = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
      }
    }
    // This also takes a corner mark off the item, so a later pass no longer counts it as one.
    if (traced) ashdr(a)->typecode = 14;
    ++*merges;
  }
  dropshort(&rec->items);
}

void simplifylist(float x, zfitrec* rec) {
  dropshort(&rec->items);
  rec->pixel = 0.08466667f;
  initfitrec(rec);
  double total = 0;
  for (zitem* it = rec->items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) total += lengthof(it);
  // Two percent of the total length holds the tolerance down for small outlines. With x = 1, a
  // total of 100 runs passes at 0.32, 0.8 and 1; a total of 20 runs only the first, and a total of
  // 5 none.
  const double c = 0.02 * total;
  int16_t merges = 0;
  if (3 * c > 0.32 * x) fitpass(false, (float)std::min(c, 0.32 * (double)x), rec, &merges);
  if (rec->items != nullptr) {
    if (c > 0.8 * x) fitpass(false, 0.8f * x, rec, &merges);
    if (c > x) fitpass(false, x, rec, &merges);
  }
}

void simplifysection(zdoc_tag* doc, float tolerance, zitemtree* section, bool inch) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  // On screen the old pieces go and the fitted items are drawn as they are
  // added; that needs the section to be the one the view works in, whose
  // placement the drawing knows.
  zview_tag* view = guirunning ? getcurview() : nullptr;
  const bool shown = view != nullptr && view->workenv.node == section;
  // Only the lines and arcs are replaced: texts, sub-sections and placed
  // designs stay as they are, and keep their numbers.
  std::vector<int> linenumbers;
  std::vector<int> kept;
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) {
      // These numbers remain in use in the section, so the new items must step around them.
      kept.push_back(n->firstnum);
      return;
    }
    zitem* it = n->item;
    if (shown) eraseenvitem(&view->workenv, it);
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    if (lines == nullptr) {
      lines = c;
    } else {
      tail->next = c;
    }
    tail = c;
    linenumbers.push_back(n->firstnum);
  });
  if (lines == nullptr || !msgok()) {
    idelitemlist_impl(&lines);
    return;
  }
  // Deleted only after the walk has ended, since removing entries changes the tree being walked.
  for (int number : linenumbers) deleteitembynum(section, number);
  // Read before the fit, which may free the first item. Every item put back gets these values,
  // whatever its own pieces carried.
  const int16_t code = ashdr(lines)->typecode, pointage = asline(lines)->pointage;
  const uint8_t secondcode = asline(lines)->bridgeset;
  zfitrec rec{};
  rec.items = lines;
  if (inch) {
    // The lengths fixed in simplifylist are meant for the scaled size, and the tolerance applies
    // to it as well.
    ztransform_tag up = identitytrans;
    scaletransmatrix(25.4f, &up);
    for (zitem* it = rec.items; it != nullptr; it = it->next) itranspitem_impl(&up, it);
  }
  simplifylist(tolerance, &rec);
  if (inch) {
    ztransform_tag down = identitytrans;
    scaletransmatrix(0.03937008f, &down);
    for (zitem* it = rec.items; it != nullptr; it = it->next) itranspitem_impl(&down, it);
  }
  // Numbered from the step by the step, finer for many items, whatever
  // step the view prefers.
  const int step = autostepforcount(countlist(rec.items) + static_cast<int>(kept.size()));
  // With step 10 and a kept number 20, the new items become 10, 30, 40.
  int number = step;
  const auto taken = [&kept](int n) { return std::find(kept.begin(), kept.end(), n) != kept.end(); };
  for (zitem* it = rec.items; it != nullptr;) {
    while (taken(number)) number += step;
    if (!msgok()) {
      idelitemlist_impl(&it);  // what a failed insertion left is not kept
      break;
    }
    // The link is saved and cut before the insertion, so one item goes in at a time and the
    // remainder can still be freed if a message stops the loop.
    zitem* next = it->next;
    it->next = nullptr;
    ashdr(it)->typecode = code;
    asline(it)->pointage = pointage;
    ashdr(it)->itemnum = static_cast<uint16_t>(number);
    number += step;
    asline(it)->bridgeset = secondcode;
    // Bridges of the pieces do not fit the merged items: dropped, or placed
    // anew where the rule type bridges itself.
    resetitembridges(doc, it);
    additemnode(doc, it, section, nullptr);
    if (shown && msgok()) echoitem(it);
    it = next;
  }
}
