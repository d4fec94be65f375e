/*
 * Finds the line segments where the boards of flat faces meet and stores them as the model's
 * contact list. findcontacts makes a solid for each face concerned, passes pairs to facecontact,
 * adds the face outlines on both surfaces, merges the result and replaces the old list.
 * iExtend3dDesign2_impl runs this for the design or face under a screen point. The solids own
 * copies of the outlines, so each set from designfacesolids has to go through freefacesolids,
 * while the segments are collected through a shared head and tail.
 */
#include "core/fold/facecontacts.h"

#include <algorithm>
#include <cmath>

#include "core/fold/contacts.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/pick3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"

namespace {

// Items of this rule type are closure flap cuts: where they run, no board
// meets.
constexpr int16_t kClosureCut = 101;

void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

zpt3 column(const zmatrix3d& t, int k) { return {t.m[3 * k], t.m[3 * k + 1], t.m[3 * k + 2]}; }

// The z given here is the height above the face's mid-plane, so half a caliper either way reaches
// a board surface.
zpt3 onface(const zfoldface* f, float x, float y, float z) { return xformpt3d({x, y, z}, f->facetransform); }

void grow(float b[6], zpt3 p) {
  const float v[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    b[i] = std::fmin(b[i], v[i]);
    b[3 + i] = std::fmax(b[3 + i], v[i]);
  }
}

// Boxes are apart as soon as one axis separates them by more than the margin; exact touching
// counts as overlap.
bool boxesoverlap(const float a[6], const float b[6], float margin) {
  for (int i = 0; i < 3; ++i)
    if (a[i] > b[3 + i] + margin || b[i] > a[3 + i] + margin) return false;
  return true;
}

float caliperof(const zfacesolid& s) { return s.design != nullptr ? s.design->caliper() : 0.0f; }

// Where a face's outline lies against a line of the scene: its signed
// offset from the line across the face, and its extent along the line of
// the points near it.
struct lineplace {
  // Counted towards the body of the face: positive when the face begins beyond the line, negative
  // when it runs across it.
  float offset;
  float from, to;
};

// Looks at the start points of the outline items. Without a point nearer than the given distance,
// from stays above to, and the caller finds no common length.
lineplace placeagainst(const zfacesolid& s, zpt3 p, zpt3 dir, zpt3 across, float near) {
  float least = 1e30f, most = -1e30f;
  lineplace r{1e30f, 1e30f, -1e30f};
  for (const zitem* i = s.outline; i != nullptr; i = i->next) {
    const zcoord_tag c = itemstartpoint(i);
    const zpt3 q = vec3::sub(onface(s.face, c.x, c.y, 0.0f), p);
    const float v = vec3::dot(q, across), u = vec3::dot(q, dir);
    least = std::fmin(least, v);
    most = std::fmax(most, v);
    if (std::fabs(v) < near) {
      r.from = std::fmin(r.from, u);
      r.to = std::fmax(r.to, u);
    }
  }
  // The edge nearer the line decides, with its sign turned to suit the side the face lies on.
  // Points from -2 to 100 and points from -100 to 2 both give -2; points from 3 to 100 give 3.
  if (least <= most) r.offset = std::fabs(least) <= std::fabs(most) ? least : -most;
  return r;
}

void append(zcontactseg* s, zcontactseg** head, zcontactseg** tail) {
  if (*tail != nullptr) (*tail)->next = s;
  else *head = s;
  *tail = s;
}

}  // namespace

// The sphere goes round the bounding rectangle of the item start points, its radius being half the
// diagonal. Without an outline it returns false and leaves the results untouched.
bool facesphere(const zfoldface* f, zpt3* centre, float* radius) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  bool any = false;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag c = itemstartpoint(i);
    lo[0] = std::fmin(lo[0], c.x);
    lo[1] = std::fmin(lo[1], c.y);
    hi[0] = std::fmax(hi[0], c.x);
    hi[1] = std::fmax(hi[1], c.y);
    any = true;
  }
  if (!any) return false;
  *centre = onface(f, (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, 0.0f);
  *radius = 0.5f * std::hypot(hi[0] - lo[0], hi[1] - lo[1]);
  return true;
}

namespace {

// Tests the box widened by the radius, so near a corner it can accept a sphere that just misses.
// That suits a first sieve, as a sphere that does meet the box is not lost.
bool spheremeetsbox(zpt3 c, float r, const float b[6]) {
  return c.x > b[0] - r && c.x < b[3] + r && c.y > b[1] - r && c.y < b[4] + r && c.z > b[2] - r && c.z < b[5] + r;
}

}  // namespace

zfacesolid makefacesolid(zfolddesign* design, zfoldface* face) {
  zfacesolid s{};
  s.face = face;
  s.design = design;
  s.box[0] = s.box[1] = s.box[2] = 1e30f;
  s.box[3] = s.box[4] = s.box[5] = -1e30f;
  // A flat face's normal is minus the third column of its placement.
  s.normal = vec3::unit(vec3::mul(column(face->facetransform, 2), -1.0f), 1e-12f);
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag c = itemstartpoint(i);
    lo[0] = std::fmin(lo[0], c.x);
    lo[1] = std::fmin(lo[1], c.y);
    hi[0] = std::fmax(hi[0], c.x);
    hi[1] = std::fmax(hi[1], c.y);
  }
  if (lo[0] <= hi[0]) {
    s.centre2d[0] = (lo[0] + hi[0]) * 0.5f;
    s.centre2d[1] = (lo[1] + hi[1]) * 0.5f;
    s.radius = 0.5f * std::hypot(hi[0] - lo[0], hi[1] - lo[1]);
  }
  s.centre = onface(face, s.centre2d[0], s.centre2d[1], 0.0f);
  if (face->facebend != nullptr) {
    s.bent = 1;
    // A bent face leaves with no outline copies and an inverted box; facecontact turns it away by
    // the bent mark.
    return s;
  }
  // Each solid gets its own copies: one outline for measuring and one loop per board surface. The
  // box covers the mid-plane alone, so the board's thickness has to come in through the overlap
  // margin.
  s.outline = icopyitemlist_impl(face->outlineitems, nullptr);
  for (zitem*& l : s.loops) l = icopyitemlist_impl(face->outlineitems, nullptr);
  for (const zitem* i = s.outline; i != nullptr; i = i->next) {
    const zcoord_tag c = itemstartpoint(i);
    grow(s.box, onface(face, c.x, c.y, 0.0f));
  }
  return s;
}

// A given face limits the result to that face. Faces that are bent or have no outline are left
// out.
std::vector<zfacesolid> designfacesolids(zfolddesign* design, zfoldface* face) {
  std::vector<zfacesolid> out;
  if (design == nullptr) return out;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if ((face != nullptr && f != face) || f->outlineitems == nullptr || f->facebend != nullptr) continue;
    out.push_back(makefacesolid(design, f));
  }
  return out;
}

void freefacesolids(std::vector<zfacesolid>* solids) {
  for (zfacesolid& s : *solids) {
    idelitemlist_impl(&s.outline);
    for (zitem*& l : s.loops) idelitemlist_impl(&l);
  }
  solids->clear();
}

int facecontact(zfacesolid* A, zfacesolid* B, bool own, zcontactseg** head, zcontactseg** tail) {
  if (A == nullptr || B == nullptr || A->bent != 0 || B->bent != 0) return 0;
  const float a = caliperof(*A), b = caliperof(*B);
  // Two boards reach half their calipers each from the mid-planes. The factor 0.65 adds a little
  // to that: two boards of 3 are tested with 3.9 and not 3.
  if (!boxesoverlap(A->box, B->box, 0.65f * (a + b))) return 0;
  const zpt3 t = vec3::cross(A->normal, B->normal);
  // For unit normals this is the sine of the angle between the faces.
  const float length = vec3::len(t);
  // Faces that meet at under about 3 degrees never touch along a line.
  if (length < 0.05f) return 0;
  const zpt3 dir = vec3::mul(t, 1.0f / length);
  // pa lies in the plane of A and pb in that of B, both square to the common line.
  zpt3 pa = vec3::cross(dir, A->normal), pb = vec3::cross(dir, B->normal);
  const float da = vec3::dot(pa, B->normal);
  if (std::fabs(da) < 1e-9f) return 0;
  // The line where the two mid-planes cross, reached from A's centre.
  const zpt3 x0 =
      vec3::add(A->centre, vec3::mul(pa, vec3::dot(vec3::sub(B->centre, A->centre), B->normal) / da));
  // Turned only after the crossing point is found, because da belongs to the unturned pa. From
  // here pa points to the side of B's normal and pb to that of A's.
  if (da < 0.0f) pa = vec3::mul(pa, -1.0f);
  if (vec3::dot(pb, A->normal) < 0.0f) pb = vec3::mul(pb, -1.0f);
  const float near = 1.25f * (a + b);
  struct cand {
    zpt3 p;
    lineplace ra, rb;
    float from, to;
    bool examined;
  } c[4];
  for (int k = 0; k < 4; ++k) {
    const float sa = (k & 1) != 0 ? -1.0f : 1.0f, sb = (k & 2) != 0 ? -1.0f : 1.0f;
    // Going a / (2 * length) along pb climbs half of A's caliper, and likewise for pa and B, so
    // the four points lie where a surface of A meets a surface of B. At right angles boards of 3
    // give steps of 1.5; at 30 degrees the steps are 3.
    c[k].p = vec3::add(x0, vec3::add(vec3::mul(pb, sa * a / (2.0f * length)), vec3::mul(pa, sb * b / (2.0f * length))));
    c[k].ra = placeagainst(*A, c[k].p, dir, pa, near);
    c[k].rb = placeagainst(*B, c[k].p, dir, pb, near);
    c[k].from = std::fmax(c[k].ra.from, c[k].rb.from);
    c[k].to = std::fmin(c[k].ra.to, c[k].rb.to);
    // The common stretch must be longer than both calipers and 1 more: for two boards of 3, longer
    // than 7.
    c[k].examined = c[k].to - c[k].from > a + b + 1.0f;
  }
  int added = 0;
  for (int k = 0; k < 4; ++k) {
    if (!c[k].examined) continue;
    const float oa = c[k].ra.offset, ob = c[k].rb.offset;
    // True when the edge of A lies close to the line, which is asked only within one design. With
    // both calipers 3 the offset must be between -6.75 and 5.25.
    const bool aends = own && oa > -(1.5f * a + 0.75f * b) && oa < a + 0.75f * b;
    const bool bends = own && ob > -(1.5f * b + 0.75f * a) && ob < b + 0.75f * a;
    // The line across the same board is the candidate paired with it.
    const cand& q = c[k ^ 1];
    // The paired candidate has the same surface of B and the other surface of A. If it has no
    // usable place there is nothing to compare, and the candidate stands.
    const bool pairfree = !q.examined || q.ra.offset > 1e9f || q.rb.offset > 1e9f;
    const bool agrees = pairfree || ((oa < q.ra.offset) == (ob < q.rb.offset));
    // Between the pair, the offsets of A and B should change in the same direction. Where they do
    // not and a board ends here, the line is left out; with own unset this rejects nothing.
    if (!agrees && (aends || bends)) continue;
    float s[3], e[3];
    put(vec3::add(c[k].p, vec3::mul(dir, c[k].from)), s);
    put(vec3::add(c[k].p, vec3::mul(dir, c[k].to)), e);
    zcontactseg* seg = newcontactseg(s, e, A->face);
    seg->face2 = B->face;
    append(seg, head, tail);
    ++added;
  }
  return added;
}

int findcontacts(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfoldface* second) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr || design == nullptr) return 0;
  zcontactseg* head = nullptr;
  zcontactseg* tail = nullptr;
  // With a face given this holds one solid at most, so the pair loop below has work only for a
  // whole design.
  std::vector<zfacesolid> own = designfacesolids(design, face);
  for (size_t i = 0; i < own.size(); ++i)
    for (size_t j = i + 1; j < own.size(); ++j) facecontact(&own[i], &own[j], face == nullptr, &head, &tail);
  if (second != nullptr && face != nullptr && second != face) {
    std::vector<zfacesolid> other = designfacesolids(design, second);
    for (zfacesolid& o : other)
      for (zfacesolid& s : own) facecontact(&s, &o, false, &head, &tail);
    freefacesolids(&other);
  }
  for (zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    // For a whole design its own pairs are already done. For a single face the design stays in, so
    // that the face is tested against its neighbours.
    if ((d == design && face == nullptr) || d->facelist == nullptr || d->invisible != 0) continue;
    bool near = false;
    for (zfoldface* f = d->facelist; f != nullptr && !near; f = f->next) {
      zpt3 c{};
      float r = 0.0f;
      if (!facesphere(f, &c, &r)) continue;
      // The spheres come straight from the faces, so the outlines of a distant design are not
      // copied at all.
      for (const zfacesolid& s : own) near = near || spheremeetsbox(c, r, s.box);
    }
    if (!near) continue;
    std::vector<zfacesolid> other = designfacesolids(d, nullptr);
    for (zfacesolid& o : other)
      for (zfacesolid& s : own)
        if (o.face != s.face) facecontact(&s, &o, false, &head, &tail);
    freefacesolids(&other);
  }
  // The outline on each board surface is contact too, but for the flap
  // cuts, where the board stays free.
  for (zfacesolid& s : own)
    for (int side = 0; side < 2; ++side) {
      const float z = (side == 0 ? -0.5f : 0.5f) * caliperof(s);
      for (zitem* i = s.loops[side]; i != nullptr; i = i->next) {
        if (i->type == ITEM_LINE && asline(i)->typecode == kClosureCut) continue;
        // Cut from the loop for the moment so that chainends sees one item; the link must be back
        // before the loop moves on.
        zitem* keep = i->next;
        i->next = nullptr;
        zcoord_tag p{}, q{};
        chainends(i, &p, &q);
        i->next = keep;
        float a[3], b[3];
        put(onface(s.face, p.x, p.y, z), a);
        put(onface(s.face, q.x, q.y, z), b);
        append(newcontactseg(a, b, s.face), &head, &tail);
      }
    }
  // The segments were given points and face pointers, so the solids can go before the merge.
  freefacesolids(&own);
  mergecontacts(design, design->caliper(), face, &head);
  // The old list is released only when the new one is complete; the early return above leaves it
  // as it was.
  freecontacts(&st->contacts);
  st->contacts = head;
  int n = 0;
  for (zcontactseg* s = head; s != nullptr; s = s->next) ++n;
  return n;
}

// Returns 0 when nothing usable lies under the point, 2 when the design has a bent face and 1
// otherwise. The number of contacts found does not enter into it.
int iExtend3dDesign2_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int faceonly, int x, int y, float) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr || view == nullptr) return 0;
  zfolddesign* d = nullptr;
  zfoldface* f = nullptr;
  float flat[2];
  if (!pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), &d, &f, flat)) return 0;
  if (d == nullptr || f == nullptr || d->foldlist == nullptr) return 0;
  // The design's earlier contacts and its con-lines go (those of the face
  // alone when only the face is extended); the search keeps its own.
  dropdesignconlines(doc, d, faceonly != 0 ? f : nullptr);
  findcontacts(doc, d, faceonly != 0 ? f : nullptr, f);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next)
    if (g->facebend != nullptr) return 2;
  return 1;
}
