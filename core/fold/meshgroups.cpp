/*
 * Sorts the points of a face mesh into groups that record where and along which direction the
 * points near folds, slits and point items lie. getgroup finds the edge groups in rings of outline
 * pieces, with fold marks from the records of getfolddata. getfold then ties each edge group in
 * the mesh to the adjacent fold nearest to it and fills the mesh's two profiles. secgroups relies
 * on all of that to place points still without a group, so it has to run after getfold. Points are
 * looked up by coordinates in a shared zpointtree, and a point-to-group map carries ownership from
 * one step to the next, with -1 for a free point.
 */
#include "core/fold/meshgroups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/triangulate.h"
#include "core/fold/unfolded.h"
#include "core/geom/chainpos.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Zero is a valid point, partner and fold index, so these fields need -1 as their "none" after the
// memset. Callers that fill fewer than six points rely on the rest staying -1.
void cleared(zmeshgroup* g) {
  std::memset(g, 0, sizeof *g);
  for (int32_t& p : g->points) p = -1;
  g->partner = -1;
  g->fold = g->fold2 = -1;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The clearance of a rule-105 point item: its neighbours' spacing, the room
// to the nearest cut of the outline and its own length, whichever is least.
float clearance(const zitem* before, const zitem* item, const zitem* after, const zitem* outline) {
  // With both neighbours present the spacing runs from the start of the one before to the start of
  // the one after. At either end of the list the item stands in for the missing neighbour. For
  // example, a spacing of 10, a nearest cut at 4 and a length of 2 give the least of 10, 5.2 and
  // 7.6, which is 5.2.
  const zcoord_tag s = itemstart(item);
  const zcoord_tag a = itemstart(before != nullptr ? before : item);
  const zcoord_tag b = itemstart(after != nullptr ? after : item);
  // A lone item has no neighbour spacing: its own start twice is no room.
  float best = dist(a, b) > 0.0f ? dist(a, b) : 1e10f;
  const zcoord_tag t = starttangent(item);
  float cut = 1e10f;
  for (const zitem* o = outline; o != nullptr; o = o->next) {
    const int r = itemrule(o);
    if ((r != 1 && r != 261) || o->type != ITEM_LINE) continue;
    zcoord_tag n{0, 0};
    float pos = 0.0f, d = 0.0f;
    if (!projpointitem(s, o, &n, &pos, &d)) continue;
    d = std::fabs(d);
    // How far the foot of the perpendicular lies from the start, measured along the item. A cut
    // running parallel to the item has its foot straight to the side, so this is near 0 and the
    // cut is ignored, as is a cut passing within 0.05 of the start.
    const float along = std::fabs((n.x - s.x) * t.x + (n.y - s.y) * t.y);
    if (d > 0.05f && along > 0.05f && d < cut) cut = d;
  }
  if (cut < 1e10f) best = std::fmin(best, 1.3f * cut);
  return std::fmin(best, 3.8f * itemlength(item));
}

}  // namespace

// Makes one group of six points from each slit: the start of its first item and the ends of its
// first five. A slit therefore needs at least five items; further ones count only towards the
// total length. The records go into groups from 0, while the point map receives numbers counted
// from first, so the two counters differ by first.
void makeslitgroups(const zitemlistnode* slits, zpointtree* index, int32_t first, zmeshgroup* groups,
                    int32_t* pointgroups) {
  int32_t g = first;
  int k = 0;
  for (const zitemlistnode* s = slits; s != nullptr; s = s->next, ++g, ++k) {
    zmeshgroup* r = &groups[k];
    cleared(r);
    float total = 0.0f;
    for (const zitem* it = s->items; it != nullptr; it = it->next) total += itemlength(it);
    r->measure = total;
    r->rule = itemrule(s->items);
    zcoord_tag pts[6];
    const zitem* it = s->items;
    limitcheck(it != nullptr, "slitg");
    pts[0] = itemstart(it);
    for (int j = 1; j <= 5; ++j) {
      limitcheck(it != nullptr, "slitg");
      pts[j] = itemend(it);
      // The reference point is the end of the second item, but the direction is the tangent at
      // that item's start.
      if (j == 2) {
        r->ref[0] = pts[2].x, r->ref[1] = pts[2].y;
        const zcoord_tag t = starttangent(it);
        r->dir[0] = t.x, r->dir[1] = t.y;
      }
      it = it->next;
    }
    for (int j = 0; j < 6; ++j) {
      const float q[2] = {pts[j].x, pts[j].y};
      const int32_t i = lookuppoint(index, q);
      limitcheck(i >= 0, "slitg");
      r->points[j] = i;
      pointgroups[i] = g;
    }
  }
}

// The start, middle and end of each item form a group, and points 3 to 5 stay -1. The first
// "before" places of groups are left untouched, so records already there survive, and the number
// written to the map is shifted by the same amount to keep record and number in step.
void makepointgroups(const zitem* items, const zitem* outline, zpointtree* index, int32_t first, int32_t before,
                     zmeshgroup* groups, int32_t* pointgroups) {
  int32_t g = first + before;
  const zitem* prev = nullptr;
  int k = before;
  for (const zitem* it = items; it != nullptr; prev = it, it = it->next, ++g, ++k) {
    zmeshgroup* r = &groups[k];
    cleared(r);
    r->measure = itemlength(it);
    r->rule = itemrule(it);
    const zcoord_tag s = itemstart(it), e = itemend(it);
    zcoord_tag m{0, 0};
    // Rule 105 items store their clearance as the measure instead of their length. It needs the
    // previous item, which is why the loop carries prev along.
    if (r->rule == 105) {
      m = pointalongitem(it, 0.5f * itemlength(it));
      r->measure = clearance(prev, it, it->next, outline);
    } else {
      igetmidpt_impl(it, &m);
    }
    r->ref[0] = e.x, r->ref[1] = e.y;
    const zcoord_tag t = starttangent(it);
    r->dir[0] = t.x, r->dir[1] = t.y;
    const zcoord_tag pts[3] = {s, m, e};
    for (int j = 0; j < 3; ++j) {
      const float q[2] = {pts[j].x, pts[j].y};
      const int32_t i = lookuppoint(index, q);
      limitcheck(i >= 0 && i < index->npoints, "pgroupptindex");
      r->points[j] = i;
      pointgroups[i] = g;
    }
  }
}

// ---- edge-fold groups, fold data, section groups and the crease index

namespace {

std::vector<zitem*> ringof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* it = list; it != nullptr; it = it->next) v.push_back(it);
  return v;
}

float pdist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(planardist(a.x - b.x, a.y - b.y)); }

// The unit tangent of the item at its point nearest to p.
zcoord_tag tangentnear(const zitem* item, zcoord_tag p) {
  zcoord_tag q{0, 0};
  float pos = 0.0f, d = 0.0f;
  const float len = itemlength(item);
  if (!projpointitem(p, item, &q, &pos, &d) || !(len > 0.0f)) return starttangent(item);
  const float h = std::fmin(0.01f, 0.5f * len);
  const zcoord_tag a = pointalongitem(item, std::fmax(pos - h, 0.0f));
  const zcoord_tag b = pointalongitem(item, std::fmin(pos + h, len));
  const float l = std::hypot(b.x - a.x, b.y - a.y);
  if (!(l > 0.0f)) return starttangent(item);
  return {(b.x - a.x) / l, (b.y - a.y) / l};
}

// The item of the list nearest to p, its nearest point and distance.
const zitem* nearestof(const zitem* list, zcoord_tag p, zcoord_tag* at, float* distance) {
  const zitem* best = nullptr;
  float bd = 1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    zcoord_tag q{0, 0};
    float pos = 0.0f, d = 0.0f;
    if (!projpointitem(p, it, &q, &pos, &d)) continue;
    const float a = pdist(p, q);
    if (a < bd) bd = a, best = it, *at = q;
  }
  if (distance != nullptr) *distance = bd;
  return best;
}

// The right-hand normal of the item at the point: (dy, -dx) of its tangent.
zcoord_tag normalat(const zitem* item, zcoord_tag p) {
  const zcoord_tag t = tangentnear(item, p);
  return {t.y, -t.x};
}

// Turns the line round when it runs against the outline near the given point, judged by the sign
// of the dot product of the two tangents. The side on which normalat points depends on this. The
// list head may change, hence the double pointer.
void reverseifagainst(zitem** line, const zitem* outline, zcoord_tag at) {
  zcoord_tag q{0, 0};
  const zitem* o = nearestof(outline, at, &q, nullptr);
  const zitem* l = nearestof(*line, at, &q, nullptr);
  if (o == nullptr || l == nullptr) return;
  const zcoord_tag a = tangentnear(l, at), b = tangentnear(o, at);
  if (a.x * b.x + a.y * b.y < 0.0f) reverseitemlist(line);
}

// The second item list takes precedence over the first; the result is null when the fold has
// neither.
const zitem* foldline(const zfold* f) { return f->items2 != nullptr ? f->items2 : f->items; }

int countof(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

zcoord_tag pointat(const float* points, int32_t i) { return {points[2 * i], points[2 * i + 1]}; }

int32_t findin(zpointtree* index, zcoord_tag p) {
  const float q[2] = {p.x, p.y};
  return lookuppoint(index, q);
}

}  // namespace

// Returns the face's folds sorted by their place along the outline, or null with a count of 0 when
// there is no outline or no fold has a line. The array and the line copies in it belong to the
// caller, who hands them back to freefolddata with the same count.
zfolddata* getfolddata(zfolddesign* design, zfoldface* face, zitem* outline, zitem* reference, int32_t* count) {
  *count = 0;
  const std::vector<zfold*> folds = facefoldsof(design, face);
  int n = 0;
  for (zfold* f : folds)
    if (foldline(f) != nullptr) ++n;
  if (n == 0 || outline == nullptr) return nullptr;
  // The size comes from the counting loop above, so the loop below has to skip exactly the same
  // folds.
  zfolddata* data = new zfolddata[static_cast<size_t>(n)];
  int k = 0;
  for (zfold* f : folds) {
    if (foldline(f) == nullptr) continue;
    indexcheck(k, n, "nfolddata");
    zfolddata& r = data[k++];
    r.fold = f;
    r.line = icopyitemlist_impl(foldline(f), nullptr);
    const zcoord_tag mid = pointalongitem(r.line, 0.5f * itemlength(r.line));
    zcoord_tag q{0, 0};
    float pos = 0.0f;
    nearestlinepos(outline, mid, &q, &pos);
    r.position = pos;
    reverseifagainst(&r.line, outline, mid);
    // Without a reference the distance stays at 1e30, so the fold is marked as off the outline.
    float d = 1e30f;
    if (reference != nullptr) nearestof(reference, mid, &q, &d);
    r.offoutline = d > 0.015f ? 1 : 0;
  }
  *count = k;
  // Neighbours are swapped only when strictly out of order, so folds at equal positions keep the
  // order in which they were found. Each record moves whole and takes its line copy along.
  for (int pass = 0; pass < k; ++pass)
    for (int i = 0; i + 1 < k; ++i)
      if (data[i + 1].position < data[i].position) std::swap(data[i], data[i + 1]);
  return data;
}

void freefolddata(zfolddata** data, int32_t count) {
  if (*data == nullptr) return;
  for (int32_t i = 0; i < count; ++i) idelitemlist_impl(&(*data)[i].line);
  delete[] *data;
  *data = nullptr;
}

// Marks at most one group per call: the one whose first point is nearest, provided it is closer
// than 0.5. Groups without a first point are skipped.
void markgroupnear(int32_t ngroups, zmeshgroup* groups, const float* points, const float point[2]) {
  int32_t best = -1;
  float bd = 1e30f;
  for (int32_t g = 0; g < ngroups; ++g) {
    const int32_t i = groups[g].points[0];
    if (i < 0) continue;
    const float d = static_cast<float>(planardist(points[2 * i] - point[0], points[2 * i + 1] - point[1]));
    if (d < bd) bd = d, best = g;
  }
  if (best >= 0 && bd < 0.5f) groups[best].foldmark = 1;
}

// Looks for rings of 11 or 12 items with exactly ten outline pieces and one fold item, and makes
// up to two groups from each, one on either side of the fold. Returns the number of groups; points
// belonging to none keep -1 in groupmap.
int32_t getgroup(zitemlistnode* chain, zpointtree* index, const zfolddata* folddata, int32_t nfolddata,
                 int32_t capacity, zmeshgroup* groups, int32_t* groupmap) {
  for (int32_t i = 0; i < index->npoints; ++i) groupmap[i] = -1;
  int32_t ng = 0;
  // The second point identifies a group. When two rings produce the same one, only the first is
  // stored.
  auto seconddone = [&](int32_t second) {
    for (int32_t g = 0; g < ng; ++g)
      if (groups[g].points[1] == second) return true;
    return false;
  };
  auto store = [&](const int32_t pts[6]) {
    indexcheck(ng, capacity, "maxptse");
    zmeshgroup* r = &groups[ng];
    cleared(r);
    // Two groups starting at the same point become partners of each other. The search runs
    // backwards, so the latest such group is the one linked.
    for (int32_t g = ng - 1; g >= 0; --g)
      if (groups[g].points[0] == pts[0]) {
        r->partner = g;
        groups[g].partner = ng;
        break;
      }
    for (int j = 0; j < 6; ++j) {
      r->points[j] = pts[j];
      groupmap[pts[j]] = ng;
    }
    ++ng;
  };
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (g->value < 2 || g->value > 4) continue;
    std::vector<zitem*> v = ringof(g->items);
    const int n = static_cast<int>(v.size());
    if (n != 11 && n != 12) continue;
    int pieces = 0, foldish = 0, f = -1;
    for (int k = 0; k < n; ++k) {
      if (v[static_cast<size_t>(k)]->type == ITEM_LINE && asline(v[static_cast<size_t>(k)])->pointage == 2) {
        ++pieces;
      } else if (foldcodedrule(itemrule(v[static_cast<size_t>(k)]))) {
        ++foldish;
        f = k;
      }
    }
    if (pieces != 10 || foldish != 1) continue;
    // secgroups collects from rings of value 3, so a ring recognised here and retagged 2 no longer
    // gives its items to it.
    g->value = 2;
    // Counts items from the fold, wrapping round the ring in both directions; the second addition
    // of n keeps the index from going negative. With the fold at 3 in a ring of 11, at(-5) gives
    // -2 + 11 = 9, the same item as at(6).
    auto at = [&](int k) { return v[static_cast<size_t>(((f + k) % n + n) % n)]; };
    int32_t A[6], B[6];
    A[0] = findin(index, itemstart(at(1)));
    A[1] = findin(index, itemend(at(1)));
    limitcheck(A[1] >= 0, "getgroupa");
    limitcheck(A[0] >= 0, "getgroupb");
    if (!seconddone(A[1])) {
      for (int k = 2; k <= 5; ++k) {
        A[k] = findin(index, itemend(at(k)));
        limitcheck(A[k] >= 0, "getgroupc");
      }
      store(A);
    }
    // The other side is walked backwards from the fold, so each item's start plays the part that
    // its end plays in A.
    B[1] = findin(index, itemstart(at(-1)));
    limitcheck(B[1] >= 0, "getgroupd");
    if (!seconddone(B[1])) {
      B[0] = findin(index, itemstart(at(0)));
      limitcheck(B[0] >= 0, "getgroupe");
      for (int k = 2; k <= 5; ++k) {
        B[k] = findin(index, itemstart(at(-k)));
        limitcheck(B[k] >= 0, "getgroupe");
      }
      store(B);
    }
  }
  // Marking waits until all groups exist, because it compares the distances of every group. The
  // start of each fold item is tried, and then the end of the last one, which no start covers.
  for (int32_t g = 0; g < ng; ++g) groups[g].foldmark = 0;
  for (int32_t d = 0; d < nfolddata; ++d) {
    const zitem* last = nullptr;
    for (const zitem* it = folddata[d].line; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      const float q[2] = {p.x, p.y};
      markgroupnear(ng, groups, index->points, q);
      last = it;
    }
    if (last != nullptr) {
      const zcoord_tag p = itemend(last);
      const float q[2] = {p.x, p.y};
      markgroupnear(ng, groups, index->points, q);
    }
  }
  return ng;
}

const float* fluteprofiletable(bool drawnflute) {
  // Positions across the edge in tenths of the caliper, negative inwards:
  // the drawn flute shows its layers, so its bend starts further in.
  static const float drawn[6] = {0.0f, -1.5f, -3.0f, -4.5f, -6.0f, -7.5f};
  static const float plain[6] = {0.0f, -1.2f, -2.4f, -3.6f, -4.8f, -6.0f};
  return drawnflute ? drawn : plain;
}

// Sets the mesh's edge and bend profiles, then gives each edge group its fold, rule, reference,
// direction and measure. Returns the number of adjacent folds.
int32_t getfold(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacemesh* mesh, zitem* outline) {
  setdesignfoldflags(doc, design);
  const float c = std::fmax(design->caliper(), 0.2f);
  int drawflute = 0;
  const bool thickedge = showflute(design, &drawflute);
  const float* table = fluteprofiletable(drawflute != 0);
  // The table is negative inwards, and this turns it into positive distances from the fold line.
  // The last plain value at caliper 3 becomes -6 * -0.1 * 3 = 1.8.
  for (int k = 0; k < 6; ++k) mesh->edgeprofile[k] = table[k] * -0.1f * c;
  if (thickedge) {
    // A thick board without a drawn flute takes its own edge profile.
    float profile[48] = {};
    if (thickedgeprofile(design, 0, profile))
      for (int k = 0; k < 6; ++k) mesh->edgeprofile[k] = -profile[2 * k];
  }
  std::memset(mesh->bendprofile, 0, sizeof mesh->bendprofile);
  getfacefolds(design, face, mesh);
  const int na = mesh->nadjacent;
  std::vector<zitem*> lines(static_cast<size_t>(na), nullptr);
  bool taken = false;
  for (int k = 0; k < na; ++k) {
    zfold* f = mesh->adjacent[k];
    zitem* line = icopyitemlist_impl(f->items, nullptr);
    if (line == nullptr) line = straightline({f->start[0], f->start[1]}, {f->end[0], f->end[1]}, foldrulecode(f));
    float ref = listlength(line);
    const zholesec* side = f->sideloops[0] != nullptr ? f->sideloops[0] : f->sideloops[1];
    // When the fold has a side loop, the line is judged by the stretch before that loop, less 0.1,
    // instead of by its whole length.
    if (side != nullptr && side->items != nullptr) {
      zcoord_tag q{0, 0};
      float pos = 0.0f;
      nearestitem(line, itemstart(side->items), &q, &pos);
      ref = pos - 0.1f;
    }
    zcoord_tag half{0, 0};
    if (pointalongchain(line, 0.5f * ref, &half) == nullptr) {
      const zitem* last = line;
      while (last->next != nullptr) last = last->next;
      half = itemend(last);
    }
    if (outline != nullptr) reverseifagainst(&line, outline, half);
    lines[static_cast<size_t>(k)] = line;
    const int rule = itemrule(line);
    // The mesh has room for one bend profile, so the first rule 4 or 9 fold that yields one
    // supplies it. Its second and third values are both replaced by their mean: 0.4 and 0.8 become
    // 0.6 twice.
    if ((rule == 4 || rule == 9) && !taken) {
      float p[6];
      if (bendprofile(design, rule, f, p)) {
        std::memcpy(mesh->bendprofile, p, sizeof p);
        mesh->bendprofile[1] = mesh->bendprofile[2] = 0.5f * (p[1] + p[2]);
        taken = true;
      }
    }
  }
  if (na == 0) {
    // Groups with no fold to follow are no groups: the map forgets them too.
    for (int i = 0; i < mesh->npoints && mesh->pointgroups != nullptr; ++i)
      if (mesh->pointgroups[i] >= 0 && mesh->pointgroups[i] < mesh->nedgegroups) mesh->pointgroups[i] = -1;
    mesh->nedgegroups = 0;
  }
  for (int32_t g = 0; g < mesh->nedgegroups; ++g) {
    zmeshgroup& G = mesh->edgegroups[g];
    const zcoord_tag P0 = pointat(mesh->points, G.points[0]), P1 = pointat(mesh->points, G.points[1]);
    int nearest = -1, second = -1;
    float d1 = 1e30f, d2 = 1e30f;
    for (int k = 0; k < na; ++k) {
      const float d = idistfromlines_impl(P0, lines[static_cast<size_t>(k)]);
      if (d < d1) {
        // The old nearest fold has to move down to second before it is overwritten.
        d2 = d1, second = nearest;
        d1 = d, nearest = k;
      } else if (d < d2) {
        d2 = d, second = k;
      }
    }
    indexcheck(nearest, na, "getfolda");
    const zfold* F = mesh->adjacent[nearest];
    // Folds whose distances differ by less than 0.02 cannot be told apart, so the group keeps
    // both. Distances of 0.10 and 0.11 set fold2, while 0.10 and 0.15 leave it at -1.
    const bool ambiguous = second >= 0 && d1 + 0.02f > d2;
    zcoord_tag q{0, 0};
    const zitem* on = nearestof(lines[static_cast<size_t>(nearest)], P1, &q, nullptr);
    // With two candidate folds or a bent one, the line's normal is not used. The direction then
    // runs from the second point to the first, or is zero if they are closer than 0.005.
    if (ambiguous || std::fabs(F->bendradius) > 1e-5f || on == nullptr) {
      G.ref[0] = P0.x, G.ref[1] = P0.y;
      const float l = std::hypot(P0.x - P1.x, P0.y - P1.y);
      G.dir[0] = l < 0.005f ? 0.0f : (P0.x - P1.x) / l;
      G.dir[1] = l < 0.005f ? 0.0f : (P0.y - P1.y) / l;
    } else {
      const zcoord_tag n = normalat(on, q);
      G.ref[0] = q.x, G.ref[1] = q.y;
      G.dir[0] = n.x, G.dir[1] = n.y;
    }
    if (on == nullptr) on = lines[static_cast<size_t>(nearest)];
    G.rule = static_cast<int16_t>(itemrule(on));
    G.fold = static_cast<int16_t>(nearest);
    G.fold2 = static_cast<int16_t>(ambiguous ? second : -1);
    float h = mesh->edgeprofile[1];
    const int rule = G.rule;
    float p[6];
    if (rule == 4 || rule == 9) {
      h = mesh->bendprofile[1];
    } else if ((std::fabs(F->bendradius) > 1e-5f || rule == 108 || rule == 109 || rule == 206) &&
               bendprofile(design, rule, F, p)) {
      h = p[1];
    }
    const float dist = std::hypot(P0.x - P1.x, P0.y - P1.y);
    // The actual distance between the first two points as a multiple of the profile's first step.
    // With the plain table at caliper 3 that step is 0.36, so a distance of 0.54 gives 1.5. A step
    // of zero, or points more than one and a half calipers apart, give 1.
    G.measure = dist > 1.5f * design->caliper() || !(std::fabs(h) > 0.0f) ? 1.0f : dist / h;
  }
  // Only the working copies are deleted; the groups refer to folds by index and hold no pointer
  // into these lists.
  for (zitem*& l : lines) idelitemlist_impl(&l);
  return na;
}

// Makes a one-point group for each free point close enough to the fold line that governs it, and
// returns how many were made. Nothing is done unless the chain has items in rings of value 3.
int32_t secgroups(zfolddesign* design, zfacemesh* mesh, zitemlistnode* chain, zpointtree* index, int32_t capacity,
                  int32_t nholes, zitem* outline, zmeshgroup* groups) {
  setdesignfoldflags(nullptr, design);
  int S = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
    if (g->value == 3) S += countof(g->items);
  if (S == 0) return 0;
  int n99 = 0;
  for (const zitem* it = outline; it != nullptr; it = it->next)
    if (itemrule(it) == 99) ++n99;
  const int scratch = std::max({S + 2 * nholes + 10, countof(outline), 4 * n99});
  const int32_t E = mesh->nedgegroups;
  int32_t ns = 0;
  std::vector<int32_t> loose;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    loose.clear();
    int32_t governing = -1, withsecond = -1;
    auto collect = [&](int32_t i, const char* tag) {
      limitcheck(static_cast<int>(loose.size()) < scratch, tag);
      const int32_t owner = mesh->pointgroups != nullptr ? mesh->pointgroups[i] : -1;
      if (owner >= 0 && owner < E) {
        // An edge group tied to a single fold is preferred as the governing one. A group torn
        // between two folds is used only if the ring offers nothing better.
        if (mesh->edgegroups[owner].fold2 < 0) governing = owner;
        else withsecond = owner;
      } else if (owner < 0) {
        loose.push_back(i);
      }
    };
    if (g->value == 3) {
      for (const zitem* it = g->items; it != nullptr; it = it->next) {
        const int32_t i = findin(index, itemstart(it));
        if (i < 0) continue;
        collect(i, "maxptsa");
        // match2 belongs to the lookup just made, so it has to be read before the next one.
        if (index->match2 >= 0 && index->match2 != i) collect(index->match2, "maxptsb");
      }
      if (governing < 0) governing = withsecond;
    } else if (g->next == nullptr) {
      // On the last ring, if its value is not 3, the outline joints touching a rule 99 item are
      // gathered. No ring names their fold, so the edge group whose fold lies nearest to the first
      // gathered point governs them all.
      for (const zitem* it = outline; it != nullptr && it->next != nullptr; it = it->next) {
        if (itemrule(it) != 99 && itemrule(it->next) != 99) continue;
        const zcoord_tag e = itemend(it);
        const int32_t i = findin(index, e);
        limitcheck(i >= 0, "secgrpb");
        // The same point stored twice follows the bend too.
        const int32_t second = index->match2;
        if (mesh->pointgroups[i] < 0) {
          limitcheck(static_cast<int>(loose.size()) < scratch, "maxptsc");
          loose.push_back(i);
        }
        if (second >= 0 && second != i && mesh->pointgroups[second] < 0 &&
            std::find(loose.begin(), loose.end(), second) == loose.end()) {
          limitcheck(static_cast<int>(loose.size()) < scratch, "maxptsd");
          loose.push_back(second);
        }
      }
      if (!loose.empty()) {
        float best = 1e30f;
        for (int32_t k = 0; k < E; ++k) {
          const int fk = mesh->edgegroups[k].fold;
          indexcheck(fk, mesh->nadjacent, "secgrpc");
          const float d = idistfromlines_impl(pointat(mesh->points, loose[0]), mesh->adjacent[fk]->items);
          if (d < best) best = d, governing = k;
        }
      }
    }
    if (loose.empty() || governing < 0) continue;
    const int fi = mesh->edgegroups[governing].fold;
    indexcheck(fi, mesh->nadjacent, "secgrpd");
    zfold* F = mesh->adjacent[fi];
    const zitem* work = foldline(F);
    if (work == nullptr) continue;
    const int frule = itemrule(F->items != nullptr ? F->items : work);
    float R[6];
    bool have = false;
    // A design whose folds bend decides by the fold's own radius, before
    // its shape is asked.
    if (frule == 4 || frule == 9) {
      std::memcpy(R, mesh->bendprofile, sizeof R), have = true;
    } else if (frule == 108 || frule == 109) {
      have = bendprofile(design, frule, F, R);
    } else if (design->bentfolds == 1) {
      zitem* own = F->items != nullptr ? F->items : const_cast<zitem*>(work);
      have = std::fabs(foldradiusatchain(design, own, nullptr)) > 1e-5f && bendprofile(design, frule, F, R);
    } else if (F->shape == 5 || (F->shape == 2 && frule == 206)) {
      have = bendprofile(design, frule, F, R);
    }
    // Without a bend profile of its own the fold is measured by the mesh's edge profile. The whole
    // array is copied, so nothing remains of an attempt that failed.
    if (!have) std::memcpy(R, mesh->edgeprofile, sizeof R);
    for (int32_t i : loose) {
      const zcoord_tag p = pointat(mesh->points, i);
      zcoord_tag q{0, 0};
      float w = 0.0f;
      const zitem* on = nearestof(work, p, &q, &w);
      // Points at or beyond the end of the profile, less a margin of 0.005, stay free.
      if (on == nullptr || !(w < R[5] - 0.005f)) continue;
      // Only points on the inner side of the fold line count.
      zcoord_tag q2{0, 0};
      const zitem* fon = nearestof(F->items != nullptr ? F->items : work, p, &q2, nullptr);
      if (fon != nullptr && outline != nullptr && w > 0.0f) {
        const zcoord_tag m = pointalongitem(fon, 0.5f * itemlength(fon));
        zcoord_tag q3{0, 0};
        const zitem* o = nearestof(outline, m, &q3, nullptr);
        if (o != nullptr) {
          const zcoord_tag n = normalat(o, q2);
          // The outline's normal points to the right of its direction, and a negative product puts
          // the point on the opposite side. A point exactly on the fold line has no side and skips
          // this test.
          if (!((p.x - q2.x) * n.x + (p.y - q2.y) * n.y < 0.0f)) continue;
        }
      }
      int k = 4;
      if (w > R[3]) k = 3;
      else if (w > R[2]) k = 2;
      else if (w > R[1]) k = 1;
      else if (w > R[0]) k = 0;
      // The segment below the first value is measured on the last span as
      // well, so a point on the fold line of an even profile sits at 0.
      const float span = R[k + 1] - R[k];
      // The whole part names the profile segment and the fraction the place within it. With steps
      // of 0.36 a point 0.54 from the line lies in segment 1, at (0.54 - 0.36) / 0.36 + 1 = 1.5.
      const float position = std::fabs(span) > 0.0f ? (w - R[k]) / span + k : static_cast<float>(k);
      indexcheck(ns, capacity, "ngrouppt2");
      zmeshgroup* r = &groups[ns];
      cleared(r);
      r->points[0] = i;
      r->fold = static_cast<int16_t>(fi);
      r->rule = static_cast<int16_t>(itemrule(on));
      r->ref[0] = q.x, r->ref[1] = q.y;
      const zcoord_tag n = normalat(on, q);
      r->dir[0] = n.x, r->dir[1] = n.y;
      r->measure = position;
      // Section groups are numbered on from the edge groups. An owner of E or more makes collect
      // ignore the point in later rings, so it is not gathered there again.
      mesh->pointgroups[i] = E + ns;
      ++ns;
    }
  }
  return ns;
}

// Returns three integers per picked item: the indexes of its start and end points and its rule.
// The array comes from malloc, so the caller must release it with free; it is null with a count of
// 0 when nothing is picked. Rings of value 0 and 1 count only for thick board.
int32_t* getcrindex(bool thick, zitemlistnode* chain, zpointtree* index, int32_t* count) {
  std::vector<const zitem*> picked;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (!thick && g->value <= 1) continue;
    if (g->value == 0) {
      if (g->items == nullptr || (itemrule(g->items) != 80 && itemrule(g->items) != 1)) continue;
      const zitem* first14 = g->items;
      while (first14 != nullptr && itemrule(first14) != 14) first14 = first14->next;
      // From a ring of value 0 only the items before the first rule 14 item are taken, and only if
      // that item is shorter than 0.035 and followed by one of another rule.
      if (first14 != nullptr && itemlength(first14) < 0.035f && first14->next != nullptr &&
          itemrule(first14->next) != 14)
        for (const zitem* it = g->items; it != first14; it = it->next) picked.push_back(it);
      continue;
    }
    for (const zitem* it = g->items; it != nullptr; it = it->next) {
      const int r = itemrule(it);
      if (r == 1 || r == 14 || r == 80 || r == 99 || r == 101 || r == 102 || r == 105 || r == 206) continue;
      picked.push_back(it);
    }
  }
  *count = 0;
  if (picked.empty()) return nullptr;
  int32_t* out = static_cast<int32_t*>(std::malloc(picked.size() * 3 * sizeof(int32_t)));
  for (size_t k = 0; k < picked.size(); ++k) {
    const int32_t a = findin(index, itemstart(picked[k]));
    const int32_t b = findin(index, itemend(picked[k]));
    // The array has no other owner yet, so it is released before the checks below report the bad
    // index. This condition must match theirs, since the array may not be written after it has
    // been freed.
    if (a < 0 || b < 0 || a >= index->npoints || b >= index->npoints) std::free(out);
    indexcheck(a, index->npoints, "getcrindex");
    indexcheck(b, index->npoints, "getcrindex");
    out[3 * k] = a, out[3 * k + 1] = b, out[3 * k + 2] = itemrule(picked[k]);
  }
  *count = static_cast<int32_t>(picked.size());
  return out;
}
