/*
 * Finds the positions along a plane's normal at which a moving set would run into the rest of the
 * scene, and pushes a given position out of them. collisiongutter carries everything into the
 * plane's frame, where travel is along z, gathers nearby models and faces, and has collidetrees
 * descend each pair of box trees to the polygons that polygongap measures. The resulting ranges
 * merge into blocked intervals, kept with their pictures in the document's collision data.
 * collisionsnap works from that stored list, so collisiongutter must run first, and again once the
 * scene or plane has changed.
 */
#include "core/fold/collisions.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/boxarrays.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/faceboxes.h"
#include "core/fold/facecontacts.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// Bounds the recursion on the stack; deeper pairs are left unmeasured. Only left children add to
// the depth, as right ones are followed in a loop.
constexpr int kMaxDepth = 400;

bool isleaf(const zboxtree* n) { return n->payload != nullptr; }
bool isempty(const zboxtree* n) { return n->payload == nullptr && n->left == nullptr && n->right == nullptr; }

bool vertical(const zpolygonrec* p) { return std::fabs(p->normal.z) < 0.02f; }

struct xy {
  float x, y;
};

// Even-odd test of a point against the x-y outline of a polygon.
bool insideoutline(const zpolyedge* e, xy p) {
  bool in = false;
  for (; e != nullptr; e = e->next) {
    const float ay = e->start[1], by = e->end[1];
    // The half-open comparison counts a corner shared by two edges once and skips level edges,
    // which would divide by zero below.
    if ((ay > p.y) == (by > p.y)) continue;
    const float t = (p.y - ay) / (by - ay);
    if (e->start[0] + t * (e->end[0] - e->start[0]) > p.x) in = !in;
  }
  return in;
}

// Where two x-y segments cross, strictly within both.
bool crossing(const zpolyedge* a, const zpolyedge* b, xy* at) {
  const double rx = a->end[0] - a->start[0], ry = a->end[1] - a->start[1];
  const double sx = b->end[0] - b->start[0], sy = b->end[1] - b->start[1];
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-12) return false;
  const double qx = b->start[0] - a->start[0], qy = b->start[1] - a->start[1];
  const double t = (qx * sy - qy * sx) / den, u = (qx * ry - qy * rx) / den;
  // Ends count as crossings, so outlines that merely share a corner can still yield a point there;
  // parallel edges yield none.
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
  at->x = static_cast<float>(a->start[0] + t * rx);
  at->y = static_cast<float>(a->start[1] + t * ry);
  return true;
}

float zof(const zpolygonrec* p, xy q) { return polygonzat(p, q.x, q.y); }

// The x-y outline of a polygon: its own chain, or for a triangle (which
// keeps none) the closed chain through its corners, held in the buffer.
const zpolyedge* outlineof(const zpolygonrec* p, zpolyedge ring[3]) {
  if (p->outline != nullptr) return p->outline;
  for (int k = 0; k < 3; ++k) {
    const zpt3& s = p->corners[k];
    const zpt3& e = p->corners[(k + 1) % 3];
    ring[k] = {{s.x, s.y}, {e.x, e.y}, s.z, e.z, k < 2 ? &ring[k + 1] : nullptr};
  }
  return ring;
}

// Every point of the common x-y area of two plane polygons at which the
// height difference can be extreme: the corners of each inside the other
// and the crossings of their edges. The difference is linear over the
// common area, so these bound it exactly.
bool heightrange(const zpolygonrec* pa, const zpolygonrec* pb, float* lo, float* hi) {
  zpolyedge ringa[3], ringb[3];
  struct view {
    const zpolygonrec* record;
    const zpolyedge* outline;
  };
  const view av{pa, outlineof(pa, ringa)}, bv{pb, outlineof(pb, ringb)};
  const view* a = &av;
  const view* b = &bv;
  float least = 1e30f, most = -1e30f;
  bool any = false;
  const auto take = [&](xy q) {
    // The height of b over a is also how far a must travel along z to meet b at this point: a
    // level a at 2 and a level b at 7 give 5.
    const float d = zof(b->record, q) - zof(a->record, q);
    least = std::fmin(least, d);
    most = std::fmax(most, d);
    any = true;
  };
  for (const zpolyedge* e = a->outline; e != nullptr; e = e->next)
    if (insideoutline(b->outline, {e->start[0], e->start[1]})) take({e->start[0], e->start[1]});
  for (const zpolyedge* e = b->outline; e != nullptr; e = e->next)
    if (insideoutline(a->outline, {e->start[0], e->start[1]})) take({e->start[0], e->start[1]});
  xy at{};
  for (const zpolyedge* e = a->outline; e != nullptr; e = e->next)
    for (const zpolyedge* f = b->outline; f != nullptr; f = f->next)
      if (crossing(e, f, &at)) take(at);
  *lo = least;
  *hi = most;
  return any;
}

bool covered(const zintervallist* list, float lo, float hi) {
  for (int k = 0; k < list->count; ++k)
    if (list->entries[k].lo <= lo && list->entries[k].hi >= hi) return true;
  return false;
}

zpt3 carry(const zmatrix3d& t, zpt3 p) { return xformpt3d(p, t); }

void shrinkbox(float b[6], const float c[2], const float f[2]) {
  for (int a = 0; a < 2; ++a) {
    b[a] = c[a] + (b[a] - c[a]) * f[a];
    b[3 + a] = c[a] + (b[3 + a] - c[a]) * f[a];
  }
}

void shrinknode(zboxtree* n, const float c[2], const float f[2]) {
  for (; n != nullptr; n = n->right) {
    shrinkbox(n->box, c, f);
    if (zpolygonrec* p = n->payload) {
      for (zpolyedge* e = p->outline; e != nullptr; e = e->next)
        for (float* v : {e->start, e->end})
          for (int a = 0; a < 2; ++a) v[a] = c[a] + (v[a] - c[a]) * f[a];
      if (p->outline != nullptr) {
        p->corners[0].x = p->outline->start[0];
        p->corners[0].y = p->outline->start[1];
      } else {
        for (zpt3& q : p->corners) {
          q.x = c[0] + (q.x - c[0]) * f[0];
          q.y = c[1] + (q.y - c[1]) * f[1];
        }
      }
    }
    shrinknode(n->left, c, f);
  }
}

// The node's triangles carried from the collision frame into the scene.
void* picture(const zmatrix3d& toscene, const zboxtree* node) {
  if (node == nullptr) return nullptr;
  zboxarrays arrays;
  boxnodearrays(toscene, node, &arrays);
  const int nv = arrays.vertexcount(), ni = static_cast<int>(arrays.indices.size());
  if (nv == 0) return nullptr;
  // One block holds the header, six floats a vertex and the indices, so a single free releases it:
  // 4 vertices and 6 indices take 96 + 12 bytes beyond the header.
  const size_t bytes = sizeof(zcollisionpicture) + sizeof(float) * 6 * static_cast<size_t>(nv) +
                       sizeof(uint16_t) * static_cast<size_t>(ni);
  auto* p = static_cast<zcollisionpicture*>(std::malloc(bytes));
  if (p == nullptr) return nullptr;
  p->nvertices = nv;
  p->nindices = ni;
  std::memcpy(p->vertices(), arrays.vertices.data(), sizeof(float) * 6 * static_cast<size_t>(nv));
  if (ni > 0) std::memcpy(p->indices(), arrays.indices.data(), sizeof(uint16_t) * static_cast<size_t>(ni));
  return p;
}

void freepictures(zcollision* c) {
  // Only the first count entries are looked at, so this must run before the count changes. The
  // interval array itself is kept for reuse.
  for (int i = 0; i < c->count && c->intervals != nullptr; ++i)
    for (void*& slot : c->intervals[i].display) {
      std::free(slot);
      slot = nullptr;
    }
  c->count = 0;
}

// Either a placed model, with its tree built at once and no face, or a face whose tree is built
// later. lownode and highnode point into the box trees and must not be used once those are freed.
struct candidate {
  zfolddesign* design;
  zfoldface* face;
  zboxtree* tree;
  float lo, hi;
  zboxtree* lownode;
  zboxtree* highnode;
  bool hit;
};

}  // namespace

void addcollisioninterval(zintervallist* list, float lo, float hi, zboxtree* lownode, zboxtree* highnode) {
  if (list == nullptr || !(lo <= hi)) return;
  if (intervalinsert(list, lo, hi, lownode, highnode)) return;
  // Full, and the interval meets no entry: widen the entry nearest to it
  // over it, then let that entry swallow the neighbours it now meets.
  int best = 0;
  float gap = 1e30f;
  for (int k = 0; k < list->count; ++k) {
    const zgapinterval& e = list->entries[k];
    // Distance to an entry the interval does not meet: 14 to 15 lies 4 above an entry 0 to 10 and
    // 25 below one 40 to 50, so the first is widened to 0 to 15.
    const float d = lo > e.hi ? lo - e.hi : e.lo - hi;
    if (d < gap) {
      gap = d;
      best = k;
    }
  }
  zgapinterval& e = list->entries[best];
  if (lo < e.lo) {
    e.lo = lo;
    e.lownode = lownode;
  }
  if (hi > e.hi) {
    e.hi = hi;
    e.highnode = highnode;
  }
  // Entries stand in ascending order, which lets the merge look only at direct neighbours. A
  // positive gap joins entries that are closer than that; a negative one demands an overlap.
  int first = best, last = best;
  while (first > 0 && list->entries[first - 1].hi + list->gap > e.lo) --first;
  while (last + 1 < list->count && list->entries[last + 1].lo - list->gap < e.hi) ++last;
  if (first == last) return;
  zgapinterval merged = list->entries[best];
  if (list->entries[first].lo < merged.lo) {
    merged.lo = list->entries[first].lo;
    merged.lownode = list->entries[first].lownode;
  }
  if (list->entries[last].hi > merged.hi) {
    merged.hi = list->entries[last].hi;
    merged.highnode = list->entries[last].highnode;
  }
  list->entries[first] = merged;
  const int removed = last - first;
  for (int k = first + 1; k + removed < list->count; ++k) list->entries[k] = list->entries[k + removed];
  list->count -= removed;
}

void polygongap(zintervallist* list, const zboxtree* an, const zboxtree* bn) {
  const zpolygonrec* a = an->payload;
  const zpolygonrec* b = bn->payload;
  if (a == nullptr || b == nullptr) return;
  float d = 0.0f, c = 0.0f;
  if (vertical(a) || vertical(b)) {
    // A wall is measured against the other polygon from the wall's side.
    const bool measured = vertical(a) ? partgap(a, b, vertical(b) ? 2 : 0, &d, &c) : partgap(b, a, 1, &d, &c);
    if (!measured) return;
  } else {
    if (!heightrange(a, b, &d, &c)) return;
    // Faces that look opposite ways add both calipers to one end of the range. With calipers of
    // 0.5 and a height difference of 5, an upward a gives 5 to 6 and a downward one 4 to 5; faces
    // looking the same way keep 5 to 5.
    if ((a->normal.z > 0.0f) != (b->normal.z > 0.0f)) {
      const float u = a->caliper + b->caliper;
      if (a->normal.z > 0.0f) c += u;
      else d -= u;
    }
  }
  // Both ends name b's node, so the pictures made later show the obstacle and not the moving part.
  addcollisioninterval(list, d, c, const_cast<zboxtree*>(bn), const_cast<zboxtree*>(bn));
}

void collidetrees(zintervallist* list, zboxtree* p, zboxtree* q, int depth) {
  if (list == nullptr || depth > kMaxDepth) return;
  while (p != nullptr && q != nullptr) {
    if (q->kind == kBoxHoles || isempty(p) || isempty(q)) return;
    // Travel along z leaves x and y alone, so boxes that overlap there by 0.005 or less are
    // dropped whatever their heights.
    if (!(std::fmin(p->box[3], q->box[3]) - std::fmax(p->box[0], q->box[0]) > 0.005f &&
          std::fmin(p->box[4], q->box[4]) - std::fmax(p->box[1], q->box[1]) > 0.005f))
      return;
    // The travel at which the boxes first touch and at last part: p from 0 to 2 and q from 10 to
    // 13 give 8 to 13. When one entry already spans that, the pair is not opened.
    const float lo = q->box[2] - p->box[5], hi = q->box[5] - p->box[2];
    if (covered(list, lo, hi)) return;
    const bool descendp = !isleaf(p) && (isleaf(q) || boxvolume(p->box) > boxvolume(q->box));
    if (isleaf(p) && isleaf(q)) {
      polygongap(list, p, q);
      return;
    }
    if (descendp) {
      if (p->left == nullptr) {
        p = p->right;
        continue;
      }
      collidetrees(list, p->left, q, depth + 1);
      p = p->right;
    } else {
      if (q->left == nullptr) {
        q = q->right;
        continue;
      }
      collidetrees(list, p, q->left, depth + 1);
      q = q->right;
    }
  }
}

void shrinkcollisiontree(float gutter, zboxtree* root) {
  if (root == nullptr) return;
  const float c[2] = {(root->box[0] + root->box[3]) * 0.5f, (root->box[1] + root->box[4]) * 0.5f};
  float f[2];
  for (int a = 0; a < 2; ++a) {
    const float w = root->box[3 + a] - root->box[a];
    // Width 100 and gutter 5 give 0.9, drawing each side in by 5; a negative gutter widens
    // instead. The floor below keeps a width of 8 from turning inside out, as 1 - 10 / 8 is
    // negative.
    f[a] = w > 0.0f ? 1.0f - 2.0f * gutter / w : 1.0f;
    if (f[a] < 0.1f) f[a] = 0.1f;
  }
  shrinknode(root, c, f);
}

int collisiongutter(zdoc_tag* doc, float gutter) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  zcollision* c = s->collisiondata;
  if (c == nullptr) {
    c = s->collisiondata = new zcollision{};
    c->plane = kIdentity3d;
    c->normal[2] = 1.0f;
    c->lastinterval = -1;
  }
  // This also sets the count to 0, so a failed allocation further down leaves no intervals behind.
  freepictures(c);
  const zmatrix3d frame = inverse3d(c->plane);
  zboxtree* moving = designboxtree(doc, frame, 1);
  if (std::fabs(gutter) > 0.001f) shrinkcollisiontree(gutter, moving);
  c->gutter = gutter;
  std::memcpy(c->movingbox, moving->box, sizeof c->movingbox);
  // Gaps within one obstacle that are shorter than this are closed. A moving set 20 high gives 5,
  // one 2 high gives the minimum of 1.
  c->mergedist = std::fmax(1.0f, (moving->box[5] - moving->box[2]) * 0.25f);
  std::vector<candidate> cands;
  if (!isempty(moving)) {
    const float mx = (moving->box[0] + moving->box[3]) * 0.5f, my = (moving->box[1] + moving->box[4]) * 0.5f;
    // Radius of the circle round the moving set's footprint. A candidate whose own circle does not
    // reach it is dropped before any boxes are compared; one that does still has to pass
    // collidetrees.
    const float h = 0.5f * std::hypot(moving->box[3] - moving->box[0], moving->box[4] - moving->box[1]);
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      if (d->selected != 0 || d->invisible != 0) continue;
      if (designsolid(doc, d) != nullptr) {
        // A placed model is one candidate, reached when the sphere round
        // its parts comes near the path of the moving set.
        zboxtree* t = solidboxtree(doc, frame, d);
        if (t == nullptr) continue;
        if (isempty(t)) {
          freeboxnode(t);
          continue;
        }
        const float cx = (t->box[0] + t->box[3]) * 0.5f, cy = (t->box[1] + t->box[4]) * 0.5f;
        const float r = 0.5f * std::sqrt((t->box[3] - t->box[0]) * (t->box[3] - t->box[0]) +
                                         (t->box[4] - t->box[1]) * (t->box[4] - t->box[1]) +
                                         (t->box[5] - t->box[2]) * (t->box[5] - t->box[2]));
        if (std::hypot(cx - mx, cy - my) < r + h) cands.push_back({d, nullptr, t, 0.0f, 0.0f, nullptr, nullptr, false});
        else freeboxnode(t);
        continue;
      }
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
        zpt3 centre{};
        float r = 0.0f;
        if (!facesphere(f, &centre, &r)) continue;
        centre = carry(frame, centre);
        if (std::hypot(centre.x - mx, centre.y - my) < r + h)
          cands.push_back({d, f, nullptr, 0.0f, 0.0f, nullptr, nullptr, false});
      }
    }
  }
  zintervallist* list = new zintervallist{};
  for (candidate& k : cands) {
    if (k.tree == nullptr) k.tree = faceboxes(doc, frame, k.design, k.face);
    if (k.tree == nullptr) continue;
    list->count = 0;
    list->gap = c->mergedist;
    collidetrees(list, moving, k.tree, 0);
    if (list->count == 0) continue;
    k.hit = true;
    // Only the outer ends survive, so the space between one obstacle's entries counts as blocked:
    // 5 to 8 and 30 to 32 become 5 to 32.
    k.lo = list->entries[0].lo;
    k.lownode = list->entries[0].lownode;
    k.hi = list->entries[list->count - 1].hi;
    k.highnode = list->entries[list->count - 1].highnode;
  }
  list->count = 0;
  // Between obstacles the negative gap asks for an overlap of more than 0.005, so ranges that just
  // touch can stay apart and leave the position between them free.
  list->gap = -0.005f;
  for (const candidate& k : cands)
    if (k.hit) addcollisioninterval(list, k.lo, k.hi, k.lownode, k.highnode);
  if (c->intervals == nullptr)
    c->intervals = static_cast<zcollisioninterval*>(std::calloc(kMaxIntervals, sizeof(zcollisioninterval)));
  if (c->intervals != nullptr) {
    for (int i = 0; i < list->count; ++i) {
      zcollisioninterval& e = c->intervals[i];
      e.from = list->entries[i].lo;
      e.to = list->entries[i].hi;
      // The pictures are built from nodes of the candidates' trees, so this must come before those
      // trees are freed below.
      e.display[0] = picture(c->plane, list->entries[i].lownode);
      e.display[1] = picture(c->plane, list->entries[i].highnode);
    }
    c->count = list->count;
  }
  delete list;
  for (candidate& k : cands) freeboxnode(k.tree);
  freeboxnode(moving);
  c->lastinterval = -1;
  c->lastresult = 0;
  return c->count;
}

int collisionsnap(zdoc_tag* doc, float* position) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zcollision* c = s != nullptr ? s->collisiondata : nullptr;
  if (c == nullptr || position == nullptr || c->intervals == nullptr || c->count == 0) return 0;
  const float g = c->gutteron != 0 ? c->gutter : 0.0f;
  int result = 0;
  for (int i = 0; i < c->count; ++i) {
    const float lo = c->intervals[i].from - g, hi = c->intervals[i].to + g;
    // Read afresh each turn, so a position pushed up past one interval is tested against those
    // after it.
    const float p = *position;
    // The ends are excluded, so a position resting on one stays put. For an interval of 10 to 20
    // and a gutter of 2, 13 moves to 8 and reports 1, while 17 moves to 22 and reports 2.
    if (!(p > lo && p < hi)) continue;
    if (p < (c->intervals[i].from + c->intervals[i].to) * 0.5f) {
      *position = lo;
      result = 1;
    } else {
      *position = hi;
      result = 2;
    }
    c->lastinterval = i;
  }
  c->lastresult = result;
  if (result == 0) c->lastinterval = -1;
  return result;
}
