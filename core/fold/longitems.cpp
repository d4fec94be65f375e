// Arc refit of segment runs, stray cuts along creases and long items.
#include "core/fold/longitems.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/fold/overlayfilters.h"
#include "core/geom/arcs.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/fold/foldscene.h"
#include "core/geom/projections.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/environ.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

// Tolerance per axis for two ends to meet, and also the shortest length that still has a
// direction.
constexpr float kJoin = 0.005f;

// A negative radius marks a straight line; the other functions here rely on the same convention.
bool straightline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius < 0.0f; }

const zgeomline& geomof(const zitem* i) { return static_cast<const zlineitem*>(i)->geom; }

bool joinsat(float ax, float ay, float bx, float by) { return std::fabs(ax - bx) < kJoin && std::fabs(ay - by) < kJoin; }

zcoord_tag direction(const zgeomline& g) {
  // Written as a negated test so that a NaN length also ends here. The zero vector gives a dot
  // product of 0, which fails the turn test in startsrun.
  if (!(g.length >= kJoin)) return {0, 0};
  return {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
}

float distancetoarc(zcoord_tag p, const zgeomline& arc) {
  zcoord_tag q{};
  float pos = 0.0f, d = 0.0f;
  iprojpoint_impl(p, &arc, &q, &pos, &d);
  return std::fabs(d);
}

// A run opens with two short straight segments of equal length and equal code that meet end to
// start and turn only slightly.
bool startsrun(const zitem* p, const zitem* q, float maxlen) {
  if (!straightline(p) || !straightline(q)) return false;
  const zgeomline& a = geomof(p);
  const zgeomline& b = geomof(q);
  if (!(a.length < maxlen) || !(b.length < maxlen)) return false;
  if (!(std::fabs(a.length - b.length) < kJoin)) return false;
  if (!joinsat(a.endx, a.endy, b.startx, b.starty)) return false;
  const int rule = static_cast<const zitemhdr*>(p)->typecode;
  if (rule != static_cast<const zitemhdr*>(q)->typecode) return false;
  const zcoord_tag u = direction(a), v = direction(b);
  const float c = u.x * v.x + u.y * v.y;
  // The dot product is the cosine of the turn: 0.8 allows about 37 degrees for codes 1 and 261,
  // 0.97 about 14 degrees for the others.
  return c > (rule == 1 || rule == 261 ? 0.8f : 0.97f);
}

}  // namespace

// Replaces runs of equal short segments by one arc, in place. The first segment's node is reused
// for the arc, so the caller's head pointer stays valid.
void refitarcs(zitem* chain, float dev, float maxlen) {
  zitem* p = chain;
  while (p != nullptr) {
    zitem* q = p->next;
    if (q == nullptr || !startsrun(p, q, maxlen)) {
      p = q;
      continue;
    }
    const float len = geomof(p).length;
    zitem* e = q;
    int n = 2;
    // Lengths are compared with the first segment, not the previous one, so small differences
    // cannot add up along the run. Turn and code are not tested here; a run that does not follow
    // an arc is rejected by the fit below.
    while (e->next != nullptr && e->next->type == ITEM_LINE && std::fabs(geomof(e->next).length - len) < 0.01f &&
           joinsat(geomof(e).endx, geomof(e).endy, geomof(e->next).startx, geomof(e->next).starty)) {
      e = e->next;
      ++n;
    }
    zitem* mid = p;
    // Stops at the segment whose end is the middle joint: for n = 2 that is p itself, for n = 6
    // the third segment.
    for (int k = 1; k < n / 2; ++k) mid = mid->next;
    const zgeomline& gp = geomof(p);
    const zgeomline& gm = geomof(mid);
    const zgeomline& ge = geomof(e);
    const zcoord_tag a{gp.startx, gp.starty}, m{gm.endx, gm.endy}, z{ge.endx, ge.endy};
    // Starts as a copy of the first segment, so what the fit does not set keeps that segment's
    // values.
    zgeomline arc = gp;
    arc3points(&a, &m, &z, &arc);
    if (joinsat(a.x, a.y, z.x, z.y) && arc.radius > 0.0f) {
      // A closed run is a whole circle, turning the way the run turns.
      const zcoord_tag u = direction(gp), v = direction(geomof(q));
      // The sign of the cross product tells the way of turning: positive is counter-clockwise and
      // gives a positive sweep.
      const float turn = u.x * v.y - u.y * v.x;
      arc.sweep = turn < 0.0f ? -6.2831855f : 6.2831855f;
      arc.startx = arc.endx = a.x;
      arc.starty = arc.endy = a.y;
      arc.length = 6.2831855f * arc.radius;
    }
    bool fits = arc.radius > 0.0f;
    // Joints and segment middles are both tested, since the joints alone would accept segments too
    // long for the curve. A segment of 10 on a radius of 50 has its middle 0.25 off the arc and
    // fails a dev of 0.15; on a radius of 100 it is 0.125 off and passes. The last segment is left
    // out, its end being the arc's own end.
    for (zitem* i = p; fits && i != e; i = i->next) {
      const zgeomline& g = geomof(i);
      const zcoord_tag end{g.endx, g.endy}, half{0.5f * (g.startx + g.endx), 0.5f * (g.starty + g.endy)};
      fits = distancetoarc(end, arc) <= dev && distancetoarc(half, arc) <= dev;
    }
    if (!fits) {
      // Moves on by a single segment, so a run that fits only from the next segment on still gets
      // its chance.
      p = q;
      continue;
    }
    zitem* after = e->next;
    // The run is cut off from the chain first, because the deletion below frees everything that
    // follows rest. From there on the references to the middle and last segments are dead; arc is
    // a copy and remains usable.
    e->next = nullptr;
    zitem* rest = p->next;
    idelitemlist_impl(&rest);
    zgeomline& g = static_cast<zlineitem*>(p)->geom;
    g = arc;
    p->next = after;
    p = after;
  }
}

namespace {

// Distance from the item and position along it.
void project(zcoord_tag pt, const zitem* item, float* dist, float* pos) {
  const zgeomline& g = geomof(item);
  zcoord_tag q{};
  float d = 0.0f;
  iprojpoint_impl(pt, &g, &q, pos, &d);
  *dist = std::fabs(d);
  // Beyond the ends the distance is to the nearer end.
  if (g.radius < 0.0f) {
    if (*pos < 0.0f) *dist = pointdistance(pt, {g.startx, g.starty});
    else if (*pos > g.length) *dist = pointdistance(pt, {g.endx, g.endy});
  }
}

zcoord_tag midpointof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

bool isfoldcode(int code) {
  return (code >= 2 && code <= 6) || code == 8 || code == 9 || code == 15 || code == 206 || code == 223 ||
         code == 224 || (code >= 251 && code <= 256);
}

}  // namespace

// Deletes the cuts that lie along a crease and have a free end there. The vector owns its cuts:
// deleted ones are freed and their slots removed, so other pointers to them go stale. Each cut
// must stand alone, not linked to a next item, as the deletion takes a whole chain.
void dropcutsoncreases(std::vector<zitem*>* cuts, const std::vector<zitem*>& creases) {
  if (cuts == nullptr || cuts->empty() || creases.empty()) return;
  // The cuts by cells of their extents, so that each crease and each free
  // end looks only at the cuts near it.
  constexpr float kCell = 16.0f;
  // Rounds down rather than towards zero, so -1 falls in cell -1 and not in cell 0 with the
  // positive values.
  auto cellof = [](float v) { return static_cast<int64_t>(std::floor(v / kCell)); };
  // Two cells may share a key. That only adds cuts to look at, since each is measured before
  // anything is decided.
  auto key = [](int64_t x, int64_t y) { return (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(y); };
  std::unordered_map<uint64_t, std::vector<size_t>> grid;
  std::vector<zsize_tag> boxes(cuts->size());
  std::vector<size_t> odd;  // too far out for the cells
  for (size_t k = 0; k < cuts->size(); ++k) {
    const zitem* c = (*cuts)[k];
    if (c == nullptr || c->type != ITEM_LINE) continue;
    iitemextent_impl(c, &boxes[k]);
    const zsize_tag& b = boxes[k];
    // The negated form also catches NaN extents. Together with the limit of 64 cells a side, it
    // keeps one huge item from filling the grid with entries.
    if (!(std::fabs(b.xmin) < 1e7f && std::fabs(b.xmax) < 1e7f && std::fabs(b.ymin) < 1e7f && std::fabs(b.ymax) < 1e7f) ||
        (b.xmax - b.xmin) > 64 * kCell || (b.ymax - b.ymin) > 64 * kCell) {
      odd.push_back(k);
      continue;
    }
    for (int64_t x = cellof(b.xmin); x <= cellof(b.xmax); ++x)
      for (int64_t y = cellof(b.ymin); y <= cellof(b.ymax); ++y) grid[key(x, y)].push_back(k);
  }
  // Lists the cuts that may touch a box, including the ones kept outside the grid. A box too large
  // or too far out gets them all, so no cut is missed, only more are measured.
  auto near = [&](zsize_tag box, std::vector<size_t>* out) {
    out->clear();
    if (!(std::fabs(box.xmin) < 1e7f && std::fabs(box.xmax) < 1e7f && std::fabs(box.ymin) < 1e7f && std::fabs(box.ymax) < 1e7f) ||
        (box.xmax - box.xmin) > 4096 * kCell || (box.ymax - box.ymin) > 4096 * kCell) {
      for (size_t k = 0; k < cuts->size(); ++k) out->push_back(k);
      return;
    }
    for (int64_t x = cellof(box.xmin); x <= cellof(box.xmax); ++x)
      for (int64_t y = cellof(box.ymin); y <= cellof(box.ymax); ++y) {
        auto it = grid.find(key(x, y));
        if (it != grid.end()) out->insert(out->end(), it->second.begin(), it->second.end());
      }
    out->insert(out->end(), odd.begin(), odd.end());
    // A cut spanning several cells is found several times. Sorting and removing repeats leaves it
    // once, in the vector's order, so the result does not depend on the hash table.
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  };
  std::vector<size_t> candidates, around;
  for (const zitem* f : creases) {
    if (f == nullptr || f->type != ITEM_LINE || !isfoldcode(static_cast<const zitemhdr*>(f)->typecode)) continue;
    zsize_tag fb{};
    iitemextent_impl(f, &fb);
    // Grown by the same 0.2 that the test for lying along the crease allows, so no cut that could
    // pass it is left out.
    near({fb.xmin - 0.2f, fb.xmax + 0.2f, fb.ymin - 0.2f, fb.ymax + 0.2f}, &candidates);
    // Judged again after every deletion: the cut just taken may have been
    // the one another piece touched.
    for (bool again = true; again;) {
      again = false;
      for (size_t k : candidates) {
        zitem* c = (*cuts)[k];
        if (c == nullptr || c->type != ITEM_LINE) continue;
        const zgeomline& g = geomof(c);
        float dm = 0, pm = 0, ds = 0, ps = 0, de = 0, pe = 0;
        project(midpointof(c), f, &dm, &pm);
        project({g.startx, g.starty}, f, &ds, &ps);
        project({g.endx, g.endy}, f, &de, &pe);
        // Start, middle and end are all within 0.2, and the cut runs further along the crease than
        // across it. A stub at right angles to the crease, 0.15 long, has pe equal to ps and is
        // therefore kept.
        const bool along = dm <= 0.2f && ds <= 0.2f && de <= 0.2f && std::fabs(pe - ps) > std::fabs(de - ds);
        if (!along) continue;
        // Only the end further from the crease is checked for a neighbour; on a tie it is the end
        // point.
        const zcoord_tag v = ds > de ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
        near({v.x - 0.1f, v.x + 0.1f, v.y - 0.1f, v.y + 0.1f}, &around);
        bool connected = false;
        for (size_t j : around) {
          const zitem* o = (*cuts)[j];
          if (j == k || o == nullptr || o->type != ITEM_LINE) continue;
          float d = 0, p = 0;
          project(v, o, &d, &p);
          const zgeomline& og = geomof(o);
          // A straight neighbour must have the point between its ends, give or take 0.1; for an
          // arc the distance alone decides.
          const bool within = og.radius < 0.0f ? (p >= -0.1f && p <= og.length + 0.1f) : true;
          if (within && d <= 0.1f) {
            connected = true;
            break;
          }
        }
        if (connected) continue;
        // Here c is a local copy, so the slot needs clearing by hand. It is not erased yet because
        // the grid and both index lists refer to cuts by position.
        idelitemlist_impl(&c);
        (*cuts)[k] = nullptr;
        again = true;
      }
    }
  }
  // Closes the gaps once no index is in use; null entries that were passed in go as well.
  cuts->erase(std::remove(cuts->begin(), cuts->end(), nullptr), cuts->end());
}

// The list owns the new item; the returned pointer is for further changes to it.
zitem* appendtextitem(const std::string& text, zitem** list) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  makelongstr(text.data(), static_cast<int>(text.size()), &astext(t)->text);
  iappitemlist_impl(t, list);
  return t;
}

std::string gettextitemstr(const zitem* item) {
  if (item == nullptr || item->type != ITEM_TEXT) return "";
  const zlongstring* str = static_cast<const ztextitem*>(item)->text;
  const int n = longstrlen(str);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  copylongtext(str, out.data(), n);
  return out;
}

namespace {

// The best match so far for one kept edge: its middle in the flat design's coordinates, and the
// number and section of the nearest item. The large starting distance lets the first item measured
// win.
struct zlongbest {
  zcoord_tag point{};
  float distance = 1e10f;
  int16_t number = 0;
  bool found = false;
  zenviron section{};
};

bool drawnitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// The flat design's cut lines in the box, as the conversion sees the design
// (its overlays and mate sections), each matched with the kept points.
void matchdesignitems(zdoc_tag* flat, const zseldata* viewfilter, const zsize_tag& box, std::vector<zlongbest>* best) {
  // One search over the common box serves all the points: each item found is measured against
  // every entry of best, rather than searching once per point.
  zseldata filter{};
  iinitseldata_impl(&filter);
  parsetypeset(&filter, nullptr, "1");
  conversionfilter(flat, viewfilter, false, &filter);
  zenviron env{};
  initenviron(flat, flat->rootsection, &env);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kJoin, &filter, 0, &identity, 1, &s);
  if (s != nullptr) setsearchwindow(&box, s);
  while (s != nullptr) {
    zitem* i = nullptr;
    nextnearitem(&s, &i);
    if (i == nullptr) break;
    // The search is passed by address and may be gone after the last call. Its environment is read
    // further down, so s is tested again.
    if (drawnitem(i) && s != nullptr) {
      zitem* shape = nullptr;
      if (i->type == ITEM_BEZIER) {
        // The curve is expanded on a copy, which leaves the found item's type and number intact
        // for the match; the copy is freed at the end of the round.
        shape = icopyitem_impl(i);
        expandbeziers(flat, &shape);
      }
      for (zlongbest& b : *best) {
        float d = 0.0f;
        if (i->type == ITEM_LINE && geomof(i).radius < 0.0f) {
          // A straight line counts by its middle alone.
          const zgeomline& g = geomof(i);
          d = pointdistance(b.point, {0.5f * (g.startx + g.endx), 0.5f * (g.starty + g.endy)});
        } else {
          zcoord_tag q{};
          zitem* on = shape != nullptr ? shape : i;
          // An item without a nearest point is skipped for this entry only; the clean-up after the
          // loop still runs.
          if (nearestitem(on, b.point, &q, nullptr) == nullptr) continue;
          d = pointdistance(b.point, q);
        }
        if (d < b.distance) {
          b.distance = d;
          b.number = static_cast<int16_t>(static_cast<const zitemhdr*>(i)->itemnum);
          b.found = true;
          // Copied at once, because the search's environment belongs to the current item and
          // changes as the search goes on.
          icopyenviron_impl(&s->environment, &b.section);
        }
      }
      idelitemlist_impl(&shape);
    }
    // Items handed out by the search are freed here, so only numbers and sections may be kept from
    // them.
    ideleteitem_impl(&i);
  }
  clearmsg();
  idelseldata_impl(&filter);
}

// The number counts only together with its section, so equal numbers in different sections remain
// different items.
bool samesection(const zlongbest& a, const zlongbest& b) { return a.number == b.number && sameenviron(&a.section, &b.section); }

}  // namespace

// Takes the middles of the first face's longest edges, carries them back into the flat design,
// finds the item at each and writes its path and number as a text item. The old list is dropped
// first, so an early return leaves no outdated texts.
void findlongitems(zdoc_tag* flat, const ztransform_tag& p, zfolddesign* design, const zseldata* viewfilter) {
  if (design == nullptr) return;
  idelitemlist_impl(&design->longitems);
  if (flat == nullptr || flat->rootsection == nullptr || design->facelist == nullptr) return;
  // The cut edges of the first face, arcs made whole again.
  zitem* edges = nullptr;
  zitem* tail = nullptr;
  // Works on copies, because the refit rewrites and frees items and the face's outline has to stay
  // as it is.
  for (const zitem* i = design->facelist->outlineitems; i != nullptr; i = i->next)
    if (drawnitem(i) && static_cast<const zitemhdr*>(i)->typecode == 1) appenditemtail(icopyitem_impl(i), &edges, &tail);
  refitarcs(edges, 0.15f, 15.0f);
  // The five longest, longest first; equals keep their order.
  std::vector<const zitem*> kept;
  for (const zitem* i = edges; i != nullptr; i = i->next) {
    const float len = itemlength(i);
    size_t at = kept.size();
    for (size_t k = 0; k < kept.size(); ++k)
      if (len > itemlength(kept[k])) {
        at = k;
        break;
      }
    // Inserted before the first shorter edge, or at the end if there is none. Lengths 5, 9, 5, 7
    // give 9, 7, 5, 5, with the first 5 still ahead of the second.
    kept.insert(kept.begin() + static_cast<long>(at), i);
    // Trimmed after the insertion, so an edge shorter than the five already there goes in last and
    // drops out again.
    if (kept.size() > 5) kept.pop_back();
  }
  const float det = p.m11 * p.m22 - p.m12 * p.m21;
  std::vector<zlongbest> best;
  // Starts inside out, so that the first point sets all four sides.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  // A transform that cannot be inverted leaves best empty, and the function ends without texts.
  if (std::fabs(det) > 1e-12f) {
    for (const zitem* i : kept) {
      const zcoord_tag m = midpointof(i);
      const float x = m.x - p.tx, y = m.y - p.ty;
      zlongbest b;
      // Solves the transform backwards. With a scale of 2 and a shift of 10 in x, the middle
      // (16,4) becomes x = 6, y = 4, det = 4 and so the point (3,2); forwards, 2*3 + 10 is 16
      // again.
      b.point = {(p.m22 * x - p.m12 * y) / det, (p.m11 * y - p.m21 * x) / det};
      box.xmin = std::min(box.xmin, b.point.x);
      box.xmax = std::max(box.xmax, b.point.x);
      box.ymin = std::min(box.ymin, b.point.y);
      box.ymax = std::max(box.ymax, b.point.y);
      best.push_back(b);
    }
  }
  // The entries of kept point into this chain and are dead from here on; what is needed has been
  // copied into best.
  idelitemlist_impl(&edges);
  if (best.empty()) return;
  // A single point makes a box of no size, so the window needs this margin to catch anything.
  const float grow = 0.1f + 0.005f;
  box = {box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow};
  matchdesignitems(flat, viewfilter, box, &best);
  for (size_t j = 0; j < best.size(); ++j) {
    const zlongbest& b = best[j];
    if (!(b.distance < 0.2f) || !b.found) continue;
    // Two edges of the face can come from the same design item; it is then listed for the longer
    // one and not repeated.
    bool earlier = false;
    for (size_t k = 0; k < j && !earlier; ++k) earlier = best[k].found && samesection(best[k], b);
    if (earlier) continue;
    // The path is kept whole, however long.
    std::vector<char> path(8192, '\0');
    getrelativepath(&b.section, &flat->workenv, path.data(), static_cast<int>(path.size()));
    const char* rel = path[0] == ':' ? path.data() + 1 : path.data();
    const double number = b.number / 100.0;
    std::vector<char> text(std::strlen(rel) + 64);
    // Item number 1250 under the path AB is written as (AB,12.50).
    std::snprintf(text.data(), text.size(), "(%s,%4.2f)", rel, number);
    appendtextitem(text.data(), &design->longitems);
  }
}
