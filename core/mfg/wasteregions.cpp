// Waste regions are traced as the faces of one planar arrangement: the
// sheet rectangle, the one-up outlines (each joined to the boundary on its
// right by a keyhole cut), and the strip lines that run from a one-up. Cuts
// that end up between two different regions are taken out again, so every
// region keeps a single boundary with its one-ups reached by keyholes.
#include "core/mfg/wasteregions.h"
#include "core/mfg/malecells.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bandhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupoutlines.h"
#include "core/mfg/wastegraph.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// An empty extent has kEmpty as its minima and -kEmpty as its maxima, so the first point compared
// with it replaces both, and xmin > xmax tells it from a real one.
constexpr float kEmpty = 1e11f;
constexpr double kTol = 0.005;

// Freed nodes and pieces are strung on these two lists through their next pointers and handed out
// again. The live counts cover only what is in use, not what waits in a pool.
zpathlist* nodepool = nullptr;
zpathpiece* piecepool = nullptr;
int livenodes = 0;
int livepieces = 0;

void setempty(zsize_tag* e) { *e = {kEmpty, -kEmpty, kEmpty, -kEmpty}; }

void freeitems(zitem** list) { idelitemlist_impl(list); }

}  // namespace

zpathlist* newpathnode() {
  zpathlist* n = nodepool;
  if (n != nullptr)
    nodepool = n->next;
  else
    n = new zpathlist;
  *n = zpathlist{};
  ++livenodes;
  return n;
}

zpathpiece* newpathpiece() {
  zpathpiece* p = piecepool;
  if (p != nullptr)
    piecepool = p->next;
  else
    p = new zpathpiece;
  *p = zpathpiece{};
  setempty(&p->extent);
  ++livepieces;
  return p;
}

// Frees the items of each piece and pools the pieces, leaving *list null. Partner pointers held by
// pieces of other lists are not touched, so they must not be followed afterwards.
void freepathpieces(zpathpiece** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zpathpiece* p = *list;
    *list = p->next;
    freeitems(&p->items);
    p->next = piecepool;
    piecepool = p;
    --livepieces;
  }
}

void freepathnode(zpathlist** node) {
  if (node == nullptr || *node == nullptr) return;
  // The node must already be unlinked: its next pointer is reused for the pool, so nodes behind it
  // would be lost to the caller.
  zpathlist* n = *node;
  freepathpieces(&n->pieces);
  // When a tree exists the items are treated as its property: the tree is deleted and the pointer
  // only cleared, where freeing the list as well would free them twice.
  if (n->tree != nullptr) {
    ideletetree_impl(&n->tree);
    n->items = nullptr;
  } else {
    freeitems(&n->items);
  }
  n->next = nodepool;
  nodepool = n;
  --livenodes;
  *node = nullptr;
}

void freepathlist(zpathlist** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zpathlist* n = *list;
    *list = n->next;
    freepathnode(&n);
  }
}

void appendpathlist(zpathlist** list, zpathlist* other) {
  if (list == nullptr) return;
  while (*list != nullptr) list = &(*list)->next;
  *list = other;
}

int livepathnodes() { return livenodes; }
int livepathpieces() { return livepieces; }

// Gives the sheet's extent, with each side that the usable area reaches or passes moved out by 1.
// Returns 0 with an empty extent when there is no document, root section or sheet. With a sheet
// xmin of 0, a usable xmin of 0 gives -1, while one of 0.5 leaves 0.
int getsheetrect(zdoc_tag* doc, zsize_tag* extent) {
  setempty(extent);
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* sheet = findsection(doc, doc->rootsection, "SHEET");
  if (sheet == nullptr) return 0;
  *extent = sheet->extent;
  zitemtree* usable = findsection(doc, sheet, "USABLE");
  if (usable != nullptr && usable->extent.xmin <= usable->extent.xmax) {
    const zsize_tag u = usable->extent;
    if (extent->xmin + 0.005f >= u.xmin) extent->xmin -= 1;
    if (u.xmax >= extent->xmax - 0.005f) extent->xmax += 1;
    if (extent->ymin + 0.005f >= u.ymin) extent->ymin -= 1;
    if (u.ymax >= extent->ymax - 0.005f) extent->ymax += 1;
  }
  return 1;
}

// Returns a list that the caller has to free, as stripsegments does. The DIE lines are added only
// when there is a STRIP section as well. Messages raised during the lookups are cleared only if
// msgok held before, so that an earlier one survives.
zitem* getstriplines(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  if (findsection(doc, doc->rootsection, "STRIP") == nullptr) return nullptr;
  const bool wasok = msgok();
  zitem* list = sectionrulelist(doc, ":STRIP", 93);
  if (findsection(doc, doc->rootsection, "DIE") != nullptr) iappitemlist_impl(sectionrulelist(doc, ":DIE", 93), &list);
  if (wasok) clearmsg();
  return list;
}

namespace {

struct outline {
  std::vector<zdpt> pts;      // counter-clockwise
  // Runs parallel to pts: code that drops or reverses points has to do the same here.
  std::vector<int16_t> rules;  // rule of the item starting at each point
  zsize_tag extent;
  zpathlist* node;            // the outline's own path node
};

// A uniform grid over the outlines' extents, so that the searches by
// point and by row look at the outlines nearby only.
struct outlineindex {
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 0, ny = 0;
  std::vector<std::vector<int>> cells;
  void build(const std::vector<outline>& outs) {
    cells.clear();
    nx = ny = 0;
    if (outs.empty()) return;
    double x1 = -1e300, y1 = -1e300, size = 0;
    x0 = y0 = 1e300;
    for (const outline& o : outs) {
      x0 = std::min(x0, static_cast<double>(o.extent.xmin));
      y0 = std::min(y0, static_cast<double>(o.extent.ymin));
      x1 = std::max(x1, static_cast<double>(o.extent.xmax));
      y1 = std::max(y1, static_cast<double>(o.extent.ymax));
      size += std::max(o.extent.xmax - o.extent.xmin, o.extent.ymax - o.extent.ymin);
    }
    // Cells are about as large as a mean outline, but not so small that the grid gets many more
    // than 4 per outline plus 16. Two outlines of 10 by 10 spread over 1000 by 1000 get a cell of
    // sqrt(1000000 / 24), about 204, and so 5 by 5 cells.
    cell = std::max(size / outs.size(), 1e-3);
    cell = std::max(cell, std::sqrt((x1 - x0) * (y1 - y0) / (4.0 * outs.size() + 16)));
    nx = std::max(1, static_cast<int>((x1 - x0) / cell) + 1);
    ny = std::max(1, static_cast<int>((y1 - y0) / cell) + 1);
    cells.assign(static_cast<size_t>(nx) * ny, {});
    for (size_t k = 0; k < outs.size(); ++k) {
      const zsize_tag& e = outs[k].extent;
      for (int y = cy(e.ymin); y <= cy(e.ymax); ++y)
        for (int x = cx(e.xmin); x <= cx(e.xmax); ++x) cells[static_cast<size_t>(y) * nx + x].push_back(static_cast<int>(k));
    }
  }
  int cx(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0) / cell)), 0, nx - 1); }
  int cy(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0) / cell)), 0, ny - 1); }
  // Every outline whose cells meet the box (an outline may come more than once).
  template <class F>
  void query(double xa, double xb, double ya, double yb, F&& f) const {
    // An empty layout leaves nx at 0 and nothing is reported. Otherwise the result is a superset:
    // boxes off the grid are clamped to its border cells, so callers have to compare the extents
    // themselves.
    if (nx == 0) return;
    for (int y = cy(ya); y <= cy(yb); ++y)
      for (int x = cx(xa); x <= cx(xb); ++x)
        for (int k : cells[static_cast<size_t>(y) * nx + x]) f(k);
  }
};

double dist(zdpt a, zdpt b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool finite(zdpt p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e8 && std::fabs(p.y) < 1e8; }

// The points of a closed chain of straight items.
bool chainpoints(const zitem* chain, const ztransform_tag* t, std::vector<zdpt>* pts, std::vector<int16_t>* rules) {
  // Only the start of each line is taken, since in a closed chain its end is the next start. Items
  // of another type are skipped. A point that is not finite, or fewer than three distinct points,
  // makes the whole chain unusable.
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = asline(i);
    zcoord_tag p{l->geom.startx, l->geom.starty};
    if (t != nullptr) transpoint(p.x, p.y, t, &p);
    const zdpt d{p.x, p.y};
    if (!finite(d)) return false;
    if (!pts->empty() && dist(pts->back(), d) <= kTol) continue;
    pts->push_back(d);
    rules->push_back(l->typecode);
  }
  while (pts->size() > 1 && dist(pts->front(), pts->back()) <= kTol) {
    pts->pop_back();
    rules->pop_back();
  }
  return pts->size() >= 3;
}

zsize_tag polyextent(const std::vector<zdpt>& pts) {
  zsize_tag e{kEmpty, -kEmpty, kEmpty, -kEmpty};
  for (const zdpt& p : pts) {
    e.xmin = std::min(e.xmin, static_cast<float>(p.x));
    e.xmax = std::max(e.xmax, static_cast<float>(p.x));
    e.ymin = std::min(e.ymin, static_cast<float>(p.y));
    e.ymax = std::max(e.ymax, static_cast<float>(p.y));
  }
  return e;
}

zitem* lineof(zdpt a, zdpt b, int16_t rule) {
  zlineitem* l = newlinexy(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                           static_cast<float>(b.y));
  l->typecode = rule;
  return l;
}

zitem* polychain(const std::vector<zdpt>& pts, const std::vector<int16_t>& rules) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) appenditemtail(lineof(pts[k], pts[(k + 1) % pts.size()], rules[k]), &head, &tail);
  return head;
}

void orientccw(std::vector<zdpt>* pts, std::vector<int16_t>* rules) {
  if (wastepolyarea(*pts) >= 0) return;
  // Reversing a ring: the item from p[k] to p[k+1] becomes p[k+1] to p[k].
  std::vector<zdpt> p(pts->rbegin(), pts->rend());
  std::vector<int16_t> r(rules->size());
  const size_t n = pts->size();
  // With n = 4 and k = 0 the index is 6 % 4 = 2: the new ring starts at old point 3 and its first
  // item runs to old point 2, which was item 2 before.
  for (size_t k = 0; k < n; ++k) r[k] = (*rules)[(2 * n - 2 - k) % n];
  *pts = std::move(p);
  *rules = std::move(r);
}

// The one-up outlines in sheet position (outer loops above 25 in area) and
// the holes inside the one-ups.
void layoutoutlines(zdoc_tag* doc, std::vector<outline>* outers, std::vector<outline>* holes) {
  zitemchain* chains = nullptr;
  igetOneUpsOutlines_impl(doc, nullptr, &chains);
  for (zitemchain* c = chains; c != nullptr; c = c->next)
    for (zoneupplacement* p = c->placements; p != nullptr; p = p->next) {
      for (int pass = 0; pass < 2; ++pass)
        for (zitemlistnode* o = pass == 0 ? c->outer : c->inner; o != nullptr; o = o->next) {
          outline ol;
          if (!chainpoints(o->items, &p->transform, &ol.pts, &ol.rules)) continue;
          // Comes before the area tests, because a placement that mirrors the outline turns it
          // clockwise and makes its signed area negative.
          orientccw(&ol.pts, &ol.rules);
          const double area = wastepolyarea(ol.pts);
          if (pass == 0 && area <= 25) continue;
          if (area <= 0) continue;
          ol.extent = polyextent(ol.pts);
          ol.node = nullptr;
          (pass == 0 ? outers : holes)->push_back(std::move(ol));
        }
    }
  ideleteitemchain_impl(&chains);
}

double segdist(zdpt a, zdpt b, zdpt q, zdpt* foot) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  *foot = {a.x + t * dx, a.y + t * dy};
  return dist(*foot, q);
}

// An end of a strip chain is anchored when it lies outside the sheet or on
// its border, or near a one-up outline (then snapped onto it).
bool stripanchor(const zsize_tag& r, const std::vector<outline>& outs, const outlineindex& index, double tol, zdpt* p,
                 bool* onoutline) {
  *onoutline = false;
  bool anchored = p->x <= r.xmin + kTol || p->x >= r.xmax - kTol || p->y <= r.ymin + kTol || p->y >= r.ymax - kTol;
  // Starts at the tolerance, so that an outline farther away never wins and of several within
  // reach the nearest one gives the snap point. An end on the border that is also near an outline
  // is still snapped.
  double best = tol;
  zdpt snap = *p;
  index.query(p->x - tol, p->x + tol, p->y - tol, p->y + tol, [&](int i) {
    const outline& o = outs[i];
    if (p->x < o.extent.xmin - tol || p->x > o.extent.xmax + tol || p->y < o.extent.ymin - tol ||
        p->y > o.extent.ymax + tol)
      return;
    for (size_t k = 0; k < o.pts.size(); ++k) {
      zdpt f;
      const double d = segdist(o.pts[k], o.pts[(k + 1) % o.pts.size()], *p, &f);
      if (d <= best) {
        best = d;
        snap = f;
        *onoutline = true;
      }
    }
  });
  if (*onoutline) *p = snap;
  return anchored || *onoutline;
}

// Strip segments joined end to end into chains (a chain ends where its end
// meets more than one other segment or none).
std::vector<std::vector<zdpt>> stripchains(std::vector<std::pair<zdpt, zdpt>> segs) {
  std::vector<std::vector<zdpt>> chains;
  std::vector<uint8_t> used(segs.size(), 0);
  auto near = [](zdpt a, zdpt b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; };
  for (size_t s = 0; s < segs.size(); ++s) {
    if (used[s]) continue;
    used[s] = 1;
    std::vector<zdpt> chain{segs[s].first, segs[s].second};
    for (int side = 0; side < 2; ++side) {
      for (;;) {
        const zdpt end = side == 0 ? chain.back() : chain.front();
        int found = -1, count = 0;
        bool flip = false;
        // Counts only segments not yet used. Exactly one means that the chain goes on there; none
        // is a free end, and two or more are a junction, where the chain stops.
        for (size_t k = 0; k < segs.size(); ++k) {
          if (used[k]) continue;
          if (near(segs[k].first, end) || near(segs[k].second, end)) {
            ++count;
            if (found < 0) {
              found = static_cast<int>(k);
              // A segment met at its second point is turned round: with the chain's end at (1,0),
              // the segment from (2,0) to (1,0) is swapped and adds (2,0).
              flip = !near(segs[k].first, end);
            }
          }
        }
        if (count != 1) break;
        used[found] = 1;
        zdpt a = segs[found].first, b = segs[found].second;
        if (flip) std::swap(a, b);
        if (side == 0)
          chain.push_back(b);
        else
          chain.insert(chain.begin(), b);
      }
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

// Liang-Barsky clip of a segment to the rectangle.
bool clipseg(const zsize_tag& r, zdpt* a, zdpt* b) {
  double t0 = 0, t1 = 1;
  const double dx = b->x - a->x, dy = b->y - a->y;
  // The sides in the order left, right, bottom, top. A negative p enters through its side and
  // raises t0, a positive one leaves and lowers t1. From (-5,5) to (15,5) with sides at 0 and 10
  // this gives t0 = 5 / 20 = 0.25 and t1 = 15 / 20 = 0.75, so the result runs from x = 0 to x =
  // 10.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a->x - r.xmin, r.xmax - a->x, a->y - r.ymin, r.ymax - a->y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const zdpt s{a->x + t0 * dx, a->y + t0 * dy};
  const zdpt e{a->x + t1 * dx, a->y + t1 * dy};
  *a = s;
  *b = e;
  return true;
}

// The strip lines as segments of the arrangement: chains with one anchored
// end that stop short of the sheet border (under 20, pointing at it) are
// stretched onto it, then everything is clipped to the sheet.
void stripsegments(zdoc_tag* doc, int mode, const zsize_tag& r, const std::vector<outline>& outs,
                   const outlineindex& index, std::vector<zwasteseg>* out) {
  zitem* lines = getstriplines(doc);
  if (lines == nullptr) return;
  // The bridging and rubber modes take the lines as they stand.
  if (mode != 4 && mode != 5) refreshlinelist(lines);
  mergechain(lines, 0, kTol);
  segmentarcs(&lines, 0.0f, 0.5f);
  std::vector<std::pair<zdpt, zdpt>> segs;
  std::vector<int16_t> rules;
  for (zitem* i = lines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = asline(i);
    const zdpt a{l->geom.startx, l->geom.starty}, b{l->geom.endx, l->geom.endy};
    if (!finite(a) || !finite(b) || dist(a, b) <= kTol) continue;
    segs.push_back({a, b});
  }
  idelitemlist_impl(&lines);
  for (std::vector<zdpt>& chain : stripchains(std::move(segs))) {
    bool on0 = false, on1 = false;
    zdpt s = chain.front(), e = chain.back();
    const bool a0 = stripanchor(r, outs, index, 0.25, &s, &on0);
    const bool a1 = stripanchor(r, outs, index, 0.25, &e, &on1);
    if (on0) chain.front() = s;
    if (on1) chain.back() = e;
    // With exactly one end anchored, the chain is turned so that the free end comes last; the
    // first point then stays fixed.
    if (a0 != a1) {
      if (!a0) std::reverse(chain.begin(), chain.end());
      const zdpt end = chain.back();
      const zdpt prev = chain[chain.size() - 2];
      // Nearest point of the sheet border.
      const double dl = end.x - r.xmin, dr = r.xmax - end.x, db = end.y - r.ymin, dt = r.ymax - end.y;
      const double m = std::min({dl, dr, db, dt});
      zdpt target = end;
      if (m == dl)
        target.x = r.xmin;
      else if (m == dr)
        target.x = r.xmax;
      else if (m == db)
        target.y = r.ymin;
      else
        target.y = r.ymax;
      const zdpt gap{target.x - end.x, target.y - end.y};
      const double gl = std::hypot(gap.x, gap.y);
      const zdpt tan{end.x - prev.x, end.y - prev.y};
      const double tl = std::hypot(tan.x, tan.y);
      // The chain must point at the side within about 26 degrees. All points but the first move by
      // the gap, so the first segment takes up the change and the rest keep their shape. On a
      // sheet from 0 to 100 both ways, a line from (50,10) to (90,12) has a gap of (10,0) and a
      // cosine near 1, and ends at (100,12).
      if (gl > 0 && gl < 20 && tl > 0 && (gap.x * tan.x + gap.y * tan.y) / (gl * tl) > 0.9)
        for (size_t k = 1; k < chain.size(); ++k) chain[k] = {chain[k].x + gap.x, chain[k].y + gap.y};
    }
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      zdpt a = chain[k], b = chain[k + 1];
      if (!clipseg(r, &a, &b) || dist(a, b) <= kTol) continue;
      out->push_back({a, b, PIECE_STRIP, 93, -1});
    }
  }
}

// The keyhole cut of an outline: from the middle of the item that starts
// furthest right, horizontally to the nearest outline or sheet side on
// the right.
bool keyholecut(const std::vector<outline>& outs, const outlineindex& index, size_t self, const zsize_tag& r,
                zwasteseg* cut) {
  const outline& o = outs[self];
  const size_t n = o.pts.size();
  size_t best = 0;
  for (size_t k = 1; k < n; ++k) {
    const zdpt& p = o.pts[k];
    const zdpt& q = o.pts[best];
    const double ty = o.pts[(k + 1) % n].y - p.y, tl = dist(o.pts[(k + 1) % n], p);
    const double by = o.pts[(best + 1) % n].y - q.y, bl = dist(o.pts[(best + 1) % n], q);
    // Starts that are equally far right are settled by the steeper rise. In the ring (0,0),
    // (10,0), (10,10), (0,10) the items from (10,0) and (10,10) tie; the first rises with 1, the
    // second with 0, so the right side wins and the cut begins at (10,5).
    if (p.x > q.x + kTol || (std::fabs(p.x - q.x) <= kTol && tl > 0 && bl > 0 && ty / tl > by / bl)) best = k;
  }
  const zdpt a = o.pts[best], b = o.pts[(best + 1) % n];
  // The first try fails on its length only when the sheet side lies no more than 0.005 to the
  // right. The second begins 0.005 further left, which makes the cut longer than the tolerance, so
  // that build does not drop it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    zdpt start{(a.x + b.x) / 2 - attempt * kTol, (a.y + b.y) / 2};
    if (start.x >= r.xmax || start.y <= r.ymin || start.y >= r.ymax) return false;
    double hit = r.xmax;
    index.query(start.x, r.xmax, start.y - kTol, start.y + kTol, [&](int jj) {
      const size_t j = static_cast<size_t>(jj);
      if (j == self) return;
      const outline& other = outs[j];
      if (other.extent.xmax <= start.x || other.extent.ymin > start.y + kTol || other.extent.ymax < start.y - kTol ||
          other.extent.xmin >= hit)
        return;
      const size_t m = other.pts.size();
      for (size_t k = 0; k < m; ++k) {
        const zdpt& p = other.pts[k];
        const zdpt& q = other.pts[(k + 1) % m];
        if ((p.y > start.y) == (q.y > start.y)) continue;
        const double x = p.x + (start.y - p.y) * (q.x - p.x) / (q.y - p.y);
        if (x > start.x + kTol && x < hit) hit = x;
      }
    });
    if (hit > start.x + kTol) {
      *cut = {start, {hit, start.y}, PIECE_CUT, 99, -1};
      return true;
    }
  }
  return false;
}

// A point just inside the face, left of its longest edge.
zdpt insidepoint(const zwastegraph& g, const zwasteface& f) {
  // The face lies left of its half-edges, so a small step along the left normal gets into it. The
  // step is 1% of the edge, at most 0.001: an edge from (0,0) to (10,0) gives the point (5,0.001).
  // Starting at the middle of the longest edge keeps the point away from the corners.
  int best = f.halfedges.front();
  double bl = -1;
  for (int h : f.halfedges) {
    const double l = dist(g.point(g.tail(h)), g.point(g.head(h)));
    if (l > bl) {
      bl = l;
      best = h;
    }
  }
  const zdpt a = g.point(g.tail(best)), b = g.point(g.head(best));
  const double d = std::min(0.001, bl * 0.01);
  return {(a.x + b.x) / 2 - (b.y - a.y) / bl * d, (a.y + b.y) / 2 + (b.x - a.x) / bl * d};
}

bool insideanyoutline(const std::vector<outline>& outs, const outlineindex& index, zdpt p) {
  bool in = false;
  index.query(p.x, p.x, p.y, p.y, [&](int k) {
    const outline& o = outs[k];
    if (!in && p.x >= o.extent.xmin && p.x <= o.extent.xmax && p.y >= o.extent.ymin && p.y <= o.extent.ymax &&
        wastepointinpoly(o.pts, p))
      in = true;
  });
  return in;
}

std::vector<uint8_t> wastefaces(const zwastegraph& g, const std::vector<outline>& outs, const outlineindex& index,
                                const zsize_tag& r) {
  // One flag per face number, valid until the next traceface. A face counts as waste when it is
  // bounded, its inside point lies within the sheet and no one-up outline holds that point. The
  // walk round the outside of the graph has a negative area and falls out at the first test.
  std::vector<uint8_t> waste(g.faces().size(), 0);
  for (size_t f = 0; f < g.faces().size(); ++f) {
    const zwasteface& face = g.faces()[f];
    if (face.area <= 0 || face.halfedges.size() < 3) continue;
    const zdpt p = insidepoint(g, face);
    if (p.x <= r.xmin || p.x >= r.xmax || p.y <= r.ymin || p.y >= r.ymax) continue;
    if (insideanyoutline(outs, index, p)) continue;
    waste[f] = 1;
  }
  return waste;
}

// A cut between two different regions goes, once for every pair of regions
// that it joins.
void mergeacrosscuts(zwastegraph* g, const std::vector<uint8_t>& waste) {
  // Faces are joined in a union-find while their cuts are removed. If two cuts both part faces 3
  // and 5, the first goes and puts 3 under 5. The second then finds one root for both sides and
  // stays, since without it the region's boundary would fall into separate rings.
  std::vector<int> parent(g->faces().size());
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (int e = 0; e < g->edgecount(); ++e) {
    if (!g->edgealive(e)) continue;
    const int32_t k = g->edgekind(e);
    if (k != PIECE_CUT && k != PIECE_CROSSCUT) continue;
    const int f1 = g->faceof(2 * e), f2 = g->faceof(2 * e + 1);
    if (f1 < 0 || f2 < 0 || !waste[f1] || !waste[f2]) continue;
    const int r1 = find(f1), r2 = find(f2);
    if (r1 == r2) continue;
    g->removeedge(e);
    parent[r1] = r2;
  }
}

bool samegroup(const zwastegraph& g, int h1, int h2) {
  const int e1 = h1 >> 1, e2 = h2 >> 1;
  if (g.edgekind(e1) != g.edgekind(e2) || g.edgesource(e1) != g.edgesource(e2)) return false;
  const int32_t k = g.edgekind(e1);
  // Strip and cut pieces are also split where the region on the other side changes, so that each
  // piece has a single neighbour to be linked with as partner.
  if (k == PIECE_STRIP || k == PIECE_CUT || k == PIECE_CROSSCUT) return g.faceof(h1 ^ 1) == g.faceof(h2 ^ 1);
  return true;
}

// The regions of the waste faces with their pieces; partners are linked
// through the twin half-edges.
zpathlist* regionsfromfaces(const zwastegraph& g, const std::vector<uint8_t>& waste, const std::vector<outline>& outs,
                            zpathlist** enclosed) {
  zpathlist* head = nullptr;
  zpathlist** tail = &head;
  zpathlist** etail = enclosed;
  while (*etail != nullptr) etail = &(*etail)->next;
  std::vector<zpathpiece*> pieceof(static_cast<size_t>(g.edgecount()) * 2, nullptr);
  for (size_t f = 0; f < g.faces().size(); ++f) {
    if (!waste[f]) continue;
    const std::vector<int>& hs = g.faces()[f].halfedges;
    const size_t n = hs.size();
    // Start at the beginning of a group so that no piece wraps round.
    size_t start = 0;
    for (size_t k = 0; k < n; ++k)
      if (!samegroup(g, hs[(k + n - 1) % n], hs[k])) {
        start = k;
        break;
      }
    zpathlist* region = newpathnode();
    bool onlyoutline = true;
    zpathpiece** ptail = &region->pieces;
    zpathpiece* piece = nullptr;
    zitem* itail = nullptr;
    for (size_t c = 0; c < n; ++c) {
      const int h = hs[(start + c) % n];
      if (piece == nullptr || !samegroup(g, hs[(start + c + n - 1) % n], h)) {
        piece = newpathpiece();
        piece->kind = g.edgekind(h >> 1);
        piece->owner = region;
        const int32_t s = g.edgesource(h >> 1);
        piece->source = s >= 0 ? outs[s].node : nullptr;
        *ptail = piece;
        ptail = &piece->next;
        itail = nullptr;
        if (piece->kind != PIECE_OUTLINE) onlyoutline = false;
      }
      appenditemtail(lineof(g.point(g.tail(h)), g.point(g.head(h)), g.edgerule(h >> 1)), &piece->items, &itail);
      pieceof[h] = piece;
    }
    for (zpathpiece* p = region->pieces; p != nullptr; p = p->next) {
      itemlistextent(p->items, &p->extent);
      if (p == region->pieces)
        region->extent = p->extent;
      else {
        region->extent.xmin = std::min(region->extent.xmin, p->extent.xmin);
        region->extent.xmax = std::max(region->extent.xmax, p->extent.xmax);
        region->extent.ymin = std::min(region->extent.ymin, p->extent.ymin);
        region->extent.ymax = std::max(region->extent.ymax, p->extent.ymax);
      }
    }
    if (onlyoutline) {
      // An area that touching one-ups close off between them.
      region->kind = WASTE_CLASSA;
      *etail = region;
      etail = &region->next;
    } else {
      *tail = region;
      tail = &region->next;
    }
  }
  // Each half-edge of a waste face has its piece by now, so the two sides of an edge can be read
  // from h and h ^ 1. Outline, sheet and enclosed pieces start no link, and a piece finds no
  // partner where the other side is not waste.
  for (size_t h = 0; h < pieceof.size(); ++h) {
    zpathpiece* p = pieceof[h];
    if (p == nullptr || p->partner != nullptr) continue;
    if (p->kind != PIECE_STRIP && p->kind != PIECE_CUT && p->kind != PIECE_CROSSCUT) continue;
    zpathpiece* q = pieceof[h ^ 1];
    if (q != nullptr && q != p) {
      p->partner = q;
      q->partner = p;
    }
  }
  return head;
}

// An enclosed waste area split along the strip lines that cross it (the
// parts of them that lie inside), each part an enclosed region of its own.
void splitenclosed(const outline& h, const std::vector<zwasteseg>& all, zpathlist** out) {
  std::vector<zwasteseg> segs;
  // The ring gets a kind that outranks a strip line, so where a strip lies on the ring build keeps
  // the ring's edge.
  for (size_t k = 0; k < h.pts.size(); ++k)
    segs.push_back({h.pts[k], h.pts[(k + 1) % h.pts.size()], PIECE_ENCLOSED, h.rules[k], -1});
  const size_t own = segs.size();
  for (const zwasteseg& s : all) {
    if (s.kind != PIECE_STRIP) continue;
    if (std::max(s.a.x, s.b.x) < h.extent.xmin || std::min(s.a.x, s.b.x) > h.extent.xmax ||
        std::max(s.a.y, s.b.y) < h.extent.ymin || std::min(s.a.y, s.b.y) > h.extent.ymax)
      continue;
    segs.push_back(s);
  }
  if (segs.size() == own) {
    zpathlist* n = newpathnode();
    n->kind = WASTE_CLASSA;
    n->items = polychain(h.pts, h.rules);
    n->extent = h.extent;
    appendpathlist(out, n);
    return;
  }
  zwastegraph g;
  g.build(segs);
  // dropstripislands must not be called here: this graph holds no outline edge, so it would remove
  // each strip.
  g.prunedangling();
  g.traceface();
  for (const zwasteface& f : g.faces()) {
    if (f.area <= 0 || f.halfedges.size() < 3) continue;
    if (!wastepointinpoly(h.pts, insidepoint(g, f))) continue;
    zpathlist* n = newpathnode();
    n->kind = WASTE_CLASSA;
    zitem* tail = nullptr;
    for (int e : f.halfedges) appenditemtail(lineof(g.point(g.tail(e)), g.point(g.head(e)), g.edgerule(e >> 1)), &n->items, &tail);
    itemlistextent(n->items, &n->extent);
    appendpathlist(out, n);
  }
}

// Pieces joined into one boundary chain, pieces pooled; counter-clockwise.
void finishwasteregions(zpathlist* list) {
  for (zpathlist* n = list; n != nullptr; n = n->next) {
    if (n->pieces != nullptr) {
      if (n->tree != nullptr) {
        ideletetree_impl(&n->tree);
        n->items = nullptr;
      }
      freeitems(&n->items);
      zitem* tail = nullptr;
      for (zpathpiece* p = n->pieces; p != nullptr; p = p->next) {
        while (p->items != nullptr) {
          // The items are moved, not copied. next has to be read and cleared before the append,
          // and the piece ends up empty, so that freepathpieces below does not free items that now
          // belong to the region.
          zitem* i = p->items;
          p->items = i->next;
          i->next = nullptr;
          appenditemtail(i, &n->items, &tail);
        }
      }
      freepathpieces(&n->pieces);
    }
    // Applies to nodes without pieces as well, such as the enclosed areas, so that those regions
    // are turned the same way.
    if (calcchainarea(n->items) < 0) reverseitemlist(&n->items);
    itemlistextent(n->items, &n->extent);
  }
}

void dropslivers(zpathlist** list) {
  while (*list != nullptr) {
    // On a removal list stays where it is, since *list already holds the next node; that handles
    // slivers in a row and at the head alike.
    zpathlist* n = *list;
    if (std::fabs(calcchainarea(n->items)) < 0.01f * listlength(n->items)) {
      *list = n->next;
      freepathnode(&n);
    } else {
      list = &n->next;
    }
  }
}

// Copies of the strip runs whose extent reaches the sheet rectangle's
// left or right side, each run one group.
zitemgroup* edgestrippieces(const std::vector<zwasteseg>& segs, const zsize_tag& sheet) {
  // The segments are already clipped to the sheet, so a run that reaches a side ends on it or runs
  // along it. Runs that reach neither side are freed here; the others go to the caller, who has to
  // free them.
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (const zwasteseg& g : segs) {
    if (g.kind != PIECE_STRIP) continue;
    zlineitem* l = newlinexy(static_cast<float>(g.a.x), static_cast<float>(g.a.y), static_cast<float>(g.b.x),
                             static_cast<float>(g.b.y));
    l->typecode = g.rule;
    appenditemtail(l, &lines, &tail);
  }
  zitemgroup* runs = linkitemchains(lines);
  for (zitemgroup* g = runs; g != nullptr;) {
    zitemgroup* next = g->next;
    zsize_tag e;
    itemlistextent(g->items, &e);
    if (g->items == nullptr || !(e.xmin <= sheet.xmin + 0.005f || e.xmax >= sheet.xmax - 0.005f)) {
      idelitemlist_impl(&g->items);
      unlinkitemgroup(g, &runs);
      freeitemgroup(&g);
    }
    g = next;
  }
  return runs;
}

}  // namespace

// Works in a fixed order: outlines and sheet, strip lines, keyhole cuts, then the graph, its faces
// and their pieces. The list returned belongs to the caller, who can free it with freepathlist.
// Null comes back early when there is no sheet, no usable rectangle or no L1 section, before any
// region or outline node is made.
zpathlist* getwasteregions(zdoc_tag* doc, int mode, float gap) {
  zsize_tag r;
  if (getsheetrect(doc, &r) == 0) return nullptr;
  // Written as a negated comparison so that a NaN side fails it as well.
  if (!(r.xmin < r.xmax && r.ymin < r.ymax) || !std::isfinite(r.xmin) || !std::isfinite(r.xmax) ||
      !std::isfinite(r.ymin) || !std::isfinite(r.ymax) || std::fabs(r.xmin) > 1e8f || std::fabs(r.xmax) > 1e8f ||
      std::fabs(r.ymin) > 1e8f || std::fabs(r.ymax) > 1e8f)
    return nullptr;
  if (mode == 6) {
    r.xmin -= 1;
    r.xmax += 1;
  }
  // Without the one-up layer there is no layout to take waste from.
  if (findsection(doc, doc->rootsection, "L1") == nullptr) return nullptr;
  const bool wasok = msgok();
  std::vector<outline> outs, holes;
  layoutoutlines(doc, &outs, &holes);
  if (wasok) clearmsg();
  // One-ups wholly off the sheet play no part.
  outs.erase(std::remove_if(outs.begin(), outs.end(),
                            [&](const outline& o) {
                              return o.extent.xmax <= r.xmin || o.extent.xmin >= r.xmax || o.extent.ymax <= r.ymin ||
                                     o.extent.ymin >= r.ymax;
                            }),
             outs.end());
  // Sorted by right side, the rightmost first. The order must be settled here: the source numbers
  // of the segments and the entries of the index built below are positions in outs.
  std::stable_sort(outs.begin(), outs.end(),
                   [](const outline& a, const outline& b) { return a.extent.xmax > b.extent.xmax; });
  for (outline& o : outs) {
    o.node = newpathnode();
    o.node->items = polychain(o.pts, o.rules);
    o.node->extent = o.extent;
  }
  std::vector<zwasteseg> segs;
  const zdpt c[4] = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}};
  for (int k = 0; k < 4; ++k) segs.push_back({c[k], c[(k + 1) % 4], PIECE_SHEET, 14, -1});
  for (size_t s = 0; s < outs.size(); ++s) {
    const outline& o = outs[s];
    // The outlines run counter-clockwise, so pushing each item from its end to its start puts the
    // area outside the one-up on the segment's left. rules[k] still belongs to the item between
    // points k and k + 1.
    for (size_t k = 0; k < o.pts.size(); ++k)
      segs.push_back({o.pts[(k + 1) % o.pts.size()], o.pts[k], PIECE_OUTLINE, o.rules[k], static_cast<int32_t>(s)});
  }
  outlineindex index;
  index.build(outs);
  stripsegments(doc, mode, r, outs, index, &segs);
  if (wasok) clearmsg();
  const bool bands = mode != 4 && gap >= 0 && std::isfinite(gap);
  // Copied before the keyhole cuts are added and before the graph prunes anything, so the bands
  // get the clipped strip lines as they came.
  zitemgroup* edgestrips = bands ? edgestrippieces(segs, r) : nullptr;
  for (size_t s = 0; s < outs.size(); ++s) {
    zwasteseg cut;
    if (keyholecut(outs, index, s, r, &cut)) segs.push_back(cut);
  }
  zwastegraph g;
  g.build(segs);
  g.dropstripislands();
  g.prunedangling();
  g.traceface();
  // The first trace only serves to find the cuts that can go. Removing them makes the face numbers
  // and the waste flags stale, so pruning, tracing and flagging are done a second time for the
  // final regions.
  mergeacrosscuts(&g, wastefaces(g, outs, index, r));
  g.prunedangling();
  g.traceface();
  const std::vector<uint8_t> waste = wastefaces(g, outs, index, r);
  zpathlist* enclosed = nullptr;
  const bool splitholes = mode == 1 || mode == 2 || mode == 6;
  for (const outline& h : holes) {
    if (splitholes) splitenclosed(h, segs, &enclosed);
    else {
      zpathlist* n = newpathnode();
      n->kind = WASTE_CLASSA;
      n->items = polychain(h.pts, h.rules);
      n->extent = h.extent;
      appendpathlist(&enclosed, n);
    }
  }
  // Called while the list holds just the holes of the one-ups; regionsfromfaces adds the areas
  // closed off between touching one-ups only afterwards.
  markenclosedregions(doc, enclosed);
  zpathlist* regions = regionsfromfaces(g, waste, outs, &enclosed);
  classifywasteregions(doc, &regions);
  // The pieces point at these nodes through source, so the nodes are kept until the regions are
  // classified. From here on those pointers must not be followed.
  for (outline& o : outs) freepathnode(&o.node);
  appendpathlist(&regions, enclosed);
  finishwasteregions(regions);
  // Comes after finishwasteregions, so the regions are handed over with joined boundary chains and
  // without pieces.
  if (bands) makeedgebands(doc, mode, gap, edgestrips, &regions);
  freeitemgroups(edgestrips);
  // Cells first: a sliver that cutting leaves goes with the others.
  if (mode == 0) makemalecells(doc, regions);
  dropslivers(&regions);
  return regions;
}
