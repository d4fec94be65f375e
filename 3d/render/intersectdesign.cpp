#include "3d/render/intersectdesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "3d/edit/arrayrefresh.h"
#include "3d/render/designlinks.h"
#include "3d/render/facereplace.h"
#include "3d/render/intersectcut.h"
#include "3d/render/intersectfaces.h"
#include "3d/render/intersectslots.h"
#include "3d/render/thickmode.h"
#include "3d/scene/foldtomeet.h"
#include "core/fold/sectionrefs.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/displaydata.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/intersect3d.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/overlappanels.h"
#include "core/fold/refold.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/foldorder.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/mfg/chainsplit.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/crossfaces.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kLoopTolerance = 0.005f;
constexpr float kEdgeReach = 0.05f;
constexpr float kPieceInset = 0.47f;
// The first, small widening of the holes left in a face: it closes the
// slivers between walls that nearly meet before the rest of the inset.
constexpr float kHoleTidy = 0.05f;
constexpr float kKeptShare = 0.999f;
constexpr float kClipMargin = 0.01f;
constexpr int kFirstItemNumber = 29900;
// Items of a full-height cut-out carry numbers from here until their
// section's outline is put back, so that a closed and offset outline can
// still tell which of its length came from cut-outs.
constexpr int kCutoutItemNumber = 20000;

struct zp3 {
  float x, y, z;
};
struct zp2 {
  float x, y;
};

float cross2(zp2 o, zp2 a, zp2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull, counter-clockwise; fewer than three points when flat.
std::vector<zp2> hull(std::vector<zp2> p) {
  std::sort(p.begin(), p.end(), [](zp2 a, zp2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return {};
  std::vector<zp2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross2(h[k - 2], h[k - 1], p[i]) <= 1e-9f) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross2(h[k - 2], h[k - 1], p[i - 1]) <= 1e-9f) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k > 0 ? k - 1 : 0);
  return h;
}

// The part of a convex polygon on the side of the line where a x + b y <= c.
std::vector<zp2> clipside(const std::vector<zp2>& poly, float a, float b, float c) {
  std::vector<zp2> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const zp2 p = poly[i], q = poly[(i + 1) % poly.size()];
    const float dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
    if (dp <= 0) out.push_back(p);
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
      const float u = dp / (dp - dq);
      out.push_back({p.x + u * (q.x - p.x), p.y + u * (q.y - p.y)});
    }
  }
  return out;
}

// The part of a 3D polygon within lo <= z <= hi.
std::vector<zp3> clipz(const std::vector<zp3>& poly, float lo, float hi) {
  auto side = [](const std::vector<zp3>& in, float c, float sign) {
    std::vector<zp3> out;
    for (size_t i = 0; i < in.size(); ++i) {
      const zp3 p = in[i], q = in[(i + 1) % in.size()];
      const float dp = sign * (p.z - c), dq = sign * (q.z - c);
      if (dp <= 0) out.push_back(p);
      if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
        const float u = dp / (dp - dq);
        out.push_back({p.x + u * (q.x - p.x), p.y + u * (q.y - p.y), p.z + u * (q.z - p.z)});
      }
    }
    return out;
  };
  return side(side(poly, hi, 1.0f), lo, -1.0f);
}

zitem* polyitems(const std::vector<zp2>& poly) {
  zitem* head = nullptr;
  zitem** slot = &head;
  for (size_t i = 0; i < poly.size(); ++i) {
    const zp2 p = poly[i], q = poly[(i + 1) % poly.size()];
    zitem* line = newlinexy(p.x, p.y, q.x, q.y);
    *slot = line;
    slot = &line->next;
  }
  return head;
}

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  if (*list == nullptr) *list = add;
  else lastof(*list)->next = add;
}

// A face's flat points along its outline: item starts, and the middles of
// curved items.
std::vector<zp2> outlinepoints(const zitem* items) {
  std::vector<zp2> out;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag s = itemstartpoint(i);
    out.push_back({s.x, s.y});
    if (i->type != ITEM_LINE || static_cast<const zlineitem*>(i)->geom.sweep != 0.0f) {
      zcoord_tag m{};
      igetmidpt_impl(i, &m);
      out.push_back({m.x, m.y});
    }
  }
  return out;
}

// Rotation columns and translation of a placement, and points carried from
// one placement into another's frame.
struct zframe {
  float r[9];
  float t[3];
};
zframe frameof(const zmatrix3d& m) {
  zframe f{};
  for (int i = 0; i < 9; ++i) f.r[i] = m.m[i];
  for (int i = 0; i < 3; ++i) f.t[i] = m.m[9 + i];
  return f;
}
zp3 toworld(const zframe& f, zp3 p) {
  return {f.r[0] * p.x + f.r[3] * p.y + f.r[6] * p.z + f.t[0], f.r[1] * p.x + f.r[4] * p.y + f.r[7] * p.z + f.t[1],
          f.r[2] * p.x + f.r[5] * p.y + f.r[8] * p.z + f.t[2]};
}
zp3 tolocal(const zframe& f, zp3 p) {
  const float d[3] = {p.x - f.t[0], p.y - f.t[1], p.z - f.t[2]};
  return {f.r[0] * d[0] + f.r[1] * d[1] + f.r[2] * d[2], f.r[3] * d[0] + f.r[4] * d[1] + f.r[5] * d[2],
          f.r[6] * d[0] + f.r[7] * d[1] + f.r[8] * d[2]};
}

struct zextent2 {
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  bool valid() const { return x0 <= x1 && y0 <= y1; }
};
zextent2 extentof(const std::vector<zp2>& p) {
  zextent2 e;
  for (const zp2& q : p) {
    e.x0 = std::min(e.x0, q.x);
    e.x1 = std::max(e.x1, q.x);
    e.y0 = std::min(e.y0, q.y);
    e.y1 = std::max(e.y1, q.y);
  }
  return e;
}

// One polygon of another design (a face, or a polygon of a placed model) in
// the cut face's frame, with its board's half caliper across its plane.
struct zpolygon {
  std::vector<zp3> points;
  zp3 normal{0, 0, 1};
  float half = 0.0f;
};

std::vector<zpolygon> polygonsof(const zdoc_tag* doc, zfolddesign* e, const zframe& face) {
  std::vector<zpolygon> out;
  const float half = std::max(e->caliper(), 0.0f) / 2.0f;
  if (e->model > 0) {
    const z3dscene* scene = &doc->foldmodel->scene;
    if (e->model > static_cast<int32_t>(scene->models.size())) return out;
    const zframe place = frameof(e->transform);
    for (const z3dmesh& m : scene->models[static_cast<size_t>(e->model - 1)].meshes)
      for (size_t k = 0; k + 1 < m.offsets.size(); ++k) {
        zpolygon p;
        for (int32_t j = m.offsets[k]; j < m.offsets[k + 1]; ++j) {
          const int32_t v = m.indices[static_cast<size_t>(j)];
          if (v < 0 || v >= m.vertexcount()) continue;
          const size_t at = static_cast<size_t>(v) * 3;
          p.points.push_back(tolocal(face, toworld(place, {m.vertices[at], m.vertices[at + 1], m.vertices[at + 2]})));
        }
        if (p.points.size() < 3) continue;
        const zp3 a = p.points[0], b = p.points[1], c = p.points[2];
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        zp3 n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (l > 1e-12f) n = {n.x / l, n.y / l, n.z / l};
        p.normal = n;
        out.push_back(std::move(p));
      }
    return out;
  }
  for (zfoldface* s = e->facelist; s != nullptr; s = s->next) {
    if (s->outlineitems == nullptr) continue;
    const zframe sf = frameof(s->facetransform);
    zpolygon p;
    p.half = half;
    for (const zp2& q : outlinepoints(s->outlineitems)) p.points.push_back(tolocal(face, toworld(sf, {q.x, q.y, 0})));
    const zp3 o = tolocal(face, toworld(sf, {0, 0, 0})), z = tolocal(face, toworld(sf, {0, 0, 1}));
    p.normal = {z.x - o.x, z.y - o.y, z.z - o.z};
    out.push_back(std::move(p));
  }
  return out;
}

bool reaches(const zpolygon& p, float lo, float hi) {
  bool above = false, below = false;
  for (const zp3& q : p.points) {
    above = above || q.z > lo;
    below = below || q.z < hi;
  }
  return above && below;
}

// The part of a polygon within the slab lo < z < hi, as the points of its
// section: the polygon is laid into its own plane, measured across the slab
// from the slab's middle, and cut by the band the slab makes there.
std::vector<zp3> slabpoints(const zpolygon& p, float lo, float hi) {
  const zp3 n = p.normal;
  // Along the slab in the polygon's plane, and across it, rising.
  float ux = n.y, uy = -n.x;
  const float ul = std::hypot(ux, uy);
  if (!(ul > 1e-6f)) return clipz(p.points, lo, hi);  // lying in a plane of the slab
  ux /= ul;
  uy /= ul;
  zp3 v{n.y * 0.0f - n.z * uy, n.z * ux - n.x * 0.0f, n.x * uy - n.y * ux};
  if (v.z < 0) v = {-v.x, -v.y, -v.z};
  const float mid = (lo + hi) / 2.0f;
  const zp3 a = p.points[0];
  const float along = (mid - a.z) / v.z;
  const zp3 o{a.x + along * v.x, a.y + along * v.y, mid};
  std::vector<zp2> own;
  for (const zp3& q : p.points) {
    const float d[3] = {q.x - o.x, q.y - o.y, q.z - o.z};
    own.push_back({d[0] * ux + d[1] * uy, d[0] * v.x + d[1] * v.y + d[2] * v.z});
  }
  const float band = std::max((hi - lo) / 2.0f / v.z, 0.05f);
  zitem* cut = slabsection(band, polyitems(own));
  std::vector<zp3> out;
  auto put = [&](zcoord_tag c) {
    out.push_back({o.x + c.x * ux + c.y * v.x, o.y + c.x * uy + c.y * v.y, o.z + c.y * v.z});
  };
  for (const zitem* it = cut; it != nullptr; it = it->next) {
    put(itemstartpoint(it));
    zcoord_tag e{};
    itemendpt(it, &e);
    put(e);
  }
  idelitemlist_impl(&cut);
  return out;
}

// The hole a polygon's wall leaves in the slab lo < z < hi, laid onto the
// face plane: its section of the slab, widened across its own plane by its
// half caliper, clipped to the face's extent.
std::vector<zp2> slabhole(const zpolygon& p, float lo, float hi, const zextent2& face) {
  const std::vector<zp3> sec = slabpoints(p, lo, hi);
  if (sec.size() < 2) return {};
  std::vector<zp2> flat;
  const float hx = p.normal.x * p.half, hy = p.normal.y * p.half;
  for (const zp3& q : sec) {
    flat.push_back({q.x + hx, q.y + hy});
    flat.push_back({q.x - hx, q.y - hy});
  }
  std::vector<zp2> h = hull(std::move(flat));
  if (h.size() < 3) return {};
  h = clipside(h, 1, 0, face.x1);
  h = clipside(h, -1, 0, -face.x0);
  h = clipside(h, 0, 1, face.y1);
  h = clipside(h, 0, -1, -face.y0);
  if (h.size() < 3) return {};
  float area = 0;
  for (size_t i = 0; i < h.size(); ++i) area += h[i].x * h[(i + 1) % h.size()].y - h[(i + 1) % h.size()].x * h[i].y;
  return area > 2e-6f ? h : std::vector<zp2>{};
}

// Whether a flat polygon (perhaps seen edge on) overlaps an outline: their
// edges cross, or one holds a point of the other.
bool segmentscross(zp2 a, zp2 b, zp2 c, zp2 d) {
  const float d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}
bool pointin(zp2 p, const std::vector<zp2>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const zp2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}
bool polygonsoverlap(const std::vector<zp2>& a, const std::vector<zp2>& b) {
  if (a.size() < 2 || b.size() < 3) return false;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j)
      if (segmentscross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
  return pointin(a[0], b) || pointin(b[0], a);
}

// Whether a polygon, seen on the face plane, overlaps the face's clip
// outline: walls clear of the face neither cut it nor set its slab.
bool overlapsclip(const zpolygon& poly, const zextent2& clip, const std::vector<zp2>& clipoutline) {
  std::vector<zp2> flat;
  for (const zp3& v : poly.points) flat.push_back({v.x, v.y});
  const zextent2 pe = extentof(flat);
  if (pe.x1 < clip.x0 || pe.x0 > clip.x1 || pe.y1 < clip.y0 || pe.y0 > clip.y1) return false;
  return polygonsoverlap(flat, clipoutline);
}

void setname(zcutsec* s, const char* name) { std::snprintf(s->name, sizeof s->name, "%s", name); }

float loopsarea(const zitem* l) { return l != nullptr ? calcchainarea(l) : 0.0f; }

// The items of each loop record, copied, one list per loop.
std::vector<zitem*> loopcopies(zholesec* loops) {
  std::vector<zitem*> out;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    if (items == nullptr && l->tree != nullptr) gettreeitems(l->tree, &items);
    if (items != nullptr) out.push_back(icopyitemlist_impl(items, nullptr));
  }
  return out;
}

// The face's cut as a section tree of the document: one section per cut
// section, the items copied.
zitemtree* cuttreeof(zdoc_tag* doc, const zcuttree& cut) {
  zitemtree* root = newtreenode();
  addsectionnode(root, "CUTS", 1, nullptr);
  root->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  for (const zcutsec& s : cut.secs) {
    if (s.items == nullptr) continue;
    zitemtree* t = nullptr;
    treeadditems(doc, icopyitemlist_impl(s.items, nullptr), 1, &t);
    if (t == nullptr) continue;
    addsectionnode(t, s.name, s.number, root);
    if (t->header != nullptr) t->header->parentnode = root;
  }
  return root;
}

// The slab of one design through one face: shift and half width.
struct zslab {
  float shift = 0.0f;
  float half = 0.0f;
};

zslab fittedslab(float h, float p, float q) {
  zslab s;
  if (std::fabs(p + q) > 1.0f) {
    if (std::fabs(p) > std::fabs(q)) {
      s.shift = 0.6f * q - 10.0f;
      s.half = h - s.shift;
    } else {
      s.shift = 0.6f * p + 10.0f;
      s.half = s.shift + h;
    }
    s.half = std::max(s.half, h);
  } else {
    s.shift = 0.0f;
    s.half = (p - q) / 2.0f;
  }
  return s;
}

// Every item start of the loop lies inside the outline, clear of its items.
bool strictlyinside(const zitem* loop, zitem* outline) {
  zitem* o = outline;
  zitemtree* tree = nullptr;
  buildlooptree(&o, &tree);
  if (tree == nullptr) return false;
  bool inside = true;
  for (const zitem* i = loop; i != nullptr && inside; i = i->next) {
    const zcoord_tag p = itemstartpoint(i);
    inside = pointinloop(&p, tree, kLoopTolerance) == 1;
  }
  releasetree(&tree);
  return inside;
}

// What a design left in one face: its holes, its placement and the middle
// of its extent in the face's frame (the third value its depth), its
// extent's sizes, and the earlier identical record it copied, -1 none.
struct zdesigncut {
  int64_t key = 0;
  float rotation[9] = {};
  float centre[3] = {};
  float size[3] = {};
  int earlier = -1;
  std::vector<std::vector<zp2>> holes;
};

// Designs sharing a master, or placing the same model, look alike.
int64_t likenesskey(const z3dstate* s, const zfolddesign* e) {
  if (e->model > 0) return (int64_t{1} << 40) + e->model;
  if (e->master > 0) return e->master;
  int n = 0;
  for (const zfolddesign* x = s->designlist; x != nullptr; x = x->next) {
    ++n;
    if (x == e) return n;
  }
  return -1;
}

zdesigncut describecut(const z3dstate* s, const zfolddesign* e, const zframe& face,
                       const std::vector<zpolygon>& polys) {
  zdesigncut c;
  c.key = likenesskey(s, e);
  // The placement's axes in the face's frame.
  const zframe place = frameof(e->model > 0 ? e->transform
                                            : (e->facelist != nullptr ? e->facelist->facetransform : e->transform));
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row)
      c.rotation[3 * col + row] =
          face.r[3 * row] * place.r[3 * col] + face.r[3 * row + 1] * place.r[3 * col + 1] +
          face.r[3 * row + 2] * place.r[3 * col + 2];
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const zpolygon& p : polys)
    for (const zp3& v : p.points) {
      const float q[3] = {v.x, v.y, v.z};
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], q[i]);
        hi[i] = std::max(hi[i], q[i]);
      }
    }
  // The board's thickness reaches half a caliper beyond its faces.
  const float half = std::max(e->caliper(), 0.0f) / 2.0f;
  for (int i = 0; i < 3; ++i) {
    c.centre[i] = lo[i] <= hi[i] ? (lo[i] + hi[i]) / 2.0f : 0.0f;
    c.size[i] = lo[i] <= hi[i] ? hi[i] - lo[i] + 2 * half : 0.0f;
  }
  return c;
}

bool sameplace(const zdesigncut& a, const zdesigncut& b) {
  if (a.key != b.key || std::fabs(a.centre[2] - b.centre[2]) > 0.005f) return false;
  for (int i = 0; i < 9; ++i)
    if (std::fabs(a.rotation[i] - b.rotation[i]) > 0.005f) return false;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a.size[i] - b.size[i]) > 0.025f) return false;
  return true;
}

// Along the direction the copy moves, both designs lie over the face, so
// that clipping to the face cut nothing the move would bring in.
bool within(const zdesigncut& a, const zdesigncut& b, const zextent2& face) {
  const float lo[2] = {face.x0, face.y0}, hi[2] = {face.x1, face.y1};
  for (int i = 0; i < 2; ++i) {
    if (std::fabs(a.centre[i] - b.centre[i]) <= 0.005f) continue;
    for (const zdesigncut* c : {&a, &b})
      if (c->centre[i] - c->size[i] / 2 < lo[i] || c->centre[i] + c->size[i] / 2 > hi[i]) return false;
  }
  return true;
}

// The earlier record's holes moved by the difference of the two centres,
// clipped to the face again.
std::vector<std::vector<zp2>> movedholes(const zdesigncut& from, const zdesigncut& to, const zextent2& face) {
  const float dx = to.centre[0] - from.centre[0], dy = to.centre[1] - from.centre[1];
  std::vector<std::vector<zp2>> out;
  for (const std::vector<zp2>& h : from.holes) {
    std::vector<zp2> m;
    for (const zp2& q : h) m.push_back({q.x + dx, q.y + dy});
    m = clipside(m, 1, 0, face.x1);
    m = clipside(m, -1, 0, -face.x0);
    m = clipside(m, 0, 1, face.y1);
    m = clipside(m, 0, -1, -face.y0);
    if (m.size() >= 3) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

void zcuttree::clear() {
  for (zcutsec& s : secs) idelitemlist_impl(&s.items);
  secs.clear();
}

void zcuttree::add(const char* name, int number, zitem* items) {
  zcutsec s;
  setname(&s, name);
  s.number = number;
  s.items = items;
  secs.push_back(s);
}

int zcuttree::highest() const {
  int n = 0;
  for (const zcutsec& s : secs) n = std::max(n, s.number);
  return n;
}

void offsetcutoutlines(float w, float g, float k, zcuttree* tree) {
  if (tree == nullptr) return;
  const float c = 0.25f * std::fabs(w) + 0.3f;
  for (zcutsec& s : tree->secs) {
    if (s.items == nullptr) continue;
    joinitemchains(0.4f * c, &s.items);
    joinitemchains(c, &s.items);
    snapchainends(s.items);
    if (calcchainarea(s.items) < 0.0f) reverseitemlist(&s.items);
    const float length = listlength(s.items);
    float step = 0.0f;
    if (std::fabs(g) > 0.005f) {
      zitem* kept = nullptr;
      int keptbreaks = 0;
      for (int i = 20; i >= 1; --i) {
        const float d = g * static_cast<float>(i) / 20.0f;
        zitem* r = offsetchaincopy(d, 0, 0, s.items);
        clearmsg();
        if (r == nullptr) continue;
        const float need = 0.95f * (g < 0.0f ? length + 8.0f * d : length);
        if (!(listlength(r) > need)) {
          idelitemlist_impl(&r);
          continue;
        }
        const int breaks = countchaingaps(r);
        if (kept != nullptr && breaks >= keptbreaks) {
          idelitemlist_impl(&r);
          break;
        }
        idelitemlist_impl(&kept);
        kept = r;
        keptbreaks = breaks;
        step = d;
      }
      if (kept != nullptr) {
        idelitemlist_impl(&s.items);
        s.items = kept;
      }
    }
    if (std::fabs(k) > 0.005f) {
      const float before = listlength(s.items);
      zitem* r = offsetchaincopy(g - step + k, 0, 0, s.items);
      clearmsg();
      if (r != nullptr && listlength(r) > 0.5f * before) {
        idelitemlist_impl(&s.items);
        s.items = r;
      } else {
        idelitemlist_impl(&r);
      }
    }
    // A cut-out when more than half of the outline's length came from
    // cut-outs; a tie stays a hole, which cannot part the face.
    float cutout = 0.0f, total = 0.0f;
    for (zitem* i = s.items; i != nullptr; i = i->next) {
      if (i->type < ITEM_LINE || i->type > ITEM_FILEWIN) continue;
      const float l = itemlength(i);
      total += l;
      const int num = ashdr(i)->itemnum;
      if (num >= kCutoutItemNumber && num < kFirstItemNumber) cutout += l;
    }
    setname(&s, cutout > 0.5f * total ? "F" : "H");
    int n = kFirstItemNumber;
    for (zitem* i = s.items; i != nullptr; i = i->next) ashdr(i)->itemnum = static_cast<uint16_t>(n++);
  }
}

void markcutout(zitem* items) {
  int n = kCutoutItemNumber;
  for (zitem* i = items; i != nullptr && n < kFirstItemNumber; i = i->next)
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) ashdr(i)->itemnum = static_cast<uint16_t>(n++);
}

zitem* closeintoloops(zitem* items) {
  if (items == nullptr) return nullptr;
  joinitemchains(kLoopTolerance, &items);
  zholesec* loops = splitclosedloops(items);
  keepclosedrecords(&loops);
  zitem* out = nullptr;
  for (zitem* l : loopcopies(loops)) append(&out, l);
  deletelooplist(&loops);
  return out;
}

namespace {

// The face tidy over the chosen sections of a cut tree: each goes in as a
// face section numbered by its place, and what comes back (merged with the
// sections it overlapped) takes that place; a section merged away leaves
// nothing behind.
void tidysections(zcuttree* tree, std::initializer_list<float> distances, bool (*chosen)(const zcutsec&),
                  bool closeloops) {
  if (tree == nullptr || tree->secs.empty()) return;
  // The work tree is no section of the document's, but every node the tidy
  // takes out would otherwise send the document's designs and faces looking
  // for references to it.
  zsectionrefbatch batch(getcurdoc());
  zitemtree* root = newnamedtreenode("");
  const int count = static_cast<int>(std::min<size_t>(tree->secs.size(), 30000));
  for (int k = 0; k < count; ++k) {
    const zcutsec& s = tree->secs[static_cast<size_t>(k)];
    if (s.items == nullptr || !chosen(s)) continue;
    zitemtree* sub = nullptr;
    treeadditems(nullptr, icopyitemlist_impl(s.items, nullptr), 0, &sub);
    if (sub == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "F%d", k + 1);
    addsectionnode(sub, name, k + 1, root);
  }
  for (float d : distances) tidyfaceoutlines(d, root);
  std::vector<zitem*> tidied(tree->secs.size(), nullptr);
  foreachsectionentry(root, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr || n->firstnum < 1 || n->firstnum > count) return;
    zitem* items = nullptr;
    gettreeitems(n, &items);
    if (items != nullptr) append(&tidied[static_cast<size_t>(n->firstnum - 1)], icopyitemlist_impl(items, nullptr));
  });
  ideletetree_impl(&root);
  for (int k = 0; k < count; ++k) {
    zcutsec& s = tree->secs[static_cast<size_t>(k)];
    if (s.items == nullptr || !chosen(s)) continue;
    idelitemlist_impl(&s.items);
    s.items = closeloops ? closeintoloops(tidied[static_cast<size_t>(k)]) : tidied[static_cast<size_t>(k)];
    // The tidy makes new items: a full-height cut-out marks its own again.
    if (s.name[0] == 'F') markcutout(s.items);
  }
  tree->secs.erase(std::remove_if(tree->secs.begin(), tree->secs.end(),
                                  [](const zcutsec& s) { return s.items == nullptr; }),
                   tree->secs.end());
}

}  // namespace

void tidycutouts(zcuttree* tree) {
  tidysections(tree, {kPieceInset}, [](const zcutsec&) { return true; }, true);
}

void tidyholes(zcuttree* tree) {
  tidysections(tree, {kHoleTidy, kPieceInset - kHoleTidy}, [](const zcutsec& s) { return s.name[0] == 'H'; },
               false);
}

void addloopunlessduplicate(zitem* chain, zholesec** loops) {
  if (chain == nullptr || loops == nullptr) return;
  const float length = listlength(chain);
  zcoord_tag middle{};
  pointalongchain(chain, length / 2, &middle);
  zholesec** tail = loops;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    zitem* items = (*tail)->items;
    if (items == nullptr && (*tail)->tree != nullptr) gettreeitems((*tail)->tree, &items);
    if (items == nullptr) continue;
    const float other = listlength(items);
    if (!(std::fabs(other - length) <= 0.1f * length)) continue;
    zcoord_tag m{};
    pointalongchain(items, other / 2, &m);
    if (std::hypot(m.x - middle.x, m.y - middle.y) < 0.2f) {
      idelitemlist_impl(&chain);
      return;
    }
  }
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = chain;
  *tail = rec;
}

void rebuildfrompieces(zholesec** loops, zdoc_tag*, const zcuttree& tree, zfolddesign* design) {
  if (loops == nullptr) return;
  for (const zcutsec& sec : tree.secs) {
    if (sec.name[0] != 'G' || sec.items == nullptr) continue;
    zitem* chain = icopyitemlist_impl(sec.items, nullptr);
    const zcoord_tag start = itemstartpoint(chain);
    bool turned = false;
    for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr && !turned; f = f->masterlink) {
      const float* ends[2] = {f->start, f->end};
      for (const float* e : ends) {
        const zcoord_tag p{e[0], e[1]};
        zcoord_tag n{};
        if (nearestitem(chain, p, &n, nullptr) == nullptr || std::hypot(n.x - p.x, n.y - p.y) > kLoopTolerance) continue;
        if (std::hypot(p.x - start.x, p.y - start.y) <= kLoopTolerance) {
          turned = true;  // already starts there
          break;
        }
        // Cut at the fold end and joined again behind the part after it.
        zitem* after = cutchainatpoint(p, &chain);
        clearmsg();
        append(&after, chain);
        chain = after;
        turned = true;
        break;
      }
    }
    addloopunlessduplicate(chain, loops);
  }
}

zfoldface* appendfacecopy(zfolddesign* design, zfoldface* face) {
  if (design == nullptr || face == nullptr) return nullptr;
  zfoldface* f = newfoldface();
  f->kind = face->kind;
  f->facetransform = face->facetransform;
  f->marker = face->marker;
  f->hasparams = face->hasparams;
  std::memcpy(f->params, face->params, sizeof f->params);
  zfoldface** slot = &design->facelist;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = f;
  ++design->nfaces;
  return f;
}

void cliptofaceoutline(zfoldface* face, zcuttree* tree) {
  if (face == nullptr || tree == nullptr) return;
  for (zcutsec& s : tree->secs) {
    if (s.items == nullptr) continue;
    zholesec* parts = nullptr;
    cliploopstoface(s.items, face, false, &parts);
    clearmsg();
    zitem* clipped = nullptr;
    for (zitem* l : loopcopies(parts)) append(&clipped, l);
    deletelooplist(&parts);
    // A loop clear inside the outline may come back as no crossing at all.
    if (clipped == nullptr && strictlyinside(s.items, face->outlineitems)) continue;
    idelitemlist_impl(&s.items);
    s.items = clipped;
  }
  tree->secs.erase(std::remove_if(tree->secs.begin(), tree->secs.end(),
                                  [](const zcutsec& s) { return s.items == nullptr; }),
                   tree->secs.end());
}

namespace {

// The holes one design's walls leave in a face, from the given place on,
// become loop sections of the face's loop tree: holes whose outlines meet
// along a common edge (walls cut end to end) are joined into one first. They
// come back, in the order of their sections, as the design's holes.
void joinwallholes(zdoc_tag* doc, std::vector<std::vector<zp2>>* holes, size_t first, zitemtree* faceloops) {
  if (holes == nullptr || faceloops == nullptr || holes->size() <= first) return;
  // The loop trees are no sections of the document's (see tidysections).
  zsectionrefbatch batch(doc);
  zitemtree* loops = newnamedtreenode("");
  for (size_t k = first; k < holes->size(); ++k) addclassedloops(polyitems((*holes)[k]), loops);
  int before = 0;
  foreachsectionentry(faceloops, [&](zitemtree* n) { before = std::max<int>(before, n->lastnum); });
  renumbersections(&loops, &faceloops);
  if (loops != nullptr) ideletetree_impl(&loops);
  clearmsg();
  holes->resize(first);
  foreachsectionentry(faceloops, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr || n->firstnum <= before) return;
    zitem* items = nullptr;
    gettreeitems(n, &items);
    std::vector<zp2> hole;
    for (const zitem* it = items; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      const zcoord_tag p = itemstartpoint(it);
      if (!hole.empty() && std::fabs(hole.back().x - p.x) < 0.005f && std::fabs(hole.back().y - p.y) < 0.005f) continue;
      hole.push_back({p.x, p.y});
    }
    while (hole.size() > 1 && std::fabs(hole.back().x - hole.front().x) < 0.005f &&
           std::fabs(hole.back().y - hole.front().y) < 0.005f)
      hole.pop_back();
    if (hole.size() >= 3) holes->push_back(std::move(hole));
  });
}

}  // namespace

int cutbydesigns(zdoc_tag* doc, zview_tag* view, zfolddesign* d, float t, int a, int b,
                 std::vector<zcuttree>* perface) {
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || perface == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  perface->clear();
  int cutfaces = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    perface->emplace_back();
    zcuttree& cut = perface->back();
    if (f->outlineitems == nullptr) continue;
    const float h = std::max(d->caliper(), 0.0f) / 2.0f;
    const zframe face = frameof(f->facetransform);
    const zextent2 ext = extentof(outlinepoints(f->outlineitems));
    if (!ext.valid()) continue;
    // The walls are looked for within the outline grown by 0.01, or the
    // outline itself when it will not grow.
    zitem* ccw = icopyitemlist_impl(f->outlineitems, nullptr);
    if (calcchainarea(ccw) < 0.0f) reverseitemlist(&ccw);
    zitem* grown = offsetchaincopy(kClipMargin, 0, 0, ccw);
    clearmsg();
    const std::vector<zp2> clipoutline = outlinepoints(grown != nullptr ? grown : ccw);
    idelitemlist_impl(&grown);
    idelitemlist_impl(&ccw);
    const zextent2 clip = extentof(clipoutline);
    zitem* slots = nullptr;
    if (d->insection != 0 && view != nullptr) crossingslots(view, d, d, f, &slots);
    std::vector<std::vector<zp2>> holes;
    std::vector<zdesigncut> records;
    zitemtree* faceloops = newnamedtreenode("");
    for (zfolddesign* e = s->designlist; e != nullptr; e = e->next) {
      if (e == d || e->invisible != 0) continue;
      if (e->insection != 0) {
        if (view != nullptr && e->model == 0) crossingslots(view, e, d, f, &slots);
        continue;
      }
      const std::vector<zpolygon> polys = polygonsof(doc, e, face);
      // A design repeating an earlier one in the same place relative to the
      // face takes that one's holes, moved.
      zdesigncut record;
      if (b != 2) {
        record = describecut(s, e, face, polys);
        for (size_t k = 0; k < records.size() && record.earlier < 0; ++k)
          if (records[k].earlier < 0 && sameplace(records[k], record) && within(records[k], record, clip))
            record.earlier = static_cast<int>(k);
        if (record.earlier >= 0) {
          record.holes = movedholes(records[static_cast<size_t>(record.earlier)], record, ext);
          for (const std::vector<zp2>& hole : record.holes) holes.push_back(hole);
          records.push_back(std::move(record));
          continue;
        }
      }
      const size_t first = holes.size();
      zslab slab{0.0f, h};
      if (b == 1) {
        // The first pass measures how deep the design's crossing walls go.
        float p = -1e30f, q = 1e30f;
        for (const zpolygon& poly : polys)
          if (reaches(poly, -h, h) && overlapsclip(poly, clip, clipoutline))
            for (const zp3& v : poly.points) {
              p = std::max(p, v.z);
              q = std::min(q, v.z);
            }
        if (p < q) continue;
        slab = fittedslab(h, p, q);
      }
      for (const zpolygon& poly : polys) {
        const float lo = slab.shift - slab.half, hi = slab.shift + slab.half;
        if (!reaches(poly, lo, hi) || !overlapsclip(poly, clip, clipoutline)) continue;
        std::vector<zp2> hole = slabhole(poly, lo, hi, ext);
        if (!hole.empty()) holes.push_back(std::move(hole));
      }
      joinwallholes(doc, &holes, first, faceloops);
      if (b != 2) {
        record.holes.assign(holes.begin() + static_cast<std::ptrdiff_t>(first), holes.end());
        records.push_back(std::move(record));
      }
    }
    // Holes through the face's whole height are cut-outs that part it, and
    // so are two of one x range that between them reach both edges.
    int fnumber = 0;
    auto addfull = [&](const std::vector<zp2>& hole) {
      ++fnumber;
      zitem* items = polyitems(hole);
      markcutout(items);
      cut.add(("F" + std::to_string(fnumber)).c_str(), 100 + fnumber, items);
    };
    for (size_t i = 0; i < holes.size(); ++i) {
      const zextent2 he = extentof(holes[i]);
      if (he.x1 < ext.x0 || he.x0 > ext.x1) continue;
      const bool full = he.y0 <= ext.y0 + kEdgeReach && he.y1 >= ext.y1 - kEdgeReach;
      if (full) {
        addfull(holes[i]);
        continue;
      }
      if (i + 1 < holes.size()) {
        const zextent2 ne = extentof(holes[i + 1]);
        const bool samex = std::fabs(ne.x0 - he.x0) <= kLoopTolerance && std::fabs(ne.x1 - he.x1) <= kLoopTolerance;
        if (samex && std::min(he.y0, ne.y0) <= ext.y0 + kEdgeReach && std::max(he.y1, ne.y1) >= ext.y1 - kEdgeReach) {
          addfull(holes[i]);
          addfull(holes[i + 1]);
          ++i;
          continue;
        }
      }
      cut.add("H", 100 + static_cast<int>(cut.secs.size()), polyitems(holes[i]));
    }
    ideletetree_impl(&faceloops);
    const bool cutthis = !cut.secs.empty();
    if (cutthis) ++cutfaces;
    // The face keeps its cut-outs closed and widened by the kept clearance,
    // with the slot lines beside them.
    zcuttree kept;
    for (const zcutsec& sec : cut.secs) kept.add(sec.name, sec.number, icopyitemlist_impl(sec.items, nullptr));
    tidycutouts(&kept);
    offsetcutoutlines(kPieceInset, 0.0f, a != 0 ? 0.0f : t, &kept);
    cliptofaceoutline(f, &kept);
    if (slots != nullptr) {
      kept.add("CROSS", kept.highest() + 10, icopyitemlist_impl(slots, nullptr));
      cut.add("CROSS", cut.highest() + 10, slots);
    }
    if (f->cuts != nullptr) ideletetree_impl(&f->cuts);
    if (!kept.secs.empty()) f->cuts = cuttreeof(doc, kept);
  }
  return cutfaces;
}

void joinholes(zcuttree* cut) {
  if (cut == nullptr) return;
  constexpr float kReach = 1.2f, kStrip = 0.56f, kApart = 3.6f;
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < cut->secs.size() && !joined; ++i) {
      if (std::strcmp(cut->secs[i].name, "H") != 0 || cut->secs[i].items == nullptr) continue;
      zsize_tag a{1e30f, -1e30f, 1e30f, -1e30f};
      itemlistextent(cut->secs[i].items, &a);
      for (size_t j = i + 1; j < cut->secs.size() && !joined; ++j) {
        if (std::strcmp(cut->secs[j].name, "H") != 0 || cut->secs[j].items == nullptr) continue;
        zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
        itemlistextent(cut->secs[j].items, &e);
        if (!boxesoverlap(&a, &e, kReach)) continue;
        // The closest pair: ends and middles of the first hole's items
        // against the nearest points of the second.
        struct pair {
          float d = 1.205f;
          zcoord_tag p{}, q{};
        };
        auto closest = [&](const zcoord_tag* away) {
          pair best;
          for (const zitem* it = cut->secs[i].items; it != nullptr; it = it->next) {
            zcoord_tag s = itemstartpoint(it), en{}, m{};
            itemendpt(it, &en);
            igetmidpt_impl(it, &m);
            if (away != nullptr && (std::hypot(s.x - away->x, s.y - away->y) < kApart ||
                                    std::hypot(en.x - away->x, en.y - away->y) < kApart))
              continue;
            for (zcoord_tag c : {s, en, m})
              {
                zcoord_tag n{};
                if (nearestitem(cut->secs[j].items, c, &n, nullptr) == nullptr) continue;
                const float dist = std::hypot(n.x - c.x, n.y - c.y);
                if (dist < best.d) best = {dist, c, n};
              }
          }
          return best;
        };
        const pair first = closest(nullptr);
        if (!(first.d < kReach)) continue;
        const pair second = closest(&first.p);
        zitem* merged = icopyitemlist_impl(cut->secs[i].items, nullptr);
        auto strip = [&](const pair& pr) {
          float dx = pr.q.x - pr.p.x, dy = pr.q.y - pr.p.y;
          float l = std::hypot(dx, dy);
          if (!(l > 1e-6f)) {
            dx = 1;
            dy = 0;
            l = 1;
          }
          const float ux = dx / l, uy = dy / l, nx = -uy * kStrip / 2, ny = ux * kStrip / 2;
          // Reaching a little into both holes so that the union holds.
          const zp2 a0{pr.p.x - ux * 0.05f + nx, pr.p.y - uy * 0.05f + ny};
          const zp2 a1{pr.p.x - ux * 0.05f - nx, pr.p.y - uy * 0.05f - ny};
          const zp2 b0{pr.q.x + ux * 0.05f - nx, pr.q.y + uy * 0.05f - ny};
          const zp2 b1{pr.q.x + ux * 0.05f + nx, pr.q.y + uy * 0.05f + ny};
          std::vector<zp2> r{a0, a1, b0, b1};
          if (cross2(r[0], r[1], r[2]) < 0) std::reverse(r.begin(), r.end());
          return polyitems(r);
        };
        auto unite = [&](zitem* add) {
          zholesec* res = nullptr;
          combineloops(add, nullptr, merged, nullptr, 3, &res);
          clearmsg();
          idelitemlist_impl(&add);
          std::vector<zitem*> loops = loopcopies(res);
          deletelooplist(&res);
          merged = nullptr;
          float best = 0;
          for (zitem*& l : loops) {
            const float ar = std::fabs(loopsarea(l));
            if (merged == nullptr || ar > best) {
              idelitemlist_impl(&merged);
              merged = l;
              best = ar;
              l = nullptr;
            }
          }
          for (zitem*& l : loops) idelitemlist_impl(&l);
        };
        unite(strip(first));
        if (second.d < kReach && merged != nullptr) unite(strip(second));
        if (merged != nullptr) unite(icopyitemlist_impl(cut->secs[j].items, nullptr));
        if (merged == nullptr) continue;
        int n = kFirstItemNumber;
        for (zitem* it = merged; it != nullptr; it = it->next) ashdr(it)->itemnum = static_cast<uint16_t>(n++);
        idelitemlist_impl(&cut->secs[i].items);
        cut->secs[i].items = merged;
        idelitemlist_impl(&cut->secs[j].items);
        cut->secs.erase(cut->secs.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
    }
  }
}

void makepieces(zcuttree* o, zcuttree* c) {
  if (o == nullptr || c == nullptr) return;
  auto inside = [](const zitem* inner, const zitem* outer) {
    zcoord_tag p{};
    findinsidepointchain(inner, &p);
    const bool found = msgok();
    clearmsg();
    if (!found) return false;
    zitemtree* t = nullptr;
    buildlooptree(const_cast<zitem**>(&outer), &t);
    const int16_t r = t != nullptr ? pointinloop(&p, t, kLoopTolerance) : 3;
    if (t != nullptr) releasetree(&t);
    return r == 1;
  };
  // Of two overlapping holes, the shorter one inside the other goes.
  for (size_t i = 0; i < c->secs.size(); ++i)
    for (size_t j = 0; j < c->secs.size(); ++j) {
      if (i == j || c->secs[i].items == nullptr || c->secs[j].items == nullptr) continue;
      if (std::strcmp(c->secs[i].name, "H") != 0 || std::strcmp(c->secs[j].name, "H") != 0) continue;
      if (listlength(c->secs[i].items) >= listlength(c->secs[j].items)) continue;
      if (inside(c->secs[i].items, c->secs[j].items)) idelitemlist_impl(&c->secs[i].items);
    }
  int number = c->highest();
  for (zcutsec& g : o->secs) {
    if (g.items == nullptr) continue;
    size_t chosen = c->secs.size();
    float longest = -1;
    for (size_t k = 0; k < c->secs.size(); ++k) {
      zcutsec& f = c->secs[k];
      if (f.name[0] != 'F' || f.items == nullptr || !inside(f.items, g.items)) continue;
      const float l = listlength(f.items);
      if (l > longest) {
        if (chosen < c->secs.size()) idelitemlist_impl(&c->secs[chosen].items);
        chosen = k;
        longest = l;
      } else {
        idelitemlist_impl(&f.items);
      }
    }
    if (chosen == c->secs.size()) {
      number = std::max(number, 99);
      continue;
    }
    zholesec* res = nullptr;
    combineloops(c->secs[chosen].items, nullptr, icopyitemlist_impl(g.items, nullptr), nullptr, 2, &res);
    clearmsg();
    idelitemlist_impl(&c->secs[chosen].items);
    for (zitem* piece : loopcopies(res)) {
      reverseitemlist(&piece);
      ++number;
      c->add(("G" + std::to_string(number)).c_str(), number, piece);
    }
    deletelooplist(&res);
  }
  c->secs.erase(std::remove_if(c->secs.begin(), c->secs.end(), [](const zcutsec& s) { return s.items == nullptr; }),
                c->secs.end());
}

void rederivefacedata(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->facesection != nullptr && f->outlinesection == nullptr) {
      f->outlinesection = findsubsection(f->facesection, "OUTSIDE");
      clearmsg();
    }
    f->multiloop = static_cast<int16_t>(checkfaceoutline(f->outlineitems));
    findprintsections(doc, f);
    f->changed = 1;
  }
}

int intersect3ddesign(zfolddesign* d, float t, int a, int b, int undo) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  if (!(std::isfinite(t))) {
    setmsg("UIVALU");
    return 0;
  }
  const float k = a != 0 ? 0.0f : t;
  const float g = a != 0 ? t - kPieceInset : -kPieceInset;
  const bool wasthin = s->thickflag == 0;
  std::vector<zcalipernote> noted;
  setthickmode(doc, 1, &noted);
  std::vector<zcuttree> cuts;
  cutbydesigns(doc, getcurview(), d, t, a, b, &cuts);
  if (undo != 0) {
    push3dundo(s, 1);
    recorddesignsnapshot(doc, d);
    trim3dundo(doc);
    if (d->designname[0] == '\0') uniquedesignname(doc, "IntersectDesign", d);
  }
  // Each face less its holes and cut-outs, widened by the kept clearance.
  size_t index = 0;
  bool changed = false;
  std::vector<zfoldface*> faces;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces.push_back(f);
  for (zfoldface* f : faces) {
    zcuttree& cut = cuts[index++];
    zcuttree holes;
    for (zcutsec& sec : cut.secs)
      if (sec.name[0] == 'H' || sec.name[0] == 'F') {
        holes.add(sec.name, sec.number, sec.items);
        sec.items = nullptr;
      }
    if (holes.secs.empty() || f->outlineitems == nullptr) continue;
    // The holes come out of the tidy already widened by the inset, which
    // their offset then takes back; full-height cut-outs are not tidied.
    tidyholes(&holes);
    joinholes(&holes);
    zcuttree fulls;
    for (zcutsec& sec : holes.secs)
      if (sec.name[0] == 'F') {
        fulls.add(sec.name, sec.number, sec.items);
        sec.items = nullptr;
      }
    holes.secs.erase(std::remove_if(holes.secs.begin(), holes.secs.end(),
                                    [](const zcutsec& sec) { return sec.items == nullptr; }),
                     holes.secs.end());
    offsetcutoutlines(kPieceInset, g, k, &holes);
    offsetcutoutlines(kPieceInset, g + kPieceInset, k, &fulls);
    for (zcutsec& sec : fulls.secs) {
      holes.add(sec.name, sec.number, sec.items);
      sec.items = nullptr;
    }
    const float whole = std::fabs(calcchainarea(f->outlineitems));
    // The full-height cut-outs part the face: each part is parted again by
    // the longest cut-out inside it until none is left inside a part.
    zcuttree fullcuts;
    for (zcutsec& h : holes.secs)
      if (h.name[0] == 'F' && h.items != nullptr) {
        fullcuts.add(h.name, h.number, h.items);
        h.items = nullptr;
      }
    std::vector<zitem*> outer, inner;
    std::vector<zitem*> open{icopyitemlist_impl(f->outlineitems, nullptr)};
    for (int round = 0; !open.empty() && round <= static_cast<int>(fullcuts.secs.size()); ++round) {
      std::vector<zitem*> next;
      for (zitem*& part : open) {
        zcuttree o, c;
        o.add("P", 1, part);
        part = nullptr;
        for (const zcutsec& fc : fullcuts.secs) c.add(fc.name, fc.number, icopyitemlist_impl(fc.items, nullptr));
        makepieces(&o, &c);
        bool parted = false;
        for (zcutsec& g : c.secs) {
          if (g.name[0] != 'G' || g.items == nullptr) continue;
          parted = true;
          // The pieces come turned round.
          zitem* piece = g.items;
          g.items = nullptr;
          reverseitemlist(&piece);
          (calcchainarea(piece) >= 0.0f ? next : inner).push_back(piece);
        }
        if (!parted) {
          outer.push_back(o.secs[0].items);
          o.secs[0].items = nullptr;
        }
      }
      open.swap(next);
    }
    for (zitem* l : open) outer.push_back(l);
    open.clear();
    for (zcutsec& h : holes.secs) {
      if (h.items == nullptr) continue;
      std::vector<zitem*> next;
      for (zitem* piece : outer) {
        if (strictlyinside(h.items, piece)) {
          // A hole clear of the piece's edges stays a loop inside it.
          zitem* hole = icopyitemlist_impl(h.items, nullptr);
          if (calcchainarea(hole) > 0.0f) reverseitemlist(&hole);
          inner.push_back(hole);
          next.push_back(piece);
          continue;
        }
        zholesec* res = nullptr;
        combineloops(h.items, nullptr, piece, nullptr, 2, &res);
        clearmsg();
        for (zitem* l : loopcopies(res)) (calcchainarea(l) >= 0.0f ? next : inner).push_back(l);
        deletelooplist(&res);
      }
      outer.swap(next);
    }
    float kept = 0;
    for (zitem* l : outer) kept += calcchainarea(l);
    for (zitem* l : inner) kept += calcchainarea(l);
    if (outer.empty() || !(kept < kKeptShare * whole)) {
      for (zitem*& l : outer) idelitemlist_impl(&l);
      for (zitem*& l : inner) idelitemlist_impl(&l);
      continue;
    }
    // The parts become the face's loops, each starting at a fold end on it
    // so that the folds find their faces again; the largest part stays the
    // face and the others become faces of their own.
    zcuttree pieces;
    int number = 0;
    for (std::vector<zitem*>* side : {&outer, &inner})
      for (zitem*& l : *side) {
        ++number;
        pieces.add(("G" + std::to_string(number)).c_str(), number, l);
        l = nullptr;
      }
    std::reverse(pieces.secs.begin(), pieces.secs.end());
    zholesec* loops = nullptr;
    rebuildfrompieces(&loops, doc, pieces, d);
    replacefaceoutline(doc, d, f, loops);
    changed = true;
  }
  countfoldsfaces(d);
  if (changed) {
    // The faces find their sections again, new faces included.
    findallfacesecs(doc, s->designlist);
    releasedesignfaces(doc, d);
    relinkfolds(doc, d);
    choosebaseface(d);
    rederivefacedata(doc, d);
    refolddesign(doc, d, false);
    if (undo != 0) refresharraycopies(doc, d);
  }
  if (wasthin) restorecalipers(doc, &noted);
  // The design becomes the one the current operation works on, unless a
  // panel tool is running.
  if (s->panelmode != 1 && s->panelmode != 4) {
    int n = 0;
    for (zfolddesign* e = s->designlist; e != nullptr; e = e->next) {
      ++n;
      if (e == d) s->curdesign = n;
    }
    if (zview_tag* v = getcurview()) v->refresh = 1;
  }
  return 1;
}
