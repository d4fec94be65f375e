/*
 * Gathers helpers that work on what the caller passes in: design groups, fold and outline item
 * lists, picked lines, tab shapes and pictures. They keep no state of their own, so results go
 * into out parameters or straight into the records handed over. Item lists are chains linked
 * through next. Functions taking a zitem** or a vector of groups may free, split or relink items,
 * so item pointers a caller kept from before the call may be stale afterwards. The larger edits
 * are built from small chain searches here: nearest point, cut at a point, and distance along the
 * chain.
 */
#include "core/fold/editservices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/chaincleanup.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/facecontacts.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/picklines.h"
#include "core/fold/picture3d.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"

using namespace vec3;

// Design numbers are 1-based places in the list, and the copies take the numbers after oldcount in
// the order of their originals. With oldcount 5 and designs 2 and 4 selected, the copies are 6 and
// 7; a group over 1 to 3 gets the twin 6 to 6, and one over 2 to 4 gets 6 to 7.
void copygroupsforcopies(zdoc_tag* doc, int oldcount) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // The copy number of each original design: 0 when it was not selected.
  std::vector<int> copyof;
  int next = oldcount;
  int k = 0;
  // Stopping at oldcount keeps the new copies, which may already stand at the end of the list,
  // from being numbered as originals.
  for (const zfolddesign* d = s->designlist; d != nullptr && k < oldcount; d = d->next, ++k) {
    bool selected = false;
    for (const zselnode3d* n = s->designselection; n != nullptr && !selected; n = n->next) selected = n->design == d;
    copyof.push_back(selected ? ++next : 0);
  }
  // The groups are noted before any twin is appended, so the loop below does not go on to make
  // twins of twins.
  std::vector<zdesignrange*> groups;
  for (zdesignrange* g = s->ranges; g != nullptr; g = g->next) groups.push_back(g);
  zdesignrange** tail = &s->ranges;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const zdesignrange* g : groups) {
    int first = 0, last = 0;
    // Copy numbers rise with the originals, so the first one met is the lowest and the last one
    // the highest. Both bounds are clamped because a group's range may reach outside the numbers
    // noted above.
    for (int i = std::max<int>(g->first, 1); i <= g->last && i <= static_cast<int>(copyof.size()); ++i) {
      if (copyof[i - 1] == 0) continue;
      if (first == 0) first = copyof[i - 1];
      last = copyof[i - 1];
    }
    // A group with no selected design has no copies to cover and gets no twin.
    if (first == 0) continue;
    *tail = new zdesignrange{static_cast<int16_t>(first), static_cast<int16_t>(last), g->extentflag, nullptr};
    tail = &(*tail)->next;
  }
}

zmatrix3d frametransform(zpt3 o, zpt3 x, zpt3 y, zpt3 z) {
  zmatrix3d t{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, 0, 0, 0}};
  // The rotation is applied to o while the translation is still zero; storing its negative makes
  // the finished transform carry o to the zero point.
  const zpt3 r = rotateonly(o, t);
  t.m[9] = -r.x;
  t.m[10] = -r.y;
  t.m[11] = -r.z;
  return t;
}

zpt3 pointplus3(zpt3 p, zpt3 u, zpt3 v, zpt3 w, float a, float b, float c) {
  return add(add(add(p, mul(u, a)), mul(v, b)), mul(w, c));
}

// This is the area of the parallelogram spanned by v and the line from a to b: with v (0,2,0) and
// b - a (3,0,0) it is 2 * 3 = 6. The limit 1e-7 covers a line too short to have a direction.
float pointlinearea(zpt3 a, zpt3 b, zpt3 v) {
  const zpt3 d = sub(b, a);
  return len(cross(v, unit(d, 1e-7f))) * len(d);
}

float pointsegmentdistance(zpt3 s, zpt3 e, zpt3 p) {
  const zpt3 d = sub(e, s);
  const float l2 = dot(d, d);
  // Written as a negation so that a NaN length also takes this way out, before the division; a
  // segment without length counts as its start point.
  if (!(l2 > 0.0f)) return len(sub(p, s));
  // t is the place of p's foot along the segment, 0 at s and 1 at e. For s (0,0,0), e (4,0,0) and
  // p (6,3,0) it is 24 / 16 = 1.5, so the distance is taken to e and comes to about 3.6.
  const float t = dot(sub(p, s), d) / l2;
  if (t <= 0.0f) return len(sub(p, s));
  if (t >= 1.0f) return len(sub(p, e));
  return len(sub(p, add(s, mul(d, t))));
}

// A line without length has no direction to extend in, so both ends stay where they are. A
// negative d shortens the line instead.
void extendline(const zgeomline* line, float d, zgeomline* out) {
  const float dx = line->endx - line->startx, dy = line->endy - line->starty;
  const float l = std::hypot(dx, dy);
  const float ux = l > 0.0f ? dx / l : 0.0f, uy = l > 0.0f ? dy / l : 0.0f;
  const zcoord_tag a{line->startx - ux * d, line->starty - uy * d};
  const zcoord_tag b{line->endx + ux * d, line->endy + uy * d};
  makegeomline(&a, &b, out);
}

// An item counts with its full length or not at all, decided by its middle alone. A face without
// outline items leaves best at 1e30, so nothing is added for any ordinary distance.
float foldlengthonoutline(zdoc_tag* doc, const zitem* items, const zfoldface* face, float distance) {
  if (face == nullptr) return 0.0f;
  float total = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!isfolditem(doc, i)) continue;
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    float best = 1e30f;
    for (const zitem* o = face->outlineitems; o != nullptr; o = o->next) {
      zcoord_tag q{};
      best = std::fmin(best, pointitemdistance(o, m, &q));
    }
    if (best <= distance) total += itemlength(i);
  }
  return total;
}

void mergededge(const zfoldface* face, const zitem* item, zgeomline* line) {
  if (item == nullptr || line == nullptr) return;
  // The item's own line goes in first as the fallback. An item that is not a line has none to
  // give, so *line then keeps the caller's value unless a merged edge is found below.
  if (item->type == ITEM_LINE) *line = static_cast<const zlineitem*>(item)->geom;
  if (face == nullptr || face->outlineitems == nullptr) return;
  // Merging changes the list it works on, so it is done on a copy and the face's outline stays as
  // it is. The line found is copied out by value before that copy is freed.
  zitem* merged = icopyitemlist_impl(face->outlineitems, nullptr);
  mergeandclose(&merged, 0.01f, 0);
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  for (const zitem* i = merged; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && pointitemdistance(i, m, nullptr) <= 0.01f) {
      *line = static_cast<const zlineitem*>(i)->geom;
      break;
    }
  idelitemlist_impl(&merged);
}

namespace {

// Turns the plain float triples kept in the pick and camera records into the vector type the 3D
// helpers take.
zpt3 pt3(const float p[3]) { return {p[0], p[1], p[2]}; }

// Distance of p from the unbounded line through a and b.
float linedistance(zpt3 a, zpt3 b, zpt3 p) {
  const zpt3 d = sub(b, a);
  const float l = len(d);
  if (!(l > 0.0f)) return len(sub(p, a));
  return len(cross(sub(p, a), d)) / l;
}

}  // namespace

int toplayerpicks(zpickline* picks, int count, zpt3 direction) {
  // The upper bound also protects the fixed arrays h and keep, which hold five entries.
  if (picks == nullptr || count < 3 || count > 5) return count;
  float low = 1e30f, high = -1e30f;
  float h[5][2];
  for (int i = 0; i < count; ++i) {
    h[i][0] = dot(pt3(picks[i].start3d), direction);
    h[i][1] = dot(pt3(picks[i].end3d), direction);
    for (float v : h[i]) {
      low = std::fmin(low, v);
      high = std::fmax(high, v);
    }
  }
  const float caliper = picks[0].design != nullptr ? picks[0].design->caliper() : 0.0f;
  // With a caliper of 0.5 the limit is 0.45 * 0.5 + 0.005 = 0.23. Picks at heights 0, 0.49 and 0.5
  // spread over 0.5, so they are sorted out; the two above 0.48 stay and 2 is returned. A smaller
  // spread counts as one layer and leaves the picks alone.
  if (!(high - low > 0.45f * caliper + 0.005f)) return count;
  int keep[5];
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (h[i][0] > high - 0.02f && h[i][1] > high - 0.02f) keep[kept++] = i;
  if (kept < 2) return count;
  // keep rises and keep[k] is at least k, so copying forwards does not overwrite a pick still to
  // be read. Entries from kept on hold stale picks, so the caller must go by the returned count.
  for (int k = 0; k < kept; ++k)
    if (keep[k] != k) picks[k] = picks[keep[k]];
  return kept;
}

// The last pick has none after it to disagree and gives true. A reference pick without length has
// no line, so the distances are then measured from its start point.
bool collinearpicks(const zpickline* picks, int index, int count) {
  if (picks == nullptr || index < 0 || index >= count) return false;
  const zpt3 a = pt3(picks[index].start3d), b = pt3(picks[index].end3d);
  for (int i = index + 1; i < count; ++i)
    if (linedistance(a, b, pt3(picks[i].start3d)) > 0.005f || linedistance(a, b, pt3(picks[i].end3d)) > 0.005f)
      return false;
  return true;
}

namespace {

// The flat points a quarter, a half and three quarters of the way along
// the face's edge between mesh points i and j: the run of the mesh's
// outline joining them (the way round of fewer items) when both are
// outline points, else the straight segment.
void edgequarterpoints(const zfacemesh* m, int i, int j, float out[3][2]) {
  // The straight points are written first, so each early return below leaves a usable result.
  const float* a = &m->points[2 * i];
  const float* b = &m->points[2 * j];
  for (int k = 0; k < 3; ++k) {
    const float t = 0.25f * static_cast<float>(k + 1);
    out[k][0] = a[0] + t * (b[0] - a[0]);
    out[k][1] = a[1] + t * (b[1] - a[1]);
  }
  const int n = m->noutlinepoints;
  // Mesh points below noutlinepoints are taken to be the outline's corners in order, item k
  // running from point k to point k + 1. The indices and the item count are checked here because
  // that pairing fails otherwise.
  if (m->outline == nullptr || i >= n || j >= n) return;
  std::vector<const zitem*> items;
  for (const zitem* it = m->outline; it != nullptr && static_cast<int>(items.size()) < n; it = it->next)
    items.push_back(it);
  if (static_cast<int>(items.size()) < n) return;
  // The number of items from i forwards to j, wrapping past the end. With n = 10, i = 8 and j = 1
  // it is 3 and the run is items 8, 9 and 0. For i = 1 and j = 8 it is 7, so the 3 items from 8
  // round to 1 are taken and measured backwards.
  const int ahead = ((j - i) % n + n) % n;
  const bool back = n - ahead < ahead;
  const int first = back ? j : i, count = back ? n - ahead : ahead;
  std::vector<const zlineitem*> run;
  float total = 0.0f;
  for (int k = 0; k < count; ++k) {
    const zitem* it = items[static_cast<size_t>((first + k) % n)];
    if (it->type != ITEM_LINE) return;
    run.push_back(asline(it));
    total += asline(it)->geom.length;
  }
  if (!(total > 0.0f)) return;
  for (int k = 0; k < 3; ++k) {
    // Measured from i, whichever way the run was taken.
    float s = total * 0.25f * static_cast<float>(k + 1);
    if (back) s = total - s;
    for (const zlineitem* l : run) {
      // The last item takes whatever distance is left, so rounding in the sum cannot leave a point
      // unset; the clamp keeps that point on the item.
      if (s <= l->geom.length || l == run.back()) {
        zcoord_tag p{};
        ipointonline_impl(&l->geom, std::fmin(s, l->geom.length), &p);
        out[k][0] = p.x;
        out[k][1] = p.y;
        break;
      }
      s -= l->geom.length;
    }
  }
}

}  // namespace

// All tests come before the first write to the pick, which is what leaves it unchanged on failure.
// The test compares folded positions, so an edge that is straight in the flat but crosses a bent
// part of the face is refused when it strays from its chord.
bool straightedgesnap(z3dcamera* camera, zpickline* pick) {
  if (camera == nullptr || pick == nullptr || pick->design == nullptr || pick->face == nullptr) return false;
  zfolddesign* d = pick->design;
  zfoldface* f = pick->face;
  const zfacemesh* m = f->mesh;
  const int i = pick->meshindex[0], j = pick->meshindex[1];
  if (m == nullptr || m->points == nullptr || i < 0 || j < 0 || i >= m->npoints || j >= m->npoints || i == j)
    return false;
  const float* a = &m->points[2 * i];
  const float* b = &m->points[2 * j];
  zpt3 A, B, na, nb;
  getfacepoint3d(d, f, a, &A, &na);
  getfacepoint3d(d, f, b, &B, &nb);
  float quarter[3][2];
  edgequarterpoints(m, i, j, quarter);
  for (const auto& q : quarter) {
    zpt3 Q, nq;
    getfacepoint3d(d, f, q, &Q, &nq);
    if (!(pointsegmentdistance(A, B, Q) <= 0.025f)) return false;
  }
  // A face meshed with both board surfaces is picked on the one facing the
  // eye, half a caliper off the middle.
  const float off = m->npoints < m->nvertices ? 0.5f * d->caliper() : 0.0f;
  const zpt3 eye = pt3(camera->eye);
  const auto towardseye = [&](zpt3 p, zpt3 n) { return dot(n, sub(eye, p)) < 0.0f ? mul(n, -1.0f) : n; };
  // The shift comes after the straightness test because the quarter points are not shifted;
  // comparing them with shifted ends would add half a caliper to each distance.
  A = along(A, towardseye(A, na), off);
  B = along(B, towardseye(B, nb), off);
  for (int k = 0; k < 2; ++k) {
    pick->start[k] = a[k];
    pick->end[k] = b[k];
  }
  const zpt3 ends[2] = {A, B};
  float* ends3d[2] = {pick->start3d, pick->end3d};
  for (int e = 0; e < 2; ++e) {
    ends3d[e][0] = ends[e].x;
    ends3d[e][1] = ends[e].y;
    ends3d[e][2] = ends[e].z;
    // The 3D end must be filled in before this call, since the window position is worked out from
    // it.
    projectpoint3d(camera, ends3d[e], pick->endpx[e]);
  }
  const zpt3 dir = unit(sub(B, A), 1e-12f);
  pick->dir3d[0] = dir.x;
  pick->dir3d[1] = dir.y;
  pick->dir3d[2] = dir.z;
  // Built from the pick's existing normal and the new direction, so it has to follow the new ends.
  const zpt3 across = unit(cross(pt3(pick->normal), dir), 1e-12f);
  pick->perp[0] = across.x;
  pick->perp[1] = across.y;
  pick->perp[2] = across.z;
  return true;
}

namespace {

// The target's lists are freed before the source's are copied, so the two must be different folds.
// The lists are duplicated, so each fold owns its own; whatever else the target fold holds is left
// alone.
void takefoldgeometry(const zfold* from, zfold* to) {
  idelitemlist_impl(&to->items);
  idelitemlist_impl(&to->items2);
  to->items = icopyitemlist_impl(from->items, nullptr);
  to->items2 = icopyitemlist_impl(from->items2, nullptr);
  for (int i = 0; i < 2; ++i) {
    CleanUpHoleSecStruct_impl(&to->sideloops[i]);
    to->sideloops[i] = copyholeseclist(from->sideloops[i]);
  }
  std::copy(from->start, from->start + 2, to->start);
  std::copy(from->end, from->end + 2, to->end);
  std::copy(from->direction, from->direction + 2, to->direction);
  std::copy(from->line, from->line + 4, to->line);
  std::copy(from->refpoint, from->refpoint + 2, to->refpoint);
  std::copy(from->mid, from->mid + 2, to->mid);
  std::copy(from->middle, from->middle + 2, to->middle);
}

}  // namespace

void sharefoldgeometry(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->vertexdata != nullptr) return;
  // A design without masterp is its own master, so a master and its copies all come to the same
  // pointer here and in the loop below.
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    // Skipping the design itself matters: taking its geometry from itself would free the lists
    // about to be copied.
    if (c == design || c->vertexdata != nullptr) continue;
    const zfolddesign* cm = c->masterp != nullptr ? c->masterp : c;
    if (cm != master) continue;
    // A copy with fewer folds keeps the rest of its own.
    zfold* b = c->workingfolds;
    for (const zfold* a = design->workingfolds; a != nullptr && b != nullptr; a = a->working, b = b->working)
      takefoldgeometry(a, b);
    const zfoldface* g = design->facelist;
    // Faces are paired by place in the two lists, as the folds are, so this relies on both designs
    // keeping the same order. The section is assigned rather than duplicated, unlike the fold's
    // item lists.
    for (zfoldface* f = c->facelist; f != nullptr && g != nullptr; f = f->next, g = g->next) {
      f->outlinesection = g->outlinesection;
    }
  }
}

void sharestretchedfoldgeometry(zdoc_tag* doc) {
  const zstretch* s = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->stretchdata : nullptr;
  if (s == nullptr || s->designs == nullptr) return;
  for (int i = 0; i < s->ndesigns; ++i) sharefoldgeometry(doc, s->designs[i]);
}

namespace {

float segdistance2d(const float a[2], const float b[2], zcoord_tag p) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float l2 = dx * dx + dy * dy;
  // Clamping t measures to the nearer end for points beyond the segment; a fold without length is
  // treated as its start point.
  float t = l2 > 0.0f ? ((p.x - a[0]) * dx + (p.y - a[1]) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - a[0] - t * dx, p.y - a[1] - t * dy);
}

// The two ends of the item decide; its middle is not looked at.
bool onfold(const zfold* f, const zitem* i) {
  zcoord_tag s{}, e{};
  itemendpts(i, &s, &e);
  return segdistance2d(f->start, f->end, s) <= 0.01f && segdistance2d(f->start, f->end, e) <= 0.01f;
}

// The items of the outline off the fold, in outline order from the first
// one after the fold; none when no item lies on the fold.
zitem* pieceofffold(const zfold* f, const zitem* outline) {
  std::vector<const zitem*> items;
  for (const zitem* i = outline; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  size_t first = n;
  // Looks for an item off the fold whose predecessor, wrapping round, lies on it. With five items
  // of which 1 and 2 are on the fold, first is 3 and the piece is items 3, 4 and 0. An empty
  // outline, or one wholly on or off the fold, finds none.
  for (size_t k = 0; k < n && first == n; ++k)
    if (!onfold(f, items[k]) && onfold(f, items[(k + n - 1) % n])) first = k;
  if (first == n) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < n; ++k) {
    const zitem* i = items[(first + k) % n];
    if (onfold(f, i)) break;
    // The piece is made of copies, so the caller must free it and the face's outline is not
    // touched.
    appenditemtail(icopyitem_impl(i), &head, &tail);
  }
  return head;
}

}  // namespace

bool tabcandidate(zfolddesign* design, zfoldface* face, const zitem* outline, std::vector<ztabcandidate>* out) {
  if (design == nullptr || face == nullptr || outline == nullptr || face->marker != 0) return false;
  const zfold* hinge = nullptr;
  int folds = 0;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) {
      hinge = f;
      ++folds;
    }
  // A face on no fold hangs on nothing, and one on several is part of the body between them, so a
  // single hinge is required.
  if (folds != 1) return false;
  zitem* piece = pieceofffold(hinge, outline);
  if (piece == nullptr) return false;
  zcoord_tag s{}, e{};
  chainends(piece, &s, &e);
  // The base runs from the piece's start to its end, against the fold's run in the outline. For a
  // counter-clockwise face whose fold goes from (0,0) to (4,0) along its bottom, it is (-4,0).
  const float base[2] = {e.x - s.x, e.y - s.y};
  float length = 0.0f, depth = 0.0f, mid[2] = {0, 0}, dir[2] = {0, 0};
  if (!measuretabpiece(design, &piece, base, false, false, 5.005f, 0.995f, &length, &depth, mid, dir)) return false;
  // Mirrored across the line through the fold's middle square to it, the
  // piece must fall onto itself.
  const float fm[2] = {0.5f * (hinge->start[0] + hinge->end[0]), 0.5f * (hinge->start[1] + hinge->end[1])};
  const float fl = std::hypot(hinge->end[0] - hinge->start[0], hinge->end[1] - hinge->start[1]);
  const float ux = fl > 0.0f ? (hinge->end[0] - hinge->start[0]) / fl : 1.0f;
  const float uy = fl > 0.0f ? (hinge->end[1] - hinge->start[1]) / fl : 0.0f;
  auto mirrored = [&](zcoord_tag p) {
    // t is the signed distance from the fold's middle along the fold, and taking it off twice
    // mirrors the point. For the fold (0,0) to (4,0), the point (1,3) has t = -1 and goes to
    // (3,3).
    const float t = (p.x - fm[0]) * ux + (p.y - fm[1]) * uy;
    return zcoord_tag{p.x - 2.0f * t * ux, p.y - 2.0f * t * uy};
  };
  bool symmetric = true;
  for (const zitem* i = piece; i != nullptr && symmetric; i = i->next) {
    zcoord_tag pts[3];
    itemendpts(i, &pts[0], &pts[2]);
    igetmidpt_impl(i, &pts[1]);
    // Both ends and the middle of each item are tried against the whole piece, not against a
    // partner item, so the two halves may be divided into items differently.
    for (const zcoord_tag& p : pts) {
      const zcoord_tag q = mirrored(p);
      float best = 1e30f;
      for (const zitem* j = piece; j != nullptr; j = j->next) best = std::fmin(best, pointitemdistance(j, q, nullptr));
      if (best > 0.05f) symmetric = false;
    }
  }
  idelitemlist_impl(&piece);
  if (!symmetric) return false;
  // Without a list the function serves as a plain test.
  if (out != nullptr) {
    ztabcandidate c{design, face, length, depth, {hinge->end[0], hinge->end[1]}, {fm[0], fm[1]},
                    // A tab of a counter-clockwise outline lies to the right of its base.
                    {mid[0] + dir[1] * depth, mid[1] - dir[0] * depth}};
    out->push_back(c);
  }
  return true;
}

namespace {

float pointdist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zitem* cutline(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = 1;
  return l;
}

}  // namespace

bool replacecutedge(zdoc_tag*, zfoldface* face, zfoldface* neighbour, const zitem* crease, float tolerance) {
  if (face == nullptr || neighbour == nullptr || crease == nullptr || face->outlineitems == nullptr ||
      neighbour->outlineitems == nullptr)
    return false;
  zcoord_tag m{};
  igetmidpt_impl(crease, &m);
  zitem** oldslot = nullptr;
  float oldd = 1e30f;
  // The slot is the link that points at the item, not the item itself, so the first item of the
  // outline can be replaced in the same way as a later one.
  for (zitem** slot = &neighbour->outlineitems; *slot != nullptr; slot = &(*slot)->next) {
    const float d = pointitemdistance(*slot, m, nullptr);
    if (d < oldd) {
      oldd = d;
      oldslot = slot;
    }
  }
  const zitem* nearest = nullptr;
  const zitem* longer = nullptr;
  float nd = 1e30f, ld = 1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    const float d = pointitemdistance(i, m, nullptr);
    if (d < nd) {
      nd = d;
      nearest = i;
    }
    if (itemlength(i) > tolerance && d < ld) {
      ld = d;
      longer = i;
    }
  }
  // Keeps a tiny item beside the crease from winning over the real edge. With tolerance 0.05, an
  // item 0.03 long at distance 0 gives way to a longer one at distance 0.04, but not to one at
  // 0.06.
  const zitem* pick = longer != nullptr && ld <= nd + tolerance ? longer : nearest;
  zitem* old = *oldslot;
  zcoord_tag os{}, oe{};
  itemendpts(old, &os, &oe);
  zitem* copy = icopyitem_impl(pick);
  copy->next = nullptr;
  zcoord_tag cs{}, ce{};
  itemendpts(copy, &cs, &ce);
  // The copy runs the way the edge it replaces ran.
  if (pointdist(cs, oe) + pointdist(ce, os) < pointdist(cs, os) + pointdist(ce, oe)) {
    // The ends are swapped with the item, because the joins below need cs next to the old start
    // and ce next to the old end.
    reverseitem(copy);
    std::swap(cs, ce);
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Join, copy, join are appended in the order of travel from os to oe, so the outline still runs
  // on to the item that followed the old one.
  if (pointdist(os, cs) >= 0.1f) appenditemtail(cutline(os, cs), &head, &tail);
  appenditemtail(copy, &head, &tail);
  if (pointdist(ce, oe) >= 0.1f) appenditemtail(cutline(ce, oe), &head, &tail);
  tail->next = old->next;
  *oldslot = head;
  // The old item is cut loose before it is freed, since the delete call takes a whole chain and
  // would otherwise free the rest of the neighbour's outline.
  old->next = nullptr;
  idelitemlist_impl(&old);
  refillfacesection(neighbour);
  return true;
}

namespace {

// The unit direction of travel of the item at its point p; the chord's
// direction for items that are not lines or arcs.
zcoord_tag travelat(const zitem* item, zcoord_tag p) {
  zcoord_tag t{0, 0};
  if (item->type == ITEM_LINE) {
    itangentvec_impl(&static_cast<const zlineitem*>(item)->geom, &p, &t);
    return t;
  }
  zcoord_tag a{}, b{};
  itemstartpt(item, &a);
  itemendpt(item, &b);
  const float l = std::hypot(b.x - a.x, b.y - a.y);
  // An item whose ends coincide keeps the direction (0,0). Its dot product with any direction is
  // 0, so the direction tests of both callers fail and the item is left alone.
  if (l > 1e-9f) t = {(b.x - a.x) / l, (b.y - a.y) / l};
  return t;
}

}  // namespace

// The result says whether the group is used up, not whether it was changed: a group that was
// trimmed but has items left gives false, as an untouched one does.
bool trimreturningstart(zitem** group, const zitem* other) {
  if (group == nullptr || *group == nullptr) return true;
  if (other == nullptr) return false;
  constexpr float kReach = 1.5f;
  const zcoord_tag start = itemstartpoint(*group);
  zcoord_tag q{};
  const zitem* on = nullptr;
  const float gap = nearestonchain(other, start, &q, &on);
  if (gap > kReach || on == nullptr) return false;
  const zcoord_tag a = travelat(*group, start), b = travelat(on, q);
  // A dot of -0.8 means the two directions are about 143 degrees or more apart.
  if (a.x * b.x + a.y * b.y >= -0.8f) return false;
  // The leading items that stay beside the other group.
  int count = 0;
  float length = 0;
  for (const zitem* i = *group; i != nullptr; i = i->next) {
    zcoord_tag end{}, mid{}, unused{};
    const zitem* o = nullptr;
    itemendpt(i, &end);
    igetmidpt_impl(i, &mid);
    // The middle is tested along with the end, so an item that bows away from the other group and
    // comes back ends the run.
    if (nearestonchain(other, end, &unused, &o) > kReach || nearestonchain(other, mid, &unused, &o) > kReach) break;
    ++count;
    length += itemlength(i);
  }
  // With a starting gap of 0.2 the run must be longer than 10 * 0.2 + 1 = 3; a shorter one is
  // taken as groups merely touching.
  if (count == 0 || length <= 10 * gap + 1) return false;
  for (int k = 0; k < count; ++k) {
    zitem* gone = *group;
    *group = gone->next;
    gone->next = nullptr;
    idelitemlist_impl(&gone);
  }
  if (*group == nullptr) return true;
  zcoord_tag from = itemstartpoint(*group), to{};
  nearestonchain(other, from, &to, &on);
  // The items before it are gone, so the new leading item is pulled onto the other group to close
  // the gap they leave.
  setitemend(2, &to, *group);
  return false;
}

namespace {

float chainnearest(const zitem* chain, zcoord_tag p, zcoord_tag* at, const zitem** on) {
  zcoord_tag q{};
  const zitem* i = nullptr;
  const float d = nearestonchain(chain, p, &q, &i);
  if (at != nullptr) *at = q;
  if (on != nullptr) *on = i;
  return d;
}

// The chain is split at its point nearest p (straight items only, and not
// within 0.005 of an item's ends); that point.
zcoord_tag cutchainnear(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  const zitem* on = nullptr;
  chainnearest(chain, p, &q, &on);
  if (on == nullptr || on->type != ITEM_LINE) return q;
  zitem* item = const_cast<zitem*>(on);
  const zgeomline& g = static_cast<zlineitem*>(item)->geom;
  // Arcs are kept as line items too, told apart by a radius and sweep, and are not split.
  if (g.radius > 0.0f && g.sweep != 0.0f) return q;
  if (std::hypot(q.x - g.startx, q.y - g.starty) <= 0.005f || std::hypot(q.x - g.endx, q.y - g.endy) <= 0.005f)
    return q;
  splitlineitem(item, &q);
  return q;
}

// How far along the chain its point p lies (p on one of its items).
float chainparam(const zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  const zitem* on = nullptr;
  chainnearest(chain, p, &q, &on);
  float s = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i == on) {
      const zcoord_tag a = itemstartpoint(i);
      // The straight distance from the item's start is exact for straight items and the chord for
      // an arc.
      return s + std::hypot(q.x - a.x, q.y - a.y);
    }
    s += itemlength(i);
  }
  return s;
}

// The point halfway along the chain (an arc's own middle stands for it).
zcoord_tag chainmiddle(const zitem* chain) {
  const float half = listlength(chain) / 2;
  float s = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    // The last item is accepted in any case, so rounding in the sum cannot run past the end. For
    // lines of 2 and 6 the half is 4, and t on the second is (4 - 2) / 6, a third of the way.
    if (s + l >= half || i->next == nullptr) {
      zcoord_tag m{};
      if (i->type == ITEM_LINE) {
        const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
        if ((g.radius <= 0.0f || g.sweep == 0.0f) && l > 1e-9f) {
          const float t = std::clamp((half - s) / l, 0.0f, 1.0f);
          return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
        }
      }
      igetmidpt_impl(i, &m);
      return m;
    }
    s += l;
  }
  return {0, 0};
}

}  // namespace

// The groups own their items: pieces taken out are freed here, and the vector is rebuilt, so its
// size and order may change. Each fold works on the result of the one before, so a group parted by
// one fold is tested as two groups by the next.
void pieceoffolds(zfolddesign* design, std::vector<zitem*>* groups) {
  if (design == nullptr || groups == nullptr) return;
  constexpr float kNear = 0.1f;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
    const float fl = std::hypot(e.x - s.x, e.y - s.y);
    // Too short a fold gives no reliable direction, which the division below needs.
    if (fl < 0.005f) continue;
    const zcoord_tag dir{(e.x - s.x) / fl, (e.y - s.y) / fl}, mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    const zcoord_tag ref{f->refpoint[0], f->refpoint[1]};
    std::vector<zitem*> out;
    for (zitem* g : *groups) {
      zcoord_tag q{};
      const zitem* on = nullptr;
      const bool along = g != nullptr && chainnearest(g, ref, nullptr, nullptr) <= kNear &&
                         chainnearest(g, s, nullptr, nullptr) <= kNear && chainnearest(g, e, nullptr, nullptr) <= kNear &&
                         chainnearest(g, mid, &q, &on) <= kNear && on != nullptr;
      if (!along) {
        if (g != nullptr) out.push_back(g);
        continue;
      }
      const zcoord_tag t = travelat(on, q);
      // The absolute value accepts a group running either way along the fold.
      if (std::fabs(t.x * dir.x + t.y * dir.y) <= 0.999f) {
        out.push_back(g);
        continue;
      }
      const zcoord_tag cs = cutchainnear(g, s);
      const zcoord_tag ce = cutchainnear(g, e);
      // Both places are measured after both cuts, and swapped when the group runs against the
      // fold, so that a is the nearer one to the chain's start.
      float a = chainparam(g, cs), b = chainparam(g, ce);
      if (a > b) std::swap(a, b);
      // The items between the two cuts lie along the fold and go; what is
      // before and after them stays as groups of their own.
      zitem* before = nullptr;
      zitem* beforetail = nullptr;
      zitem* after = nullptr;
      zitem* aftertail = nullptr;
      float at = 0;
      for (zitem* i = g; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        const float l = itemlength(i);
        // An item's middle decides its side, since a cut may be left out close to an item's end
        // and the places then differ slightly from the item limits. A line of 10 with the fold
        // from 3 to 7 becomes 3, 4 and 3; the middles 1.5, 5 and 8.5 put the first before, free
        // the second and put the third after.
        const float middle = at + l / 2;
        at += l;
        if (middle < a) appenditemtail(i, &before, &beforetail);
        else if (middle > b) appenditemtail(i, &after, &aftertail);
        else idelitemlist_impl(&i);
        i = next;
      }
      if (before != nullptr) out.push_back(before);
      if (after != nullptr) out.push_back(after);
    }
    *groups = std::move(out);
  }
  // Pieces that still lie on a crease are the fold's own.
  std::vector<zitem*> kept;
  for (zitem* g : *groups) {
    bool oncrease = false;
    const zcoord_tag m = chainmiddle(g);
    for (const zfold* f = design->foldlist; f != nullptr && !oncrease; f = f->masterlink)
      oncrease = f->items != nullptr && chainnearest(f->items, m, nullptr, nullptr) <= 0.2f;
    if (oncrease) idelitemlist_impl(&g);
    else kept.push_back(g);
  }
  *groups = std::move(kept);
}

zfoldmate* copybends(const zfolddesign* design) {
  if (design == nullptr) return nullptr;
  constexpr float kStraight = 0.0191986f;  // 1.1 degrees
  zfoldmate* head = nullptr;
  zfoldmate** slot = &head;
  for (const zfoldmate* m = design->mates; m != nullptr; m = m->next) {
    zfoldmate* c = copymaterecord(m);
    // References of another kind keep the flag the record copy gave them. Corner angles are in
    // radians: 1.570 and 1.585 differ by 0.015 and count as straight.
    for (zfoldmate::zmateref& r : c->refs)
      if (r.kind == 2)
        r.straight = static_cast<uint8_t>(std::fabs(r.corners[0] - r.corners[1]) < kStraight ||
                                          std::fabs(r.corners[2] - r.corners[3]) < kStraight);
    *slot = c;
    slot = &c->next;
  }
  return head;
}

namespace {

// The cast drops the fraction towards zero, so half is added away from zero first: 2.5 gives 3,
// -2.5 gives -3 and 2.4 gives 2.
int32_t roundaway(float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); }

}  // namespace

bool reframeimage(zrasterimage* image, const zsize_tag& extent, int mode) {
  // Rows may be padded but must hold three bytes for each pixel, or the row copies below would
  // read past their end.
  if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0 ||
      image->rowbytes < 3 * static_cast<int64_t>(image->width))
    return false;
  const float bw = image->box.xmax - image->box.xmin, bh = image->box.ymax - image->box.ymin;
  if (!(bw > 0.0f) || !(bh > 0.0f) || !(extent.xmax > extent.xmin) || !(extent.ymax > extent.ymin)) return false;
  const float sx = static_cast<float>(image->width) / bw, sy = static_cast<float>(image->height) / bh;
  // Rows run down from the box's top; mode 2 keeps them bottom up.
  const float top = mode == 2 ? extent.ymin - image->box.ymin : image->box.ymax - extent.ymax;
  const float bottom = mode == 2 ? extent.ymax - image->box.ymin : image->box.ymax - extent.ymin;
  const int32_t x0 = roundaway((extent.xmin - image->box.xmin) * sx);
  const int32_t y0 = roundaway(top * sy);
  // The end is one past the last pixel: that pixel's index (the high side
  // less one) plus 1.5, truncated.
  const int32_t x1 = static_cast<int32_t>(std::floor((extent.xmax - image->box.xmin) * sx - 1.0f + 1.5f));
  const int32_t y1 = static_cast<int32_t>(std::floor(bottom * sy - 1.0f + 1.5f));
  const int64_t w = static_cast<int64_t>(x1) - x0, h = static_cast<int64_t>(y1) - y0;
  // The byte limit also keeps the row length within 32 bits for the cast below.
  if (w <= 0 || h <= 0 || w * h * 3 > (int64_t{1} << 31)) return false;
  // An extent that comes to the same pixels changes nothing, not even the box.
  if (x0 == 0 && y0 == 0 && w == image->width && h == image->height) return false;
  const int32_t rowbytes = static_cast<int32_t>(w * 3);
  auto* fresh = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rowbytes) * static_cast<size_t>(h)));
  if (fresh == nullptr) return false;
  std::memset(fresh, 255, static_cast<size_t>(rowbytes) * static_cast<size_t>(h));
  // The columns common to both pictures, in old pixel numbers. When there are none the loop is
  // skipped and the new picture is wholly white, which still counts as a change.
  const int32_t from = std::max(0, x0), to = std::min(image->width, x1);
  for (int64_t r = 0; r < h && to > from; ++r) {
    const int64_t old = y0 + r;
    if (old < 0 || old >= image->height) continue;
    // The target is shifted by from - x0: when the extent starts 20 pixels left of the old
    // picture, x0 is -20, from is 0 and the copy begins 60 bytes into the row.
    std::memcpy(fresh + r * rowbytes + static_cast<int64_t>(from - x0) * 3,
                image->pixels + old * image->rowbytes + static_cast<int64_t>(from) * 3,
                static_cast<size_t>(to - from) * 3);
  }
  // The old buffers are given up after the copy has succeeded, so a failed allocation leaves the
  // picture whole. The second buffer has the old size and is dropped, not reframed.
  std::free(image->pixels);
  std::free(image->second);
  image->pixels = fresh;
  image->second = nullptr;
  image->width = static_cast<int32_t>(w);
  image->height = static_cast<int32_t>(h);
  image->rowbytes = rowbytes;
  image->box = extent;
  return true;
}

bool faceextentalong(const zfacesolid* solid, int which, float limit, const float point[2], const float direction[2],
                     float* distance, bool* behind, float span[2]) {
  if (solid == nullptr || point == nullptr || direction == nullptr) return false;
  const zitem* loops = which == 1 ? solid->loops[0] : which == 2 ? solid->loops[1] : solid->outline;
  const double px = point[0], py = point[1], dx = direction[0], dy = direction[1];
  double ahead = 1e30, back = 1e30;
  double lo = 1e30, hi = -1e30;
  for (const zitem* i = loops; i != nullptr; i = i->next) {
    zcurveseg seg;
    itemgeom(i, &seg);
    zcoord_tag prev{};
    curvepoint(&seg, 0.0f, &prev);
    // Each item is followed as eight chords between nine sampled points, so crossings and offsets
    // on a curve are close approximations.
    for (int k = 0; k <= 8; ++k) {
      zcoord_tag q{};
      curvepoint(&seg, k / 8.0f, &q);
      const double along = (q.x - px) * dx + (q.y - py) * dy;
      // The signed offset from the line, positive to the left of the direction. Since along and
      // across are plain products, they are true distances only for a unit direction.
      const double across = (q.y - py) * dx - (q.x - px) * dy;
      if (std::fabs(along) <= limit) {
        lo = std::min(lo, across);
        hi = std::max(hi, across);
      }
      // The first sample has no piece behind it, but it has already counted for the span above.
      if (k == 0) continue;
      // Where the piece prev-q crosses the line through the point.
      const double a0 = (prev.y - py) * dx - (prev.x - px) * dy;
      // A crossing is a change of side, or a piece starting on the line. From (3,-1) to (5,1),
      // with the point (0,0) and direction (1,0), t is -1 / -2 = 0.5 and the crossing lies 4
      // ahead. A piece lying along the line has denom 0 and counts at its start.
      if ((a0 <= 0.0) != (across <= 0.0) || a0 == 0.0) {
        const double denom = a0 - across;
        const double t = denom != 0.0 ? a0 / denom : 0.0;
        const double cx = prev.x + (q.x - prev.x) * t, cy = prev.y + (q.y - prev.y) * t;
        const double s = (cx - px) * dx + (cy - py) * dy;
        if (s >= 0.0) ahead = std::min(ahead, s);
        else back = std::min(back, -s);
      }
      prev = q;
    }
  }
  // The span is filled even when the line meets no loop and false is returned; it is 0 to 0 when
  // no sample lay within the limit.
  if (span != nullptr) {
    span[0] = lo <= hi ? static_cast<float>(lo) : 0.0f;
    span[1] = lo <= hi ? static_cast<float>(hi) : 0.0f;
  }
  if (ahead >= 1e30 && back >= 1e30) return false;
  // A tie goes to the side ahead, as does a crossing at the point itself, which gives distance 0.
  const bool backnearer = back < ahead;
  if (distance != nullptr) *distance = static_cast<float>(backnearer ? -back : ahead);
  if (behind != nullptr) *behind = backnearer;
  return true;
}
