// Bend points of bends and curved folds: ruling directions repaired at the
// ends of each row, the segments of a curved fold given their master's
// points, and the numbers of points made to agree where rows are joined.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/fold/bendpoints.h"
#include "core/fold/curvefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/geom/points.h"
#include "core/geom/itemends.h"
#include "core/geom/chainpos.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The squared length is compared, so a direction shorter than about 0.32 counts as missing,
// zero-filled ones included.
bool missing2(const float n[2]) { return n[0] * n[0] + n[1] * n[1] < 0.1f; }

bool broken3(const float n[3]) { return std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1.0f) > 0.01f; }

void copy3(const float* from, float* to) {
  to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

// Everything of the point but its 2D position.
void copypointdata(const zbendpoint& from, zbendpoint* to) {
  const float x = to->x, y = to->y;
  *to = from;
  to->x = x;
  to->y = y;
}

int laststrip(const zbend* b) { return b->nstrips >= 2 ? 1 : 0; }

// Sets how many points are in use. Shrinking leaves nmade and the array alone, so points past the
// count come back when the row grows again. Growing past nmade replaces the array, and pointers
// into the old one then dangle.
void setcount(zbendstrip* s, int n) {
  if (n < 0) n = 0;
  if (n > s->nmade) {
    // Grown rows keep their points and take zero-filled ones after them.
    zbendpoint* p = new zbendpoint[n]{};
    for (int i = 0; i < s->nmade; ++i) p[i] = s->points[i];
    delete[] s->points;
    s->points = p;
    s->nmade = n;
  }
  s->npoints = n;
}

}  // namespace

// Works in two passes per row: the end points are first brought into line with their neighbours,
// then directions still missing are made up from the row's chord.
void fixbendnormals(zfold* fold) {
  if (fold == nullptr || fold->bend == nullptr || fold->kind >= 2) return;
  zbend* b = fold->bend;
  for (int s = 0; s < b->nstrips && s < 2; ++s) {
    zbendstrip& st = b->strips[s];
    const int n = st.npoints;
    if (n < 1 || st.points == nullptr) continue;
    zbendpoint* p = st.points;
    if (n >= 2) {
      for (int side = 0; side < 2; ++side) {
        auto nv = [&](int i) { return side == 0 ? p[i].n1 : p[i].n2; };
        auto replaces = [&](int at, int from) {
          float* a = nv(at);
          const float* f = nv(from);
          // A dot product of 0.9 is a turn of about 26 degrees. A neighbour that is itself zero
          // also falls below it, so the end point becomes zero too and is left to the fill from
          // the chord.
          if (missing2(a) || a[0] * f[0] + a[1] * f[1] < 0.9f) {
            a[0] = f[0];
            a[1] = f[1];
          }
        };
        replaces(0, 1);
        replaces(n - 1, n - 2);
      }
    }
    zcoord_tag u{0, 0};
    float l = 0;
    unitvecdist({p[0].x, p[0].y}, {p[n - 1].x, p[n - 1].y}, &u, &l);
    const float perp[2] = {u.y, -u.x};
    for (int i = 0; i < n; ++i) {
      if (missing2(p[i].n1)) {
        // The side is judged against the first point's other direction, so the filled points of a
        // row land on one side. With perp (0, -1) and n2 (0, -1) the product is 1, k is -1 and n1
        // becomes (0, 1), opposite n2.
        const float s2 = perp[0] * p[0].n2[0] + perp[1] * p[0].n2[1];
        const float k = s2 > 0 ? -1.0f : 1.0f;
        p[i].n1[0] = perp[0] * k;
        p[i].n1[1] = perp[1] * k;
      } else if (missing2(p[i].n2)) {
        const float s1 = perp[0] * p[0].n1[0] + perp[1] * p[0].n1[1];
        const float k = s1 > 0 ? -1.0f : 1.0f;
        p[i].n2[0] = perp[0] * k;
        p[i].n2[1] = perp[1] * k;
      }
    }
  }
}

void fixbend3dnormals(zfolddesign* design) {
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->bend == nullptr || f->kind >= 2) continue;
    zbend* b = f->bend;
    zbendstrip& s0 = b->strips[0];
    // One broken direction is enough to replace both, so the two sides of the end point come from
    // the same neighbour, which is not tested itself.
    if (s0.npoints >= 2 && s0.points != nullptr && (broken3(s0.points[0].n13) || broken3(s0.points[0].n23))) {
      copy3(s0.points[1].n13, s0.points[0].n13);
      copy3(s0.points[1].n23, s0.points[0].n23);
    }
    zbendstrip& sl = b->strips[laststrip(b)];
    const int n = sl.npoints;
    if (n >= 2 && sl.points != nullptr && (broken3(sl.points[n - 1].n13) || broken3(sl.points[n - 1].n23))) {
      copy3(sl.points[n - 2].n13, sl.points[n - 1].n13);
      copy3(sl.points[n - 2].n23, sl.points[n - 1].n23);
    }
  }
}

// Searches the first two rows of the master; of equally near points the earlier one wins. The
// result points into the master's own array, so it holds just until that row is regrown or
// replaced.
zbendpoint* nearestmasterbendpoint(zfolddesign* design, zfold* fold, zbendpoint* point) {
  zfold* m = nearestcurvefold(design, fold);
  if (m == nullptr || m->bend == nullptr || m->bend->strips[0].points == nullptr) return nullptr;
  zbendpoint* best = nullptr;
  float least = 1e10f;
  const zbend* b = m->bend;
  for (int s = 0; s < b->nstrips && s < 2; ++s) {
    const zbendstrip& st = b->strips[s];
    for (int i = 0; i < st.npoints && st.points != nullptr; ++i) {
      const float d = pointdistance({point->x, point->y}, {st.points[i].x, st.points[i].y});
      if (d < least) {
        least = d;
        best = &st.points[i];
      }
    }
  }
  // Without a master point within 1 the point keeps its own data.
  if (best == nullptr || least > 1.0f) return nullptr;
  if (best != point) copypointdata(*best, point);
  return best;
}

void copymasterbendpoints(zfolddesign* design) {
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->bend == nullptr || f->kind < 1 || f->kind > 3) continue;
    const int strips[2] = {2, 0};
    const int count = f->kind == 1 ? 1 : 2;
    for (int k = 0; k < count; ++k) {
      zbendstrip& st = f->bend->strips[strips[k]];
      for (int i = 0; i < st.npoints && st.points != nullptr; ++i) nearestmasterbendpoint(design, f, &st.points[i]);
    }
  }
}

// Brings the curved folds that share this fold's master into step with it. Their row 2 needs its
// positions beforehand, since the matching master point is looked up by 2D distance.
void syncsegmentbends(zfolddesign* design, zfold* fold) {
  zfold* m = nearestcurvefold(design, fold);
  if (m == nullptr) return;
  for (zfold* g = design->foldlist; g != nullptr; g = g->masterlink) {
    if (g->kind == 0 || g->bend == nullptr || nearestcurvefold(design, g) != m) continue;
    g->angle = m->angle;
    g->angle2 = m->angle2;
    g->value3 = m->value3;
    zbendstrip& st = g->bend->strips[2];
    // Looking up through fold instead of g leads to the same master, because g passed the test
    // above for that.
    for (int i = 0; i < st.npoints && st.points != nullptr; ++i) nearestmasterbendpoint(design, fold, &st.points[i]);
  }
}

// Finds the segment's run from the master point nearest to each end of its item chain, then sizes
// row 2 to it. Kinds 2 and 4 measure against their master, other folds against their own row 0.
// The caller's first and last stay as they were when there is no bend or no master point.
void curvestripindices(zfolddesign* design, zfold* fold, int* first, int* last) {
  if (fold->bend == nullptr) return;
  zfold* m = (fold->kind == 2 || fold->kind == 4) ? nearestcurvefold(design, fold) : fold;
  if (m == nullptr || m->bend == nullptr) return;
  const zbendstrip& ms = m->bend->strips[0];
  zbendstrip& s2 = fold->bend->strips[2];
  zcoord_tag a{0, 0}, e{0, 0};
  if (fold->items != nullptr) chainends(fold->items, &a, &e);
  s2.start[0] = a.x, s2.start[1] = a.y;
  s2.end[0] = e.x, s2.end[1] = e.y;
  s2.domain1 = ms.domain1;
  if (fold->recordedface != nullptr && fold->recordedface->facebend != nullptr)
    s2.domain2 = &fold->recordedface->facebend->domains[0];
  int idx[2] = {*first, *last};
  const zcoord_tag ends[2] = {a, e};
  for (int k = 0; k < 2; ++k) {
    float least = 1e10f;
    for (int i = 0; i < ms.nmade && ms.points != nullptr; ++i) {
      const float d = pointdistance(ends[k], {ms.points[i].x, ms.points[i].y});
      if (d < least) {
        least = d;
        idx[k] = i;
      }
    }
  }
  *first = idx[0];
  *last = idx[1];
  // Both ends count and the segment may run against its master: indices 7 and 3 give 5 points.
  const int count = std::abs(idx[1] - idx[0]) + 1;
  setcount(&s2, count);
  if (fold->kind == 2) {
    zbendstrip& s0 = fold->bend->strips[0];
    s0.start[0] = s2.start[0], s0.start[1] = s2.start[1];
    s0.end[0] = s2.end[0], s0.end[1] = s2.end[1];
    s0.domain1 = s2.domain1;
    s0.domain2 = s2.domain2;
    setcount(&s0, count);
  }
}

// Matches by address against a face's first domain, so a domain further down the table gives 0. So
// does one between two folds of kind 0. When several faces match, the last in the list decides.
int domainfacekind(zfolddesign* design, const zfolddomain* d) {
  int kind = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->kind < 1 || f->facebend == nullptr || &f->facebend->domains[0] != d) continue;
    if (d->folda != nullptr && d->folda->kind == 0 && d->foldb != nullptr && d->foldb->kind == 0) continue;
    kind = f->kind;
  }
  return kind;
}

namespace {

bool isstrip2ofcurved(zfolddesign* design, const zbendstrip* p) {
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->kind > 0 && f->bend != nullptr && &f->bend->strips[2] == p) return true;
  return false;
}

}  // namespace

// Brings rows that face each other over a domain to matching counts. Mode 2 also sizes the curved
// folds' rows and compares them through row 2; mode 1 also evens out mate folds and their sources.
// Points newly made here are zero-filled and have to be placed afterwards.
bool harmonisestripcounts(zfolddesign* design, int mode) {
  if (mode == 2)
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->kind > 0) {
        int a = 0, b = 0;
        curvestripindices(design, f, &a, &b);
      }
  bool any = false;
  // A row raised by one domain can then disagree with the next, so passes repeat until one changes
  // nothing. Chained rows of 3, 5 and 7, visited in that order, become 5, 7, 7 and then 7, 7, 7.
  // The limit ends the loop when counts do not settle.
  for (int iteration = 0; iteration < 11; ++iteration) {
    bool changed = false;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->bend == nullptr || !(f->kind < 2 || f->kind == 3)) continue;
      const bool curved = mode == 2 && f->kind > 0;
      zbend* b = f->bend;
      if (!curved && b->nstrips < 1) continue;
      const int from = curved ? 2 : 0, to = curved ? 3 : b->nstrips;
      for (int s = from; s < to && s < 3; ++s) {
        zbendstrip* r = &b->strips[s];
        for (zfolddomain* d : {r->domain1, r->domain2}) {
          if (d == nullptr) continue;
          zbendstrip* p = d->strip == r ? d->strip2 : d->strip;
          if (p == nullptr) continue;
          const int g = domainfacekind(design, d);
          if (!curved) {
            if ((g <= 0 || g == 3) && p->npoints != r->npoints) {
              const int n = std::max(p->npoints, r->npoints);
              setcount(p, n);
              setcount(r, n);
              // The facing row gets one point fewer than the curve: 6 points give 5. Another
              // curve's row 2 is left out, since two such rows would keep pushing each other down
              // by one, pass after pass.
              changed = true;
            }
          } else if (g != 0 && g != 3 && !isstrip2ofcurved(design, p)) {
            if (iteration == 0 || p->npoints != r->npoints - 1) {
              if (p->npoints != r->npoints - 1) changed = true;
              setcount(p, r->npoints - 1);
            }
          }
        }
      }
    }
    if (mode == 1)
      for (zfold* f = design->matefolds; f != nullptr; f = f->masterlink) {
        zfold* o = f->sourcefold;
        if (o == nullptr || f->bend == nullptr || o->bend == nullptr) continue;
        if (f->bend->nstrips == 1 && o->bend->nstrips == 1 && f->bend->strips[0].npoints != o->bend->strips[0].npoints) {
          const int n = std::max(f->bend->strips[0].npoints, o->bend->strips[0].npoints);
          setcount(&f->bend->strips[0], n);
          setcount(&o->bend->strips[0], n);
          changed = true;
        }
      }
    any = any || changed;
    if (!changed) break;
  }
  return any;
}

namespace {

// Fewest points of a row: a bend posed from one row walks at least one step
// each way from its middle pair, one of two rows meets the other's end.
constexpr int kOneRowPoints = 5;
constexpr int kHalfRowPoints = 3;

bool samepoint(const float a[2], const float b[2]) {
  return std::fabs(a[0] - b[0]) < 0.005f && std::fabs(a[1] - b[1]) < 0.005f;
}

// Coinciding ends give no line to place points on; rows whose ends are still zero-filled fall
// under this too.
bool settled(const zbendstrip& s) { return !samepoint(s.start, s.end); }

// Positions along the chain (from its start) of the points of a row.
struct zrow {
  // Null for a row that runs straight. Otherwise owned here and deleted by placestrippoints once
  // the points are written, as there is no destructor.
  zitem* chain = nullptr;
  std::vector<float> at;
};

void rowpoints(zbendstrip* s, zrow* row) {
  zcoord_tag p{0, 0};
  // The new array starts zero-filled and replaces the old one, so the row's directions and 3D data
  // have to be set after this.
  zbendpoint* pts = new zbendpoint[row->at.size()]{};
  for (size_t i = 0; i < row->at.size(); ++i) {
    if (row->chain != nullptr) {
      pointalongchain(row->chain, row->at[i], &p);
    } else {
      const float t = row->at.back() > 0 ? row->at[i] / row->at.back() : 0;
      p = {s->start[0] + (s->end[0] - s->start[0]) * t, s->start[1] + (s->end[1] - s->start[1]) * t};
    }
    pts[i].x = p.x;
    pts[i].y = p.y;
  }
  delete[] s->points;
  s->points = pts;
  s->nmade = s->npoints = static_cast<int32_t>(row->at.size());
}

// Points added in the middle of the longest gaps until the row has n.
void densify(zrow* row, size_t n) {
  // Positions 0 and 10 brought to five points become 0, 5, 10, then 0, 2.5, 5, 10, then 0, 2.5, 5,
  // 7.5, 10. The first of equal gaps is split, and existing positions stay, which keeps the line's
  // vertices.
  while (row->at.size() < n && row->at.size() >= 2) {
    size_t k = 1;
    for (size_t i = 2; i < row->at.size(); ++i)
      if (row->at[i] - row->at[i - 1] > row->at[k] - row->at[k - 1]) k = i;
    row->at.insert(row->at.begin() + static_cast<std::ptrdiff_t>(k), (row->at[k] + row->at[k - 1]) / 2);
  }
}

}  // namespace

void placestrippoints(zfolddesign* design) {
  if (design == nullptr) return;
  // rowof hands out pointers into this vector, so they may be taken only after the last row is
  // added: growth would move the rows.
  std::vector<std::pair<zbendstrip*, zrow>> rows;
  auto rowof = [&](const zbendstrip* s) -> zrow* {
    for (auto& r : rows)
      if (r.first == s) return &r.second;
    return nullptr;
  };
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    zbend* b = f->bend;
    if (b == nullptr) continue;
    for (int k = 0; k < 3; ++k) {
      zbendstrip* s = &b->strips[k];
      const bool inuse = k < b->nstrips || (k == 2 && f->kind >= 1);
      if (!inuse || !settled(*s)) continue;
      zrow row;
      // The fold line, or for a curved fold's master the whole curve, that
      // runs between the row's ends; a line that does not reach them is no
      // guide, and the row is straight between them.
      for (const zitem* line : {static_cast<const zitem*>(f->items), static_cast<const zitem*>(f->items3)}) {
        if (line == nullptr || row.chain != nullptr) continue;
        row.chain = trimchainbetween(line, s->start, s->end);
        zcoord_tag a{0, 0}, e{0, 0};
        if (row.chain != nullptr) chainends(row.chain, &a, &e);
        const float sa[2] = {a.x, a.y}, se[2] = {e.x, e.y};
        // The chain is dropped when either end misses the row's end by more than 0.5 or when it
        // closes on itself.
        if (row.chain != nullptr && (pointdistance(a, {s->start[0], s->start[1]}) > 0.5f ||
                                     pointdistance(e, {s->end[0], s->end[1]}) > 0.5f || samepoint(sa, se)))
          idelitemlist_impl(&row.chain);
      }
      row.at.push_back(0);
      if (row.chain != nullptr) {
        float run = 0;
        for (const zitem* i = row.chain; i != nullptr; i = i->next) {
          const zgeomline& g = asline(i)->geom;
          // An arc takes a point every tenth of a turn.
          const int pieces = g.radius > 0 ? std::max(1, static_cast<int>(std::fabs(g.sweep) / 0.6283185f + 0.5f)) : 1;
          // A half turn makes 5 pieces; with length 10 starting at 4 they end at 6, 8, 10, 12 and
          // 14, so the item's own end gets a point.
          for (int j = 1; j <= pieces; ++j) row.at.push_back(run + g.length * j / pieces);
          run += g.length;
        }
      } else {
        row.at.push_back(pointdistance({s->start[0], s->start[1]}, {s->end[0], s->end[1]}));
      }
      // These minimums satisfy posebend, which refuses a single row under 4 points and a first of
      // two rows under 3. Row 2 takes the larger minimum even in a bend of two rows.
      densify(&row, k < 2 && b->nstrips >= 2 ? kHalfRowPoints : kOneRowPoints);
      rows.emplace_back(s, std::move(row));
    }
  }
  // Rows that a domain between two bends joins point by point, and the
  // halves of a bend of two rows that such a domain reads as one, take the
  // largest count among them.
  for (int round = 0; round < 11; ++round) {
    bool changed = false;
    for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
      zfacebend* t = face->facebend;
      if (t == nullptr) continue;
      for (int i = 0; i < t->ndomains; ++i) {
        const zfolddomain& d = t->domains[i];
        if (d.strip == nullptr || d.strip2 == nullptr || d.folda == nullptr || d.foldb == nullptr ||
            d.folda->bend == nullptr || d.foldb->bend == nullptr)
          continue;
        std::vector<zrow*> group;
        // Taking the rows of both folds, not just the two that the domain joins, keeps the halves
        // of a two-row bend equal to each other.
        for (const zbend* b : {d.folda->bend, d.foldb->bend})
          for (int k = 0; k < 3; ++k)
            if (zrow* r = rowof(&b->strips[k])) group.push_back(r);
        size_t most = 0;
        for (const zrow* r : group) most = std::max(most, r->at.size());
        for (zrow* r : group)
          if (r->at.size() < most) {
            densify(r, most);
            changed = true;
          }
      }
    }
    if (!changed) break;
  }
  for (auto& r : rows) {
    rowpoints(r.first, &r.second);
    idelitemlist_impl(&r.second.chain);
  }
}
