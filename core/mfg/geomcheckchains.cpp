// Chains of connected items for the checks that look at runs rather than at
// single items: arcs from runs of short lines, and smoothing of chains into
// arcs that follow them within the tolerance.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/checkcells.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Links items whose ends meet into chains and looks for arcs that can stand in for runs of them.
// buildcheckchains groups the walked items by section and rule type, joins them end to end and
// cuts them where another rule type meets them. Both arc checks then grow arcs along each chain
// through fitchain, smoothing after a cut at the corners. The fitting works on one sample array
// per chain, in which item k spans indices 2k to 2k + 2. Chains and anomalies hold separate item
// copies, so the chains can be released while the results live on.
constexpr float kTol = 0.005f;
constexpr double kTwoPi = 6.283185307179586;

// Strict and per axis, so the reach is a square, and it does not carry over: x values 0, 0.004 and
// 0.008 match their neighbours, but the first does not match the last.
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// Points lying together, found through cells twice the tolerance wide.
struct zpointgrid {
  // An id is stored once per added point, so an item with both ends in one cell turns up there
  // twice.
  zcellbins cells;
  // Only the low 32 bits of each index go in cleanly, so far-apart cells can share a key. Whatever
  // a cell yields is a candidate, and the callers still compare it with samept.
  static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
  // Cells are 0.01 wide: 0.023 falls in cell 2 and -0.001 in cell -1. The clamp keeps the cast to
  // an integer defined for huge values, and a value that is not finite goes to cell 0.
  static int64_t cell(float v) {
    const double c = std::floor(static_cast<double>(v) / (2.0 * kTol));
    return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -1e15, 1e15)) : 0;
  }
  void add(zcoord_tag p, int32_t id) { cells.add(key(cell(p.x), cell(p.y)), id); }
  // As near, but ids for which dead() holds leave their cells, and the scan
  // stops once f() returns false.
  // Only the cells that a point within the tolerance of p can lie in (two
  // a side at most, the cells being twice the tolerance wide), in the order
  // of the full three by three block around p's cell.
  static void reach(float v, int64_t* lo, int64_t* hi) {
    // For v = 0.012 the cell is 1, the lower probe 0.00695 falls in cell 0 and the upper probe
    // 0.01705 in cell 1, so cell 2 is skipped. The extra one percent absorbs float rounding at a
    // cell border.
    const int64_t c = cell(v);
    *lo = std::max(c - 1, cell(v - 1.01f * kTol));
    *hi = std::min(c + 1, cell(v + 1.01f * kTol));
  }
  template <class D, class F>
  void scan(zcoord_tag p, D&& dead, F&& f) {
    const int64_t cx = cell(p.x), cy = cell(p.y);
    int64_t x0, x1, y0, y1;
    reach(p.x, &x0, &x1);
    reach(p.y, &y0, &y1);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        if (cx + dx < x0 || cx + dx > x1 || cy + dy < y0 || cy + dy > y1) continue;
        int32_t* v = nullptr;
        int32_t* size = nullptr;
        if (!cells.range(key(cx + dx, cy + dy), &v, &size)) continue;
        for (int32_t i = 0; i < *size;) {
          if (dead(v[i])) {
            // The cell's last id fills the hole, so i stays put to look at that one next. The
            // removal is lasting, which means later scans of a crowded point no longer pay for ids
            // already taken, but it changes the order within the cell.
            v[i] = v[*size - 1];
            --*size;
            continue;
          }
          // Leaves all cells at once; dead ids further on stay until a later scan reaches them.
          if (!f(v[i])) return;
          ++i;
        }
      }
  }
  template <class F>
  void near(zcoord_tag p, F&& f) {
    // Leaves the cells as they are and cannot be stopped early. The same id may be passed more
    // than once, and f has to do the exact distance test.
    const int64_t cx = cell(p.x), cy = cell(p.y);
    int64_t x0, x1, y0, y1;
    reach(p.x, &x0, &x1);
    reach(p.y, &y0, &y1);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        if (cx + dx < x0 || cx + dx > x1 || cy + dy < y0 || cy + dy > y1) continue;
        int32_t* v = nullptr;
        int32_t* size = nullptr;
        if (!cells.range(key(cx + dx, cy + dy), &v, &size)) continue;
        for (int32_t i = 0; i < *size; ++i) f(v[i]);
      }
  }
};

// The item pointer is borrowed from the walk, so an entry must not outlive it. An entry is taken
// once it is in a chain or has been set aside for having no length.
struct zentry {
  zitemtree* section;
  const zitem* item;
  zcoord_tag s, e;
  float length;
  bool taken = false;
};

// The link gets its own copy of the item, cut loose from any list by clearing next, and is placed
// at the item's stored start.
zanomalyitem* linkof(const zentry& e) {
  zitem* c = icopyitem_impl(e.item);
  c->next = nullptr;
  zanomalyitem* n = newanomalyitem(e.section, c, e.s.x, e.s.y);
  return n;
}

// Sections that lead to the same group section share a key, which lets their items join one chain;
// a section without a group is its own key. The memo spares the path lookup for each further item
// of a section.
zitemtree* groupkey(zitemtree* section, std::unordered_map<zitemtree*, zitemtree*>* memo) {
  auto it = memo->find(section);
  if (it != memo->end()) return it->second;
  char path[kCheckPathSize];
  nodepathtext(section, path);
  char saved[6];
  // The lookup may leave a message code behind; putting the old six bytes back keeps it from
  // showing up as the result of the check.
  std::memcpy(saved, gwork->messagecode, 6);
  zitemtree* g = groupsection(path);
  std::memcpy(gwork->messagecode, saved, 6);
  zitemtree* k = g != nullptr ? g : section;
  (*memo)[section] = k;
  return k;
}

void freechain(zcheckchain* c) {
  freeanomalyitems(&c->links);
  delete c;
}

// Junction points of a chain: where item k - 1 meets item k.
std::vector<zcoord_tag> samplesof(const zcheckchain* c);

}  // namespace

// Takes a null pointer or an empty list. The next pointer is read before its chain is deleted, and
// the head is cleared so that a second call finds nothing to free.
void releasechains(zcheckchain** chains) {
  if (chains == nullptr) return;
  for (zcheckchain* c = *chains; c != nullptr;) {
    zcheckchain* next = c->next;
    freechain(c);
    c = next;
  }
  *chains = nullptr;
}

// Gives 2 * count + 1 points: even indices are the chain's start, junctions and end, odd ones the
// item midpoints.
void samplechain(const zcheckchain* chain, std::vector<zcoord_tag>* out) {
  out->clear();
  zcoord_tag prev{chain->startx, chain->starty};
  out->push_back(prev);
  for (const zanomalyitem* n = chain->links; n != nullptr; n = n->next) {
    zcoord_tag mid, s, e;
    igetmidpt_impl(n->item, &mid);
    checkitemends(n->item, &s, &e);
    out->push_back(mid);
    // Items keep their stored direction, so the end away from the previous point is the next one.
    // With prev at (0,0), an item stored from (10,0) to (0,0) is walked backwards and yields
    // (10,0).
    prev = samept(s, prev) ? e : s;
    out->push_back(prev);
  }
}

namespace {

std::vector<zcoord_tag> samplesof(const zcheckchain* c) {
  std::vector<zcoord_tag> s;
  samplechain(c, &s);
  return s;
}

// Cuts the chain after its first `keep` items; the rest becomes a new chain
// right after it.
void cutchain(zcheckchain* c, int keep) {
  // Out of range leaves the chain whole, so both pieces hold at least one item.
  if (keep <= 0 || keep >= c->count) return;
  // Sampled before the links are parted, since the walk needs the whole list to reach the cut
  // point.
  const std::vector<zcoord_tag> s = samplesof(c);
  zanomalyitem* last = c->links;
  for (int i = 1; i < keep; ++i) last = last->next;
  auto* rest = new zcheckchain{};
  rest->links = last->next;
  last->next = nullptr;
  rest->count = c->count - keep;
  // The end of item keep - 1. With five items and keep = 2 this is sample 4, and the new chain
  // gets the last three items.
  rest->startx = s[static_cast<size_t>(2 * keep)].x;
  rest->starty = s[static_cast<size_t>(2 * keep)].y;
  rest->endx = c->endx;
  rest->endy = c->endy;
  rest->endconn = c->endconn;
  // Both sides of the cut count one connection, as they touch each other. shortchainhits wants
  // zero at both ends and so passes over such pieces.
  rest->startconn = 1;
  c->count = keep;
  c->endx = rest->startx;
  c->endy = rest->starty;
  c->endconn = 1;
  c->closed = 0;
  rest->next = c->next;
  c->next = rest;
}

}  // namespace

// Returns true when items of no length were deleted from the document. The chains are filled in
// that case too, but they come from the state before the deletion, so the caller has to release
// them, renew its data and build again.
bool buildcheckchains(zcommanddata* data, zcheckchain** chains) {
  *chains = nullptr;
  zcheckwalk walk(data, 2);
  std::unordered_map<zitemtree*, zitemtree*> memo;
  // Groups of items that belong together and share a rule type, in the
  // order their first items come.
  std::map<std::pair<zitemtree*, int>, int> groupindex;
  // The map is ordered by pointer value, which can differ between runs, so it only finds the
  // index; the vectors hold the groups in a repeatable order.
  std::vector<std::vector<zentry>> groups;
  std::vector<zitemtree*> groupkeys;
  std::vector<int> grouprules;
  for (const zcheckentry& e : walk.entries()) {
    zentry z{e.section, e.item, {}, {}, itemlength(e.item)};
    checkitemends(e.item, &z.s, &z.e);
    zitemtree* k = groupkey(e.section, &memo);
    const int rule = itemrule(e.item);
    auto [it, fresh] = groupindex.emplace(std::make_pair(k, rule), static_cast<int>(groups.size()));
    if (fresh) {
      groups.emplace_back();
      groupkeys.push_back(k);
      grouprules.push_back(rule);
    }
    groups[static_cast<size_t>(it->second)].push_back(z);
  }
  // These point into the group vectors, which no longer grow from here on; adding an entry to a
  // group later would leave them dangling.
  std::vector<const zentry*> zeros;
  std::vector<zentry> zerocopies;
  zcheckchain* head = nullptr;
  zcheckchain* tail = nullptr;
  std::vector<zcheckchain*> groupfirst(groups.size(), nullptr);
  std::vector<zcheckchain*> grouplast(groups.size(), nullptr);
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    std::vector<zentry>& items = groups[gi];
    zpointgrid grid;
    for (size_t i = 0; i < items.size(); ++i) {
      // Both ends go in under the same id, so an item is found from either side.
      grid.add(items[i].s, static_cast<int32_t>(i));
      grid.add(items[i].e, static_cast<int32_t>(i));
    }
    // Holds the stamp of the last scan that saw each item. Without it, an item with both ends at
    // the point would be counted once for each of its two grid entries. Raising the stamp saves
    // clearing the array for each scan.
    std::vector<uint32_t> seen(items.size(), 0);
    uint32_t stamp = 0;
    for (size_t first = 0; first < items.size(); ++first) {
      if (items[first].taken) continue;
      items[first].taken = true;
      auto* c = new zcheckchain{};
      c->startx = items[first].s.x;
      c->starty = items[first].s.y;
      c->endx = items[first].e.x;
      c->endy = items[first].e.y;
      c->links = linkof(items[first]);
      c->count = 1;
      zanomalyitem* lasttail = c->links;
      // Connections at a chain end; a touching item of no length is set aside.
      // Counting stops at two: more tell nothing more, and a pile of items
      // at one point would cost its square.
      auto connections = [&](zcoord_tag p, int32_t* only) {
        // A result of one means exactly one free item end touches the point, and only then does
        // the chain grow. Where a line ends on two others the count is two, and the chain stops
        // there instead of choosing a branch.
        int count = 0;
        ++stamp;
        grid.scan(
            p, [&](int32_t id) { return items[static_cast<size_t>(id)].taken; },
            [&](int32_t id) {
              zentry& z = items[static_cast<size_t>(id)];
              if (seen[static_cast<size_t>(id)] == stamp) return true;
              seen[static_cast<size_t>(id)] = stamp;
              const int touches = (samept(z.s, p) ? 1 : 0) + (samept(z.e, p) ? 1 : 0);
              if (touches == 0) return true;
              if (z.length < kTol) {
                // Marking it taken hides it from later scans, so it neither joins a chain nor
                // blocks one as a second connection.
                z.taken = true;
                zeros.push_back(&z);
                return true;
              }
              // An item with both ends at the point adds two and therefore stops the chain there.
              count += touches;
              *only = id;
              return count < 2;
            });
        return count;
      };
      // Grows the end as far as it goes, then the start, and tests the end again after each item
      // put at the front. The connection counts are overwritten each time round, so the values
      // left are those of the finished chain.
      for (;;) {
        int32_t at = -1;
        const zcoord_tag end{c->endx, c->endy};
        const zcoord_tag start{c->startx, c->starty};
        const int ec = connections(end, &at);
        c->endconn = ec;
        // A chain that has come back to its start takes no more items, even if one touches it
        // there. The count test exempts a single item whose own ends meet, such as a circle, which
        // may still pick up a neighbour.
        if (ec == 1 && !(c->count > 1 && samept(start, end))) {
          zentry& z = items[static_cast<size_t>(at)];
          z.taken = true;
          // The item is linked as stored; only its far end matters, as it becomes the chain's new
          // end.
          const zcoord_tag far = samept(z.s, end) ? z.e : z.s;
          zanomalyitem* l = linkof(z);
          lasttail->next = l;
          lasttail = l;
          ++c->count;
          c->endx = far.x;
          c->endy = far.y;
          continue;
        }
        int32_t bt = -1;
        const int sc = connections(start, &bt);
        c->startconn = sc;
        if (sc == 1 && !(c->count > 1 && samept(start, end))) {
          zentry& z = items[static_cast<size_t>(bt)];
          z.taken = true;
          const zcoord_tag far = samept(z.s, start) ? z.e : z.s;
          zanomalyitem* l = linkof(z);
          // Put in front, so the links stay in walking order from start to end, and lasttail still
          // names the last one.
          l->next = c->links;
          c->links = l;
          ++c->count;
          c->startx = far.x;
          c->starty = far.y;
          continue;
        }
        break;
      }
      // Decided by position alone, so a single circle counts as closed as well.
      c->closed = samept({c->startx, c->starty}, {c->endx, c->endy}) ? 1 : 0;
      if (tail == nullptr) {
        head = c;
      } else {
        tail->next = c;
      }
      tail = c;
      // The chains of a group lie next to each other in the list, so the first and last pointers
      // are enough to walk them later.
      if (groupfirst[gi] == nullptr) groupfirst[gi] = c;
      grouplast[gi] = c;
    }
  }
  // Chains of other rule types that belong together cut each other where a
  // start or a junction of one lies on a junction of the other; the groups
  // of a section whose items all have one rule type have none to meet.
  std::unordered_map<zitemtree*, int> rulesofkey;
  // Counts the rule types per section key, as each group stands for one pair of key and rule.
  for (zitemtree* k : groupkeys) ++rulesofkey[k];
  std::unordered_map<zitemtree*, std::vector<std::pair<int, zcoord_tag>>> marks;
  // The marks of all groups are gathered before the first cut, so the result does not hang on the
  // order in which groups are cut.
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    if (groupfirst[gi] == nullptr || rulesofkey[groupkeys[gi]] < 2) continue;
    for (zcheckchain* c = groupfirst[gi];; c = c->next) {
      const std::vector<zcoord_tag> s = samplesof(c);
      // Marks the start and the inner junctions: a chain of three items gives samples 0, 2 and 4,
      // while its end at sample 6 is left out.
      for (int k = 0; k < c->count; ++k) marks[groupkeys[gi]].push_back({grouprules[gi], s[static_cast<size_t>(2 * k)]});
      if (c == grouplast[gi]) break;
    }
  }
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    if (groupfirst[gi] == nullptr || rulesofkey[groupkeys[gi]] < 2) continue;
    const auto& pts = marks[groupkeys[gi]];
    bool others = false;
    for (const auto& m : pts) others = others || m.first != grouprules[gi];
    if (!others) continue;
    zpointgrid grid;
    // Only points of other rule types go in, so a chain is not cut by its own junctions. The ids
    // are indices into pts.
    for (size_t i = 0; i < pts.size(); ++i)
      if (pts[i].first != grouprules[gi]) grid.add(pts[i].second, static_cast<int32_t>(i));
    for (zcheckchain* c = groupfirst[gi];; c = c->next) {
      bool last = c == grouplast[gi];
      const std::vector<zcoord_tag> s = samplesof(c);
      for (int k = 1; k < c->count; ++k) {
        bool hit = false;
        // Only inner junctions are tried, since a cut at the chain's start or end would leave an
        // empty piece.
        grid.near(s[static_cast<size_t>(2 * k)], [&](int32_t id) {
          hit = hit || samept(pts[static_cast<size_t>(id)].second, s[static_cast<size_t>(2 * k)]);
        });
        if (hit) {
          const bool wastail = c == grouplast[gi];
          cutchain(c, k);
          // The cut-off rest follows c and is now the group's last chain. If grouplast stayed on
          // c, the walk would end without testing the junctions of the rest.
          if (wastail) grouplast[gi] = c->next;
          if (tail == c) tail = c->next;
          last = false;
          break;
        }
      }
      if (last) break;
    }
  }
  *chains = head;
  if (zeros.empty()) return false;
  zanomalyitem* list = nullptr;
  for (const zentry* z : zeros) {
    zanomalyitem* n = linkof(*z);
    n->next = list;
    list = n;
  }
  // The list holds copies that tell which items to delete, and these are freed separately
  // afterwards.
  deleteanomalyitems(list);
  freeanomalyitems(&list);
  return true;
}

// ---- arcs

namespace {

// Lies from 0 up to a full turn: a point straight below the centre gives 4.712, not -1.571. A
// point on the centre has no direction and gets a quarter turn, so callers still receive a usable
// number.
float angleabout(zcoord_tag c, zcoord_tag p) {
  if (std::fabs(p.x - c.x) < 1e-6f && std::fabs(p.y - c.y) < 1e-6f) return 1.5707964f;
  double a = std::atan2(static_cast<double>(p.y) - c.y, static_cast<double>(p.x) - c.x);
  if (a < 0) a += kTwoPi;
  return static_cast<float>(a);
}

// The sweep from a to b about c that passes m.
float sweepthrough(zcoord_tag c, zcoord_tag a, zcoord_tag m, zcoord_tag b) {
  // Positive is counterclockwise. With a at 0, b at 90 and m at 180 degrees, the way up to b is
  // 1.571 but m lies at 3.142 beyond it, so the result is 1.571 - 6.283 = -4.712. Equal angles for
  // a and b count as a full turn.
  const double a0 = angleabout(c, a), am = angleabout(c, m), a1 = angleabout(c, b);
  double ccw = std::fmod(a1 - a0 + 2 * kTwoPi, kTwoPi);
  if (ccw <= 0) ccw += kTwoPi;
  const double mid = std::fmod(am - a0 + 2 * kTwoPi, kTwoPi);
  return static_cast<float>(mid <= ccw ? ccw : ccw - kTwoPi);
}

// The turning direction is kept in the sign of sweep alone; length is positive either way.
zgeomline arcgeom(zcoord_tag c, float r, zcoord_tag a, zcoord_tag b, float sweep) {
  zgeomline g{};
  g.radius = r;
  g.centrex = c.x;
  g.centrey = c.y;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return g;
}

// The arc through three samples, with the step test over the item ends
// between the first and the last.
zgeomline arcthrough(const std::vector<zcoord_tag>& s, size_t p, size_t q, size_t r, bool steptest) {
  // The radius tells the outcome: above zero is an arc, zero means the points are straight or give
  // no circle, and -1 means the step test failed. Callers go on only with a radius above zero.
  const zcoord_tag P = s[p], Q = s[q], R = s[r];
  zgeomline g{};
  // Twice the signed area of the triangle PQR, which is near zero when the three points lie on a
  // line.
  const double area2 = (static_cast<double>(Q.x) - P.x) * (static_cast<double>(R.y) - P.y) -
                       (static_cast<double>(Q.y) - P.y) * (static_cast<double>(R.x) - P.x);
  if (steptest && std::fabs(area2) < 2.5e-5) {
    g.radius = 0;
    g.startx = P.x;
    g.starty = P.y;
    g.endx = R.x;
    g.endy = R.y;
    g.length = quickdistance(P.x, P.y, R.x, R.y);
    return g;
  }
  arc3points(&P, &Q, &R, &g);
  // Written as a negation so that a radius that is not a number is turned down too.
  if (!(g.radius > 0) || !std::isfinite(g.radius)) {
    g.radius = 0;
    return g;
  }
  const zcoord_tag c{g.centrex, g.centrey};
  g.sweep = sweepthrough(c, P, Q, R);
  g.length = std::fabs(g.sweep) * g.radius;
  if (steptest) {
    for (size_t i = p; i + 2 <= r; i += 2) {
      const double a = angleabout(c, s[i]);
      double b = angleabout(c, s[i + 2]);
      while (b < a) b += kTwoPi;
      if (b - a > 2.356194) {
        g.radius = -1;
        break;
      }
    }
  }
  return g;
}

// Stops at the first point beyond tol and then leaves worst unset, so worst may be read only after
// true.
bool pointsnearitem(const zgeomline& g, const zcoord_tag* pts, float tol, size_t count, float* worst) {
  float w = 0;
  for (size_t i = 0; i < count; ++i) {
    zcoord_tag foot;
    float pos = 0, sd = 0;
    iprojpoint_impl(pts[i], &g, &foot, &pos, &sd);
    float d;
    if (pos >= -kTol && pos <= g.length + kTol) {
      d = std::fabs(sd);
    } else {
      // The foot lies past an end of the item, where the distance to the extended curve would look
      // too small; the nearer end point counts instead.
      d = std::min(quickdistance(pts[i].x, pts[i].y, g.startx, g.starty),
                   quickdistance(pts[i].x, pts[i].y, g.endx, g.endy));
    }
    if (d > tol) return false;
    w = std::max(w, d);
  }
  *worst = w;
  return true;
}

// Best arc through the fixed start and the chord's end, its centre on the
// chord's bisector; every second sample with `stride` 2.
bool fitarcends(const std::vector<zcoord_tag>& s, size_t from, size_t to, size_t stride, zgeomline* g,
                float* residual) {
  // Any centre as far from P as from E lies on the bisector, so one number t is left to find: the
  // signed distance from the chord's midpoint. For P (0,0) and E (10,0), t = -3 puts the centre at
  // (5,-3).
  const zcoord_tag P = s[from], E = s[to];
  const double mx = (P.x + E.x) / 2.0, my = (P.y + E.y) / 2.0;
  double ux = -(static_cast<double>(E.y) - P.y), uy = static_cast<double>(E.x) - P.x;
  const double ul = std::hypot(ux, uy);
  // With both ends in one place there is no bisector, so a full circle cannot be fitted here.
  if (!(ul > 1e-9)) return false;
  ux /= ul;
  uy /= ul;
  std::vector<zcoord_tag> used;
  for (size_t i = from; i <= to; i += stride) used.push_back(s[i]);
  // Sums the squares of each sample's distance from the centre less the radius, which is the
  // distance to P. The derivative by t is what the search below follows; the zero tests avoid
  // dividing when a point sits on the centre.
  auto cost = [&](double t, double* deriv) {
    const double cx = mx + t * ux, cy = my + t * uy;
    const double dp = std::hypot(P.x - cx, P.y - cy);
    const double dpd = dp > 0 ? ((cx - P.x) * ux + (cy - P.y) * uy) / dp : 0;
    double c = 0, d = 0;
    for (const zcoord_tag& q : used) {
      const double di = std::hypot(q.x - cx, q.y - cy);
      const double did = di > 0 ? ((cx - q.x) * ux + (cy - q.y) * uy) / di : 0;
      c += (di - dp) * (di - dp);
      d += 2 * (di - dp) * (did - dpd);
    }
    if (deriv != nullptr) *deriv = d;
    return c;
  };
  // The lowest and highest t wanted by any single sample; the huge values stay when no sample
  // gives one.
  double h = 1e30, l = -1e30;
  bool collinear = false, plus = false, minus = false;
  const double pm2 = (P.x - mx) * (P.x - mx) + (P.y - my) * (P.y - my);
  for (const zcoord_tag& q : used) {
    const double den = 2 * ((q.x - mx) * ux + (q.y - my) * uy);
    // The sample is within 0.0025 of the chord line, where no finite centre fits it. P and E lie
    // there by nature; any other such sample marks the run as possibly straight.
    if (std::fabs(den) < 0.005) {
      if (!samept(q, P) && !samept(q, E)) collinear = true;
      continue;
    }
    // The t whose circle passes through P, E and q. With P (0,0), E (10,0) and q (5,2) it is (4 -
    // 25) / 4 = -5.25, and the centre (5,-5.25) is 7.25 from all three.
    const double t = ((q.x - mx) * (q.x - mx) + (q.y - my) * (q.y - my) - pm2) / den;
    h = std::min(h, t);
    l = std::max(l, t);
    (den > 0 ? plus : minus) = true;
  }
  double lo, hi;
  double dh = 0;
  if (h < 1e30) cost(h, &dh);
  // The best centre may lie far outside h to l here, so the straight chord is compared with very
  // flat arcs to either side before a bracket is chosen.
  if (collinear || h >= 1e30 || (plus && minus && dh >= 0)) {
    double chord = 0;
    for (const zcoord_tag& q : used) {
      const double d = (q.x - mx) * ux + (q.y - my) * uy;
      chord += d * d;
    }
    const double far1 = cost(10000, nullptr), far2 = cost(-10000, nullptr);
    if (chord <= std::min(far1, far2)) {
      *g = zgeomline{};
      // The chord fits at least as well as the flat arcs. This counts as success, so a caller that
      // needs an arc has to look at the radius.
      g->radius = -1;
      g->startx = P.x;
      g->starty = P.y;
      g->endx = E.x;
      g->endy = E.y;
      g->length = quickdistance(P.x, P.y, E.x, E.y);
      *residual = static_cast<float>(chord);
      return true;
    }
    if (far1 < far2) {
      // Searches the side whose flat arc costs less, from the nearest t found on that side, or
      // from the midpoint, out to 10000.
      lo = h < 1e30 && h > 0 ? h : 0;
      hi = 10000;
    } else {
      lo = -10000;
      hi = l > -1e30 && l < 0 ? l : 0;
    }
  } else {
    lo = h;
    hi = l;
  }
  double dlo = 0, dhi = 0;
  cost(lo, &dlo);
  cost(hi, &dhi);
  double t;
  if (hi - lo < 1e-4) {
    // All samples want practically the same centre, as points on a true circle do, and no search
    // is needed.
    t = (lo + hi) / 2;
  } else {
    // Without a change of sign in the slope there is no minimum between the bounds for the halving
    // to close in on.
    if ((dlo > 0) == (dhi > 0)) return false;
    // Halves down to 1e-4; a bracket 10000 wide takes 26 rounds, so the limit of 200 is only a
    // backstop.
    for (int i = 0; i < 200 && (hi - lo) / 2 >= 1e-4; ++i) {
      const double m = (lo + hi) / 2;
      double dm = 0;
      cost(m, &dm);
      // Replaces the bound whose slope has the same sign, so the two bounds keep opposite slopes.
      if ((dm > 0) == (dlo > 0)) {
        lo = m;
        dlo = dm;
      } else {
        hi = m;
      }
    }
    t = (lo + hi) / 2;
  }
  const zcoord_tag c{static_cast<float>(mx + t * ux), static_cast<float>(my + t * uy)};
  const zcoord_tag mid = used[used.size() / 2];
  const float sweep = sweepthrough(c, P, mid, E);
  // g is read as well as written: if it holds an arc on entry, a fit whose sweep differs by more
  // than one radian has gone to another solution and is refused, with g left as it was. Callers
  // must therefore set g beforehand.
  if (g->radius > 0 && std::fabs(sweep - g->sweep) > 1.0f) return false;
  const float r = quickdistance(E.x, E.y, c.x, c.y);
  *g = arcgeom(c, r, P, E, sweep);
  g->length = std::fabs(sweep) * quickdistance(mid.x, mid.y, c.x, c.y);
  *residual = static_cast<float>(cost(t, nullptr));
  return true;
}

// Unlike pointsnearitem, this has no limit to fail on and uses the side distance even where the
// foot lies past the item's ends.
float worstdeviation(const zgeomline& g, const zcoord_tag* pts, size_t count) {
  float w = 0;
  for (size_t i = 0; i < count; ++i) {
    zcoord_tag foot;
    float pos = 0, sd = 0;
    iprojpoint_impl(pts[i], &g, &foot, &pos, &sd);
    w = std::max(w, std::fabs(sd));
  }
  return w;
}

// A null a means that no arc is open. The anomaly belongs to the result list; this only points to
// it, also from the vector of closed arcs.
struct zopenarc {
  zanomaly* a = nullptr;
  int first = 0;   // the window's first item
  int last = 0;    // the last accepted item
  bool closes = false;
  bool full = false;
  zgeomline geom{};
  float residual = 0;
};

// Counts from 0, walks the list each time and gives null past the end.
zanomalyitem* linkat(const zcheckchain* c, int k) {
  zanomalyitem* n = c->links;
  for (int i = 0; i < k && n != nullptr; ++i) n = n->next;
  return n;
}

// The anomaly gets its own copy, so it survives releasechains.
zanomalyitem* copylink(const zanomalyitem* l) {
  zitem* c = icopyitem_impl(l->item);
  c->next = nullptr;
  zanomalyitem* n = newanomalyitem(l->section, c, l->x, l->y);
  n->atstart = l->atstart;
  n->chainstart = l->chainstart;
  return n;
}

void setnewgeometry(zanomaly* a, const zgeomline& g) {
  // Does nothing for an item that is not a line, which has no such geometry to set.
  if (a->newitems != nullptr && a->newitems->type == ITEM_LINE) asline(a->newitems)->geom = g;
}

// The residual of an arc over the samples of items first to last.
float arcresidual(const zgeomline& g, const std::vector<zcoord_tag>& s, int first, int last) {
  const zcoord_tag c{g.centrex, g.centrey};
  double sum = 0;
  // Covers both ends and all midpoints: items 1 to 3 use samples 2 to 8.
  for (int i = 2 * first; i <= 2 * last + 2; ++i) {
    const double d = g.radius > 0 ? std::hypot(s[static_cast<size_t>(i)].x - c.x, s[static_cast<size_t>(i)].y - c.y) - g.radius : 0;
    sum += d * d;
  }
  return static_cast<float>(sum);
}

void closearc(zopenarc* o, const std::vector<zcoord_tag>& s, size_t stride, bool full,
              std::vector<zopenarc>* closed) {
  o->residual = arcresidual(o->geom, s, o->first, o->last);
  if (!full) {
    zgeomline g = o->geom;
    float res = 0;
    // The fit works on a copy, so when it fails the arc keeps the geometry that last passed the
    // tolerance test.
    if (fitarcends(s, static_cast<size_t>(2 * o->first), static_cast<size_t>(2 * o->last + 2), stride, &g, &res)) {
      o->geom = g;
      o->residual = res;
    }
  }
  o->full = full;
  setnewgeometry(o->a, o->geom);
  const size_t from = static_cast<size_t>(2 * o->first);
  const size_t count = static_cast<size_t>(2 * (o->last - o->first) + 3);
  // Measured over every sample, also when the fit used only every second one.
  o->a->value = worstdeviation(o->geom, &s[from], count);
  closed->push_back(*o);
  // Tells fitchain that no arc is open. It comes after the push, so the stored entry keeps its
  // anomaly.
  o->a = nullptr;
}

// A fit of the arc over items first to last, started from the arc through
// its ends and middle; false when there is none.
bool refit(const std::vector<zcoord_tag>& s, int first, int last, zgeomline* g, float* residual) {
  const size_t a = static_cast<size_t>(2 * first), b = static_cast<size_t>(2 * last + 2);
  zgeomline start{};
  arc3points(&s[a], &s[(a + b) / 2], &s[b], &start);
  if (!(start.radius > 0)) return false;
  start.sweep = sweepthrough({start.centrex, start.centrey}, s[a], s[(a + b) / 2], s[b]);
  *g = start;
  // A refused fit leaves g as the starting arc, so its plain residual is used. A fit that turned
  // out straight ends in false through the radius.
  if (!fitarcends(s, a, b, 1, g, residual)) *residual = arcresidual(start, s, first, last);
  return g->radius > 0;
}

// Neighbouring arcs of one chain: the first's last item moves to the second
// when both fit better for it.
void adjustarcboundaries(std::vector<zopenarc>* arcs, const std::vector<zcoord_tag>& s) {
  // One pass, moving at most one item per pair; the second arc of a pair is the first of the next
  // one, with its new bounds.
  for (size_t k = 0; k + 1 < arcs->size(); ++k) {
    zopenarc& p = (*arcs)[k];
    zopenarc& q = (*arcs)[k + 1];
    // The arcs must adjoin without an item between them, and the first needs three items so that
    // two remain.
    if (p.full || q.full || p.last + 1 != q.first || p.last - p.first < 2) continue;
    zgeomline gp, gq;
    float rp = 0, rq = 0;
    if (!refit(s, p.first, p.last - 1, &gp, &rp) || !refit(s, q.first - 1, q.last, &gq, &rq)) continue;
    // The sum has to fall, so one of the two arcs may get worse. Arcs over items 0 to 4 and 5 to 8
    // then become 0 to 3 and 4 to 8.
    if (!(rp + rq < p.residual + q.residual)) continue;
    // The last item node of the first arc goes to the front of the second.
    zanomalyitem** slot = &p.a->items;
    while ((*slot)->next != nullptr) slot = &(*slot)->next;
    // The node itself changes lists, without a copy, so both counts and both item ranges have to
    // follow.
    zanomalyitem* moved = *slot;
    *slot = nullptr;
    moved->next = q.a->items;
    q.a->items = moved;
    --p.a->count;
    ++q.a->count;
    --p.last;
    --q.first;
    p.geom = gp;
    q.geom = gq;
    p.residual = rp;
    q.residual = rq;
    setnewgeometry(p.a, gp);
    setnewgeometry(q.a, gq);
    p.a->value = worstdeviation(gp, &s[static_cast<size_t>(2 * p.first)], static_cast<size_t>(2 * (p.last - p.first) + 3));
    q.a->value = worstdeviation(gq, &s[static_cast<size_t>(2 * q.first)], static_cast<size_t>(2 * (q.last - q.first) + 3));
  }
}

// An anomaly list being built, with its end at hand: a sheet of many
// chains makes thousands of arcs.
struct zanomalytail {
  zanomaly* head = nullptr;
  zanomaly* last = nullptr;
  int count = 0;
  void append(zanomaly* a) {
    a->next = nullptr;
    // Numbers start at 1 and run on across chains, as one list serves the whole check.
    a->number = ++count;
    if (last == nullptr) {
      head = a;
    } else {
      last->next = a;
    }
    last = a;
  }
};

// The arc fit of both checks over one chain.
void fitchain(const zcheckchain* c, const zcommanddata* data, int32_t kind, zanomalytail* list) {
  // Indexed once, so that reaching item k does not mean walking the list for each step of a long
  // chain.
  std::vector<const zanomalyitem*> links;
  links.reserve(static_cast<size_t>(std::max(c->count, 0)));
  for (const zanomalyitem* l = c->links; l != nullptr; l = l->next) links.push_back(l);
  auto link = [&](int k) { return k >= 0 && static_cast<size_t>(k) < links.size() ? links[static_cast<size_t>(k)] : nullptr; };
  zanomalyitem** itemstail = nullptr;  // the open arc's last item slot
  std::vector<zopenarc> closed;
  const bool vect = kind == kCheckVectArcs;
  const size_t stride = vect ? 2 : 1;
  const std::vector<zcoord_tag> s = samplesof(c);
  const float tol = data->tolerance;
  zopenarc o;
  int ws = 0;  // the window's first item while no arc is open
  for (int k = 2; k < c->count; ++k) {
    if (o.a == nullptr) {
      // Holds back windows that would reach into items already dealt with. If item 5 ended an arc,
      // ws is 5 and the next window tried is items 5 to 7, at k = 7.
      if (k - 2 < ws) continue;
      const size_t i0 = static_cast<size_t>(2 * (k - 2));
      // The start and end of item k - 2 and the end of item k; smoothing
      // takes the arc through them without the tests of the vectors.
      zgeomline g = arcthrough(s, i0, i0 + 2, static_cast<size_t>(2 * k + 2), vect);
      float worst = 0;
      // Three items have seven samples; the first and last lie on the arc by construction, which
      // leaves the five between them.
      if (g.radius > 0 && pointsnearitem(g, &s[i0 + 1], tol, 5, &worst)) {
        zanomaly* a = newanomaly(kind);
        a->fixable = 1;
        const zanomalyitem* l = link(k - 2);
        zanomalyitem** slot = &a->items;
        for (int j = 0; j < 3 && l != nullptr; ++j, l = l->next) {
          *slot = copylink(l);
          slot = &(*slot)->next;
        }
        // Remembers the empty slot after the third item, so growing the arc does not walk its list
        // again.
        itemstail = slot;
        a->count = 3;
        a->shape[0] = s[i0].x;
        a->shape[1] = s[i0].y;
        a->value = worst;
        zitem* ni = icopyitem_impl(link(k)->item);
        ni->next = nullptr;
        a->newitems = ni;
        if (ni->type == ITEM_LINE) {
          setnewgeometry(a, g);
        } else {
          // A Bezier takes the arc as a line item.
          zitem* li = newlinexy(0, 0, 1, 0);
          // The rule type has to be read before ni is deleted below.
          static_cast<zitemhdr*>(li)->typecode = itemrule(ni);
          asline(li)->geom = g;
          ideleteitem_impl(&ni);
          a->newitems = li;
        }
        list->append(a);
        o.a = a;
        o.first = k - 2;
        o.last = k;
        o.geom = g;
        o.closes = samept(s[i0], s[static_cast<size_t>(2 * k + 2)]);
      }
      continue;
    }
    const size_t w0 = static_cast<size_t>(2 * o.first);
    const size_t wend = static_cast<size_t>(2 * k + 2);
    size_t mid = (w0 + wend) / 2;
    // The middle point must be a junction, not an item midpoint: five items from w0 = 0 have wend
    // = 10, and the mid of 5 becomes 4.
    if (mid % 2 != 0) --mid;
    zgeomline g{};
    const bool full = samept(s[w0], s[wend]);
    if (full) {
      // First and last sample coincide and cannot define a circle together, so the end of the item
      // before the last is the third point.
      arc3points(&s[w0], &s[mid], &s[wend - 2], &g);
      if (g.radius > 0) {
        g.sweep = g.sweep >= 0 ? static_cast<float>(kTwoPi) : -static_cast<float>(kTwoPi);
        g.endx = g.startx;
        g.endy = g.starty;
        g.length = static_cast<float>(kTwoPi) * g.radius;
      }
    } else if (vect) {
      g = arcthrough(s, w0, mid, wend, true);
    } else {
      // The exact middle of the window: n items have 2n + 1 samples, and w0 + n is the centre one,
      // be it a junction or a midpoint.
      g = arcthrough(s, w0, w0 + static_cast<size_t>(k - o.first) + 1, wend, false);
    }
    float worst = 0;
    // Each added item changes the arc, so all samples of the window are tested again, not just the
    // new ones.
    if (g.radius > 0 && pointsnearitem(g, &s[w0], tol, wend - w0 + 1, &worst)) {
      zanomalyitem** slot = itemstail;
      while (*slot != nullptr) slot = &(*slot)->next;
      *slot = copylink(link(k));
      itemstail = &(*slot)->next;
      ++o.a->count;
      o.a->value = worst;
      o.geom = g;
      o.last = k;
      setnewgeometry(o.a, g);
      if (full) {
        closearc(&o, s, stride, true, &closed);  // a full circle stays as it was found
        // Item k is part of the circle, so the next window starts after it.
        ws = k + 1;
      }
      continue;
    }
    closearc(&o, s, stride, false, &closed);
    // Item k did not fit and is not in the closed arc, so it may begin the next one.
    ws = k;
  }
  // The chain ran out while the arc still fitted; without this it would miss its final fit and
  // value.
  if (o.a != nullptr) closearc(&o, s, stride, false, &closed);
  if (kind == kCheckSmooth) adjustarcboundaries(&closed, s);
}

}  // namespace

// Leaves the chains unchanged, so it has to run before smoothchains, which cuts them. Runs below
// three items cannot fill a window.
zanomaly* vectorstoarcs(zcheckchain* chains, zcommanddata* data) {
  zanomalytail list;
  for (zcheckchain* c = chains; c != nullptr; c = c->next)
    if (c->count > 2) fitchain(c, data, kCheckVectArcs, &list);
  return list.head;
}

// Changes the chains in place: open ones are cut into new chains placed behind them, closed ones
// are turned to start at a corner.
void splitchainsatcorners(zcheckchain* chains, const zcommanddata* data) {
  for (zcheckchain* c = chains; c != nullptr; c = c->next) {
    int guard = 0;
    for (int k = 1; k < c->count && guard < 4 * c->count + 8; ++k, ++guard) {
      const zanomalyitem* sa = linkat(c, k - 1);
      const zanomalyitem* m = sa->next;
      zcoord_tag ss, se, ms, me;
      checkitemends(sa->item, &ss, &se);
      checkitemends(m->item, &ms, &me);
      // How the stored directions meet: 1 is end to start, 2 end to end, 3 start to start, and 4,
      // by elimination, start to end.
      int kase = 4;
      if (samept(se, ms)) {
        kase = 1;
      } else if (samept(se, me)) {
        kase = 2;
      } else if (samept(ss, ms)) {
        kase = 3;
      }
      // Unit direction of the item as stored. On an arc it is square to the radius: about (0,0)
      // with radius 5 it is (0,1) at (5,0), reversed for a negative sweep. Items without a
      // direction give the zero vector.
      auto dir = [](const zitem* it, zcoord_tag at) {
        if (it->type != ITEM_LINE) return zcoord_tag{0, 0};
        const zgeomline& g = asline(it)->geom;
        if (g.radius <= 0) {
          if (g.length <= 0) return zcoord_tag{0, 0};
          return zcoord_tag{(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
        }
        zcoord_tag d{(g.centrey - at.y) / g.radius, (at.x - g.centrex) / g.radius};
        if (g.sweep < 0) d = {-d.x, -d.y};
        return d;
      };
      const zcoord_tag junction = (kase == 1 || kase == 2) ? se : ss;
      const zcoord_tag sfar = (kase == 1 || kase == 2) ? ss : se;
      const zcoord_tag d1 = dir(sa->item, sfar);
      const zcoord_tag d2 = dir(m->item, junction);
      float v = d1.x * d2.x + d1.y * d2.y;
      // After this v is -1 for running straight on and 1 for turning back, whichever way the items
      // are stored.
      if (kase == 1 || kase == 4) v = -v;
      const float shorter = std::min(itemlength(sa->item), itemlength(m->item));
      // Weighs the turn by the shorter item: a right angle with a shorter side of 10 gives 0.5 *
      // 10 = 5, a corner if the threshold is below that. Going straight on gives 0.
      if (!(data->threshold < (v + 1.0f) / 2.0f * shorter)) continue;
      if (c->closed == 0) {
        cutchain(c, k);
        // The rest is now the next chain, so the outer loop goes on to its corners.
        break;
      }
      // A closed chain opens at its corner and is walked again.
      zanomalyitem* lastlink = c->links;
      while (lastlink->next != nullptr) lastlink = lastlink->next;
      zanomalyitem* before = linkat(c, k - 1);
      // The ring is joined before it is opened elsewhere: A B C D with the corner at k = 2 becomes
      // C D A B. The old seam between D and A is now an inner junction and gets tested too.
      lastlink->next = c->links;
      c->links = before->next;
      before->next = nullptr;
      // From now on the chain is cut like an open one, so it is turned round only once.
      c->closed = 0;
      c->startx = c->endx = junction.x;
      c->starty = c->endy = junction.y;
      k = 0;
    }
  }
}

// New pieces are put in behind their chain, so the caller's head pointer still reaches them all
// for releasing.
zanomaly* smoothchains(zcheckchain* chains, zcommanddata* data) {
  splitchainsatcorners(chains, data);
  zanomalytail list;
  for (zcheckchain* c = chains; c != nullptr; c = c->next) {
    if (c->count <= 2) continue;
    fitchain(c, data, kCheckSmooth, &list);
  }
  return list.head;
}

// Writes each new geometry into an item of the run and deletes the items left over. The done mark
// makes a second call do nothing.
void repairchainarcs(zanomaly* a, zcommanddata*) {
  if (a->done != 0) return;
  zdoc_tag* doc = getcurdoc();
  zanomalyitem* node = a->items;
  for (const zitem* ni = a->newitems; ni != nullptr && node != nullptr; ni = ni->next) {
    zenviron env;
    zitemtree* leaf = locateanomalyitem(node, false, &env);
    if (leaf == nullptr || leaf->item->type != ITEM_LINE || ni->type != ITEM_LINE) continue;
    // Undo needs the state before the change, so this comes ahead of the copy, and the new state
    // is recorded before the copy replaces the item.
    undosaveitem(doc, &env, leaf->firstnum);
    zitem* copy = copytreeitem(&env, leaf);
    // Read before the geometry is overwritten, as placebridges is given the old length.
    const float before = asline(copy)->geom.length;
    asline(copy)->geom = asline(ni)->geom;
    placebridges(0, copy, before);
    undorecorditem(doc, &env, copy);
    replaceitem(copy, &env);
    node = node->next;
  }
  // With an arc over five items, the first is rewritten as the arc and the other four are deleted
  // here.
  if (node != nullptr) deleteanomalyitems(node);
  a->done = 1;
}
