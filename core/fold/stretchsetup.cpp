/*
 * Builds the model behind a window stretch from the selected folded designs and works out how each
 * panel group moves with the drag. The face tree and nodes come first; classifystretchlines then
 * sets line lengths and window sides, which stretchfaces and buildstretchpanels need to gather
 * panels and class them as rigid, deformed or edge-on. Node scene points, face normals and
 * reference points must be filled before that, since they are only read here.
 * facetransformsofgroups and followpickedgroup refine the finished groups, and movepanelgroups
 * turns them for a given drag amount. These steps share one zstretchset whose parts refer to each
 * other by index, so refilling one of its vectors makes the indices into it stale.
 */
#include "core/fold/stretchsetup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <cmath>

#include "core/fold/displaydata.h"
#include "core/fold/facecontacts.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/geom/itemends.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using samplegeom::isline;

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// The scene points of a face's outline (the start of every item).
std::vector<zpt3> outlinepoints3d(const zfoldface* f) {
  std::vector<zpt3> out;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    // An item that is not a straight line adds no point, so facestouch sees one straight side
    // running from the start of the line before it to the start of the line after it.
    if (!isline(i)) continue;
    const zcoord_tag p = samplegeom::startof(i);
    out.push_back(xformflatpt(p.x, p.y, f->facetransform));
  }
  return out;
}

// The foot of p on the line is clamped to the segment, so a point beyond an end is measured to
// that end. With a at (0,0,0), b at (10,0,0) and p at (13,4,0), t is 1.3, is cut to 1, and the
// distance is 5. A segment of no length gives the distance to a.
float segdist3d(zpt3 p, zpt3 a, zpt3 b) {
  const zpt3 ab = vec3::sub(b, a);
  const float l2 = vec3::dot(ab, ab);
  float t = l2 > 0.0f ? vec3::dot(vec3::sub(p, a), ab) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return dist3d(p, vec3::add(a, vec3::mul(ab, t)));
}

// Two faces touch when a corner of one lies within the tolerance of an
// outline side of the other.
bool facestouch(const std::vector<zpt3>& a, const std::vector<zpt3>& b, float tol) {
  // Both directions are needed: a small face may have its corners on the side of a large one while
  // the large one's corners all lie far away. The modulo below closes the outline from the last
  // point back to the first.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<zpt3>& p = pass == 0 ? a : b;
    const std::vector<zpt3>& q = pass == 0 ? b : a;
    for (const zpt3& c : p)
      for (size_t k = 0; k < q.size(); ++k)
        if (segdist3d(c, q[k], q[(k + 1) % q.size()]) <= tol) return true;
  }
  return false;
}

// The centre is the mean of the points, not that of the smallest sphere, so the radius can be
// larger than needed but still reaches the farthest point. With no points it returns false and
// leaves both results untouched.
bool sphereof(const std::vector<zpt3>& p, zpt3* c, float* r) {
  if (p.empty()) return false;
  zpt3 m{0, 0, 0};
  for (const zpt3& q : p) m = vec3::add(m, q);
  m = vec3::mul(m, 1.0f / static_cast<float>(p.size()));
  float rr = 0.0f;
  for (const zpt3& q : p) rr = std::max(rr, dist3d(q, m));
  *c = m;
  *r = rr;
  return true;
}

// The flat point of the face under a scene point (its foot on the plane).
void toface(const zfoldface* f, zpt3 p, float out[2]) {
  const zpt3 g = invxformpt3d(p, f->facetransform);
  out[0] = g.x;
  out[1] = g.y;
}

// Sums cross products around the closed polygon, in double so that large coordinates do not
// swallow small areas. The result is signed, positive when the points run counter-clockwise: a 4
// by 3 rectangle gives 12 or -12, with a perimeter of 14. Callers that want a size take the
// absolute value.
float polygonarea(const std::vector<std::pair<float, float>>& p, float* perimeter) {
  double a = 0.0, l = 0.0;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& u = p[k];
    const auto& v = p[(k + 1) % p.size()];
    a += static_cast<double>(u.first) * v.second - static_cast<double>(v.first) * u.second;
    l += std::hypot(v.first - u.first, v.second - u.second);
  }
  if (perimeter != nullptr) *perimeter = static_cast<float>(l);
  return static_cast<float>(0.5 * a);
}

// The corners of a group in its first face's plane, turned about their
// centre so that they form a polygon.
std::vector<std::pair<float, float>> cornerpolygon(const zstretchset* s, const zstrgroup& g, int side) {
  std::vector<std::pair<float, float>> p;
  if (g.face == nullptr) return p;
  for (int32_t n : g.corners) {
    const zstrnode& node = s->nodes[static_cast<size_t>(n)];
    // With side 0 all corners are kept; with 1 or 2 only the corners the window moves that way,
    // which lets classifypanel compare the moving part's area with the whole.
    if (side > 0 && node.side != side) continue;
    float f[2];
    toface(g.face, pt(node.p3), f);
    p.emplace_back(f[0], f[1]);
  }
  if (p.empty()) return p;
  float cx = 0, cy = 0;
  for (const auto& q : p) {
    cx += q.first;
    cy += q.second;
  }
  cx /= static_cast<float>(p.size());
  cy /= static_cast<float>(p.size());
  // Corners were gathered line by line and not around the outline; without this sort polygonarea
  // would sum crossing sides and come out too small. For a concave group the result is still only
  // a polygon around the mean point, not the true outline.
  std::stable_sort(p.begin(), p.end(), [&](const auto& a, const auto& b) {
    return std::atan2(a.second - cy, a.first - cx) < std::atan2(b.second - cy, b.first - cx);
  });
  return p;
}

struct zseg {
  zcoord_tag a, b;
  float length;
};
zseg segof(const zstretchset* s, int32_t k) {
  const zstrline& l = s->lines[static_cast<size_t>(k)];
  zseg g{{l.line[0], l.line[1]}, {l.line[2], l.line[3]}, 0.0f};
  g.length = samplegeom::dist(g.a, g.b);
  return g;
}
// Perpendicular offset and position of p along the segment.
void along(const zseg& g, zcoord_tag p, float* offset, float* position) {
  const zcoord_tag d{g.b.x - g.a.x, g.b.y - g.a.y};
  // For a segment of no length the divisor 1 leaves the direction zero, so offset and position
  // both come out 0 instead of dividing by zero.
  const float l = g.length > 0.0f ? g.length : 1.0f;
  const zcoord_tag u{d.x / l, d.y / l};
  const zcoord_tag v{p.x - g.a.x, p.y - g.a.y};
  *position = samplegeom::dot(v, u);
  *offset = samplegeom::cross(u, v);
}

// Inside a closed chain of straight lines, or within the tolerance of it.
bool insideoron(const zitem* loop, zcoord_tag p, float tolerance) {
  bool in = false;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    const zcoord_tag a = samplegeom::startof(i), b = samplegeom::endof(i);
    const zseg e{a, b, samplegeom::dist(a, b)};
    float off = 0, pos = 0;
    along(e, p, &off, &pos);
    // Before the start or past the end the distance is taken to that end; only between them does
    // the perpendicular offset count.
    const float d = pos <= 0.0f ? samplegeom::dist(p, a) : pos >= e.length ? samplegeom::dist(p, b) : std::fabs(off);
    if (d <= tolerance) return true;
    // Counts the sides crossed by a ray towards larger x. Comparing one end with > on both sides
    // of the test counts a corner shared by two sides properly and leaves out horizontal sides, so
    // the division by b.y - a.y cannot be by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  }
  return in;
}

// The point projects onto the straight item within the margin of its ends.
bool withinitem(const zitem* item, zcoord_tag p, float margin) {
  const zseg h{samplegeom::startof(item), samplegeom::endof(item), itemlength(item)};
  float off = 0, pos = 0;
  along(h, p, &off, &pos);
  // Only the position along the item is tested; how far off the point lies to the side is left to
  // the caller, which in reducegrouplines has already tested it against the quadrilateral.
  return pos >= -margin && pos <= h.length + margin;
}

// The second faces are checked for null before they are compared, as otherwise any two lines that
// both lack a second face would count as sharing one.
bool sharefaces(const zstrline& a, const zstrline& b) {
  return a.facea == b.facea || (a.faceb != nullptr && a.faceb == b.facea) ||
         (b.faceb != nullptr && b.faceb == a.facea) || (a.faceb != nullptr && a.faceb == b.faceb);
}

}  // namespace

// Frees the item chains that the lines, faces and bends own; folds, faces and designs are only
// pointed at and stay. The owned pointers are plain ones, so a zstretchset must not be copied:
// both copies would free the same chains.
zstretchset::~zstretchset() {
  for (zstrline& l : lines) {
    idelitemlist_impl(&l.items);
    idelitemlist_impl(&l.bendedges[0]);
    idelitemlist_impl(&l.bendedges[1]);
  }
  for (zstrface& f : faces) idelitemlist_impl(&f.outline);
  for (zstrbend& b : bends) idelitemlist_impl(&b.crease);
}

// Twice the area over the perimeter comes close to the width of a long strip: 100 by 4 gives 800 /
// 208, about 3.85. A compact shape gives less than its side, a square exactly half of it. An
// outline without length gives 0 rather than a division by zero.
float outlinemeanwidth(const zitem* outline) {
  const float perimeter = samplegeom::listlen(outline);
  if (perimeter <= 0.0f) return 0.0f;
  return 2.0f * std::fabs(calcchainarea(outline)) / perimeter;
}

// Takes 30 percent of the narrower width, at most 10; a negative second width means there is none.
// Widths 20 and 50 give 6, while 50 and -1 give 15, cut to 10. A width of 0 gives 0, which
// cutchainpieces raises to its own minimum.
float stretchpiecelength(float width1, float width2) {
  float w = width1;
  if (width2 >= 0.0f) w = std::min(w, width2);
  return std::min(0.3f * w, 10.0f);
}

// Returns separate single items, which the caller then owns. Items that are not straight lines, or
// are no longer than 0.005, yield no piece, so the result can be empty.
std::vector<zitem*> cutchainpieces(const zitem* chain, float length) {
  std::vector<zitem*> out;
  // Written as a negated comparison so that a length that is not a number is replaced too, along
  // with zero and negative ones.
  if (!(length > 0.005f)) length = 0.005f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    const float l = samplegeom::lengthof(i);
    if (l <= 0.005f) continue;
    // A bound on the pieces keeps a huge item from filling the memory.
    const int n = static_cast<int>(std::min(std::ceil(l / length - 1e-4f), 100000.0f));
    // The pieces are equal: 25 cut by 10 gives three of 8.33. The small amount taken off before
    // rounding up keeps a quotient such as 3.00001 from making a fourth piece. It can also bring
    // the count to 0 for an item far shorter than the piece length, and the max then still yields
    // one piece.
    for (int k = 0; k < std::max(n, 1); ++k) {
      zitem* c = icopyitemlist_impl(i, nullptr);
      // Drops whatever the copy carries after the item, so that each piece stands alone in the
      // result.
      idelitemlist_impl(&c->next);
      // The end of one piece and the start of the next come from the same expression, so
      // neighbours meet without a gap.
      const float d1 = l * static_cast<float>(k) / static_cast<float>(std::max(n, 1));
      const float d2 = l * static_cast<float>(k + 1) / static_cast<float>(std::max(n, 1));
      samplegeom::setpiece(g, d1, d2, &asline(c)->geom);
      out.push_back(c);
    }
  }
  return out;
}

// Walks each design's faces breadth first from its base face, or from the first face of the list
// if there is no base. The entries serve as the queue, so a face always comes after the one it was
// reached from. Replaces the face entries, so group numbers and face indices held elsewhere no
// longer apply.
void stretchfacetree(zstretchset* s) {
  s->faces.clear();
  for (const zstrdesign& de : s->designs) {
    zfolddesign* d = de.design;
    zfoldface* base = d->basefacep != nullptr ? d->basefacep : d->facelist;
    if (base == nullptr) continue;
    const size_t first = s->faces.size();
    zstrface e;
    e.face = base;
    e.design = d;
    e.saved = base->facetransform;
    s->faces.push_back(e);
    // The loop runs over a vector that grows inside it. It works by index and copies the face
    // pointer first, because push_back may move the entries.
    for (size_t k = first; k < s->faces.size(); ++k) {
      zfoldface* f = s->faces[k].face;
      for (zfold* fd = d->foldlist; fd != nullptr; fd = fd->masterlink) {
        // Folds of kind 1 and folds lacking a face on one side are not crossed, so a face
        // reachable only through them gets no entry. stretchfoldtable passes over the same folds.
        if (fd->kind == 1 || fd->firstface == nullptr || fd->secondface == nullptr) continue;
        zfoldface* other = fd->firstface == f ? fd->secondface : fd->secondface == f ? fd->firstface : nullptr;
        if (other == nullptr) continue;
        bool seen = false;
        // The search starts at this design's first entry, which keeps a face from being entered
        // twice when the folds form a ring.
        for (size_t j = first; j < s->faces.size() && !seen; ++j) seen = s->faces[j].face == other;
        if (seen) continue;
        zstrface n;
        n.face = other;
        n.design = d;
        n.reachedby = fd;
        n.saved = other->facetransform;
        s->faces.push_back(n);
      }
    }
    // Numbers start again at 1 in each design and follow the order of the walk, so the base face
    // has number 1.
    int16_t number = 1;
    for (size_t k = first; k < s->faces.size(); ++k) s->faces[k].number = number++;
  }
}

namespace {

// Finds the representative of a set and, on the way, points each visited entry at its grandparent,
// which keeps later searches short. Loops end because a representative is its own parent.
int32_t findroot(std::vector<int32_t>& up, int32_t k) {
  while (up[static_cast<size_t>(k)] != k) {
    up[static_cast<size_t>(k)] = up[static_cast<size_t>(up[static_cast<size_t>(k)])];
    k = up[static_cast<size_t>(k)];
  }
  return k;
}

}  // namespace

// Joins line ends into nodes with a union-find. End e belongs to line e / 2 and is its first or
// second end by e % 2. Joining carries on from end to end: ends at x 0, 0.004 and 0.008 become one
// node though the outer two are more than 0.005 apart. The nodes are made anew, without scene
// points or window sides, so classifystretchlines has to run afterwards.
void stretchnodes(zstretchset* s) {
  const size_t n = s->lines.size() * 2;
  auto point = [&](size_t e) {
    const zstrline& l = s->lines[e / 2];
    return zcoord_tag{l.line[(e % 2) * 2], l.line[(e % 2) * 2 + 1]};
  };
  auto share = [&](size_t a, size_t b) {
    const zstrline& p = s->lines[a / 2];
    const zstrline& q = s->lines[b / 2];
    return p.facea == q.facea || (p.faceb != nullptr && p.faceb == q.facea) ||
           (q.faceb != nullptr && q.faceb == p.facea) || (p.faceb != nullptr && p.faceb == q.faceb);
  };
  // Ends within 0.005 in x and y lie in one cell of 0.01 or in neighbours:
  // only those are compared, which keeps large scenes near linear.
  // Designs lie over one another in their flat frames and never share a
  // face: the cells are kept apart by design.
  using zcell = std::tuple<uintptr_t, int64_t, int64_t>;
  std::vector<zcell> cell(n);
  std::vector<size_t> order(n);
  for (size_t e = 0; e < n; ++e) {
    const zcoord_tag p = point(e);
    cell[e] = {reinterpret_cast<uintptr_t>(s->lines[e / 2].design), static_cast<int64_t>(std::floor(p.x / 0.01f)),
               static_cast<int64_t>(std::floor(p.y / 0.01f))};
    order[e] = e;
  }
  // Sorting by cell puts the ends of one cell next to each other and allows the binary search for
  // a neighbouring cell below.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cell[a] < cell[b]; });
  std::vector<int32_t> up(n);
  for (size_t k = 0; k < n; ++k) up[k] = static_cast<int32_t>(k);
  for (size_t oi = 0; oi < n; ++oi) {
    const size_t a = order[oi];
    for (int64_t dx = 0; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        // Only half of the neighbours are visited: the cell itself, the one above, and the three
        // at the next x. The other half would meet the same pairs again from the other side.
        if (dx == 0 && dy < 0) continue;
        const zcell c{std::get<0>(cell[a]), std::get<1>(cell[a]) + dx, std::get<2>(cell[a]) + dy};
        auto it = std::lower_bound(order.begin(), order.end(), c,
                                   [&](size_t e, const zcell& v) { return cell[e] < v; });
        for (; it != order.end() && cell[*it] == c; ++it) {
          const size_t b = *it;
          // Within one cell each pair comes up twice, so it is taken only when b is the larger; an
          // end is not compared with itself.
          if (b == a || (dx == 0 && dy == 0 && b < a)) continue;
          const zcoord_tag p = point(a), q = point(b);
          if (std::fabs(p.x - q.x) > 0.005f || std::fabs(p.y - q.y) > 0.005f || !share(a, b)) continue;
          const int32_t ra = findroot(up, static_cast<int32_t>(a)), rb = findroot(up, static_cast<int32_t>(b));
          // The lower number becomes the representative, so a set's representative is its lowest
          // end whatever order the pairs are met in.
          if (ra != rb) up[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
      }
  }
  s->nodes.clear();
  std::vector<int32_t> number(n, -1);
  for (size_t e = 0; e < n; ++e) {
    const size_t g = static_cast<size_t>(findroot(up, static_cast<int32_t>(e)));
    // Ends are visited in rising order, so a node gets its number and its flat point from its
    // lowest end, and the numbering follows the order of the lines.
    if (number[g] < 0) {
      number[g] = static_cast<int32_t>(s->nodes.size());
      zstrnode node;
      const zcoord_tag p = point(e);
      node.p2[0] = p.x;
      node.p2[1] = p.y;
      s->nodes.push_back(node);
    }
    s->lines[e / 2].node[e % 2] = number[g];
    // Counts line ends, so a line whose two ends fall into one node counts twice.
    ++s->nodes[static_cast<size_t>(number[g])].nlines;
  }
}

namespace {

// With a mirror the point is mirrored first and then seen by the unchanged camera, which gives the
// turned view. A projection that is not finite returns false, and callers must then not use the
// result.
bool project(z3dcamera* cam, const zmatrix3d* mirror, zpt3 p, float out[2]) {
  if (mirror != nullptr) p = xformpt3d(p, *mirror);
  const float v[3] = {p.x, p.y, p.z};
  projectpoint3d(cam, v, out);
  return std::isfinite(out[0]) && std::isfinite(out[1]);
}

// The part of the segment p + t (q - p), t in 0 .. 1, inside the rectangle.
bool clipsegment(const float p[2], const float q[2], const float w[4], float* t0, float* t1) {
  const float dx = q[0] - p[0], dy = q[1] - p[1];
  const float pp[4] = {-dx, dx, -dy, dy};
  const float qq[4] = {p[0] - w[0], w[1] - p[0], p[1] - w[2], w[3] - p[1]};
  // Each window side narrows the range of t: a side the segment enters through raises a, one it
  // leaves through lowers b. From (0,5) to (10,5) with a window x 2 to 6 and y 0 to 10, the sides
  // in x give 0.2 and 0.6, and the range is 0.2 to 0.6.
  float a = 0.0f, b = 1.0f;
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this side: either it lies outside and misses the window
    // altogether, or the side puts no limit on t.
    if (pp[k] == 0.0f) {
      if (qq[k] < 0.0f) return false;
      continue;
    }
    const float r = qq[k] / pp[k];
    if (pp[k] < 0.0f) a = std::max(a, r);
    else b = std::min(b, r);
  }
  if (a > b) return false;
  *t0 = a;
  *t1 = b;
  return true;
}

}  // namespace

// Finds the distance along the line in 3D whose picture lies at x, where x is the position in the
// picture scaled to the 3D length. In a perspective view equal steps in the scene are not equal in
// the picture, so t is corrected by the remaining error until that is within 0.005, for at most 20
// steps. line.projlen and line.length must be set first; if the line cannot be measured, t comes
// back unchanged.
float windowdistance(z3dcamera* cam, const zmatrix3d* mirror, const zstrline& line, float t, float x) {
  float a[2], b[2];
  const zpt3 p = pt(line.ends[0].point), q = pt(line.ends[1].point);
  if (!project(cam, mirror, p, a) || !project(cam, mirror, q, b) || line.projlen <= 0.0f || line.length <= 0.0f)
    return t;
  const float ux = (b[0] - a[0]) / line.projlen, uy = (b[1] - a[1]) / line.projlen;
  const zpt3 d = vec3::unit(vec3::sub(q, p), 1e-12f);
  for (int step = 0; step < 20; ++step) {
    float c2[2];
    if (!project(cam, mirror, vec3::add(p, vec3::mul(d, t)), c2)) break;
    const float c = ((c2[0] - a[0]) * ux + (c2[1] - a[1]) * uy) * line.length / line.projlen;
    if (std::fabs(x - c) <= 0.005f) break;
    t += x - c;
  }
  return t;
}

// Finds which ends lie in the window and the distances at which the line enters and leaves it. An
// enter of -1 means no entry point and a leave of length + 1 no exit point; a line that misses the
// window gets the same two values as one lying wholly inside, so only the ends' inside marks tell
// them apart.
void classifystretchline(z3dcamera* cam, const zmatrix3d* mirror, int mode, zstrline& line, const float w[4]) {
  float a[2], b[2];
  const zpt3 p = pt(line.ends[0].point), q = pt(line.ends[1].point);
  line.length = dist3d(p, q);
  const float l = line.length;
  int16_t inside[2] = {0, 0};
  if (!project(cam, mirror, p, a) || !project(cam, mirror, q, b)) {
    line.enter = -1.0f;
    line.leave = l + 1.0f;
  } else {
    line.projlen = std::hypot(b[0] - a[0], b[1] - a[1]);
    const bool firstinside = a[0] > w[0] && a[0] < w[1] && a[1] > w[2] && a[1] < w[3];
    float t0 = 0.0f, t1 = 0.0f;
    // Seen end-on the line has no usable direction in the picture, so both ends take the answer
    // for the first one.
    if (line.projlen < 0.005f) {
      line.enter = -1.0f;
      line.leave = l + 1.0f;
      inside[0] = inside[1] = firstinside ? 1 : 0;
    } else if (!clipsegment(a, b, w, &t0, &t1)) {
      line.enter = -1.0f;
      line.leave = l + 1.0f;
    } else {
      const float u0 = t0 * line.projlen, u1 = t1 * line.projlen;
      if (u0 > 0.005f) {
        line.enter = u0 * l / line.projlen;
      } else {
        line.enter = -1.0f;
        inside[0] = 1;
      }
      if (u1 < line.projlen - 0.005f) {
        line.leave = u1 * l / line.projlen;
      } else {
        line.leave = l + 1.0f;
        inside[1] = 1;
      }
      if (line.enter > 0.0f) line.enter = windowdistance(cam, mirror, line, line.enter, line.enter);
      if (line.leave < l) line.leave = windowdistance(cam, mirror, line, line.leave, line.leave);
    }
  }
  for (int k = 0; k < 2; ++k) {
    // Mode 1 writes both marks, clearing old ones. Any other mode only sets 2 where the mirrored
    // end is inside and keeps an earlier 1 elsewhere, so the plain pass has to come before the
    // mirrored one. Enter, leave and the projected length are overwritten by both, and end up
    // describing the last pass.
    if (mode == 1) line.ends[k].inside = inside[k];
    else if (inside[k] != 0) line.ends[k].inside = 2;
  }
}

// Marks the line ends against the window, and with modeb 1 against the mirrored scene too, then
// hands the marks on to the nodes.
void classifystretchlines(z3dcamera* cam, zstretchset* s) {
  for (zstrline& l : s->lines) classifystretchline(cam, nullptr, 1, l, s->window);
  s->mirrored = 0;
  s->mirror = kIdentity3d;
  if (s->modeb == 1 && !s->lines.empty()) {
    // The view turned: the scene mirrored across the centre of the designs'
    // box along the world axis the view looks most squarely across, which
    // becomes the drag direction.
    zpt3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const zstrline& l : s->lines)
      for (const zstrend& e : l.ends) {
        lo = {std::min(lo.x, e.point[0]), std::min(lo.y, e.point[1]), std::min(lo.z, e.point[2])};
        hi = {std::max(hi.x, e.point[0]), std::max(hi.y, e.point[1]), std::max(hi.z, e.point[2])};
      }
    const zpt3 v = vec3::unit(vec3::sub(pt(cam->target), pt(cam->eye)), 1e-12f);
    // The longer cross product belongs to the axis that stands more squarely to the view. Only x
    // and y are candidates, and a tie goes to y.
    const bool acrossx = vec3::len(vec3::cross(v, {1, 0, 0})) > vec3::len(vec3::cross(v, {0, 1, 0}));
    const int axis = acrossx ? 0 : 1;
    const float centre = axis == 0 ? 0.5f * (lo.x + hi.x) : 0.5f * (lo.y + hi.y);
    // Turns the identity into a reflection about the centre: a coordinate x becomes 2 * centre -
    // x, so with centre 30 a point at 10 goes to 50. It relies on the matrix having been set to
    // the identity above. The drag direction held in the set is replaced as well.
    s->mirror.m[4 * axis] = -1.0f;
    s->mirror.m[9 + axis] = 2.0f * centre;
    for (int k = 0; k < 3; ++k) s->dragdir[k] = k == axis ? 1.0f : 0.0f;
    s->mirrored = 1;
    for (zstrline& l : s->lines) classifystretchline(cam, &s->mirror, 2, l, s->window);
  }
  bool any = false;
  for (const zstrline& l : s->lines) any = any || l.ends[0].inside != 0 || l.ends[1].inside != 0;
  s->done = any ? 0 : 1;
  for (zstrline& l : s->lines)
    for (int k = 0; k < 2; ++k)
      if (l.node[k] >= 0 && l.ends[k].inside != 0) {
        zstrnode& n = s->nodes[static_cast<size_t>(l.node[k])];
        // The larger mark wins, so a node with ends marked 1 and 2 gets side 2. Sides are only
        // raised here and not cleared, which suits nodes fresh from stretchnodes, whose side is 0.
        n.side = std::max<int16_t>(n.side, l.ends[k].inside);
      }
}

// Gives each face the number of its panel group and returns how many groups there are; the numbers
// run from 0 without gaps. Two faces join when they lie in one plane within the tolerance and
// touch, and joining carries on through a chain of touching faces. The normals, reference points
// and sizes must be current.
int groupcoplanarpanels(zstretchset* s) {
  int count = 0;
  const size_t n = s->faces.size();
  std::vector<std::vector<zpt3>> corners(n);
  for (size_t k = 0; k < n; ++k) {
    corners[k] = outlinepoints3d(s->faces[k].face);
    s->faces[k].group = -1;
  }
  const float tol = s->tolerance;
  // Only faces whose scene boxes come within the tolerance can touch: the
  // pairs are found by a sweep along x.
  std::vector<std::array<float, 6>> box(n);
  for (size_t k = 0; k < n; ++k) {
    box[k] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (const zpt3& p : corners[k]) {
      const float v[3] = {p.x, p.y, p.z};
      for (int c = 0; c < 3; ++c) {
        box[k][static_cast<size_t>(c)] = std::min(box[k][static_cast<size_t>(c)], v[c]);
        box[k][static_cast<size_t>(c) + 3] = std::max(box[k][static_cast<size_t>(c) + 3], v[c]);
      }
    }
  }
  std::vector<size_t> byx(n);
  for (size_t k = 0; k < n; ++k) byx[k] = k;
  std::sort(byx.begin(), byx.end(), [&](size_t a, size_t b) { return box[a][0] < box[b][0]; });
  std::vector<std::vector<size_t>> later(n);
  for (size_t u = 0; u < n; ++u)
    for (size_t v = u + 1; v < n && box[byx[v]][0] <= box[byx[u]][3] + tol; ++v) {
      const size_t a = byx[u], b = byx[v];
      bool meet = true;
      for (size_t c = 1; c < 3 && meet; ++c) meet = box[a][c] <= box[b][c + 3] + tol && box[b][c] <= box[a][c + 3] + tol;
      // Pairs are stored under the lower face number and sorted below, so group numbers depend on
      // the order of the faces and not on that of the sweep.
      if (meet) later[std::min(a, b)].push_back(std::max(a, b));
    }
  for (size_t i = 0; i < n; ++i) {
    std::sort(later[i].begin(), later[i].end());
    for (size_t j : later[i]) {
      zstrface& a = s->faces[i];
      zstrface& b = s->faces[j];
      if (a.group >= 0 && a.group == b.group) continue;
      const zpt3 na = pt(a.normal), nb = pt(b.normal);
      // For a pair with a bent face a rough test comes first: the spheres around the two outlines
      // must come within the tolerance of each other. The plane and normal tests below still apply
      // to it.
      if (a.bent != 0 || b.bent != 0) {
        zpt3 ca, cb;
        float ra = 0, rb = 0;
        if (!sphereof(corners[i], &ca, &ra) || !sphereof(corners[j], &cb, &rb)) continue;
        if (!(dist3d(ca, cb) < ra + rb + tol)) continue;
      } else if (std::fabs(vec3::dot(na, nb)) < 0.95f) {
        continue;
      }
      // The larger face sets the plane and the smaller is measured against it, since a small error
      // in the normal of a small face would tell more at a distance.
      const zstrface& ref = a.size >= b.size ? a : b;
      const zstrface& other = a.size >= b.size ? b : a;
      const zpt3 rn = pt(ref.normal);
      if (std::fabs(vec3::dot(vec3::sub(pt(other.ref3), pt(ref.ref3)), rn)) > tol) continue;
      if (std::fabs(vec3::dot(rn, pt(other.normal))) < 0.95f) continue;
      if (!facestouch(corners[i], corners[j], tol)) continue;
      if (a.group < 0 && b.group < 0) {
        a.group = b.group = count++;
      } else if (a.group < 0) {
        a.group = b.group;
      } else if (b.group < 0) {
        b.group = a.group;
      } else {
        // Two existing groups merge under the lower number, and higher numbers close the gap. Of
        // five groups, merging 1 and 3 turns 3 into 1 and 4 into 3, and leaves four.
        const int32_t lo = std::min(a.group, b.group), hi = std::max(a.group, b.group);
        for (zstrface& f : s->faces) {
          if (f.group == hi) f.group = lo;
          else if (f.group > hi) --f.group;
        }
        --count;
      }
    }
    // By now every pair containing this face with a lower one, and every pair it leads, has been
    // tried, so a face still alone starts its own group if no later merge is pending on it.
    if (s->faces[i].group < 0) s->faces[i].group = count++;
  }
  return count;
}

// Returns 0 for a group the stretch leaves alone, 1 or 2 for one moving rigidly with that side,
// and 4 for one that deforms; edge-on groups are told apart later. The sides of the nodes must be
// set, and the corner counts are stored for the choice of majority.
int classifypanel(zstretchset* s, zstrgroup& g, int bends) {
  int a = 0, i = 0;
  for (int32_t n : g.corners) {
    const int16_t side = s->nodes[static_cast<size_t>(n)].side;
    if (side == 1) ++a;
    else if (side == 2) ++i;
  }
  const int all = static_cast<int>(g.corners.size());
  g.counts[0] = static_cast<int16_t>(a);
  g.counts[1] = static_cast<int16_t>(i);
  g.counts[2] = static_cast<int16_t>(all);
  if ((a == 0 && i == 0) || all <= 1) return 0;
  if (a == all) return 1;
  if (i == all) return 2;
  if (all == 2) return 0;
  const std::vector<std::pair<float, float>> poly = cornerpolygon(s, g, 0);
  float perimeter = 0.0f;
  const float area = std::fabs(polygonarea(poly, &perimeter));
  // A sliver, whose area is at most 0.025 of its perimeter, is not worth deforming and is left at
  // 0, unless two or more bent faces belong to the group.
  if (bends < 2 && !(area > 0.025f * perimeter)) return 0;
  if (bends >= 2 || (a > 0 && i > 0)) return 4;
  // Side 1 or 2 needs more than half of the corners. A panel with two of its four corners in the
  // window has no majority and returns 0, although stretchgradient may still make it deformed from
  // its neighbours' weights.
  const int side = 2 * a > all ? 1 : 2 * i > all ? 2 : 0;
  if (side == 0) return 0;
  const float part = std::fabs(polygonarea(cornerpolygon(s, g, side), nullptr));
  // The moving corners must span at least three quarters of the area for the panel to move
  // rigidly. Three corners of a 100 by 50 rectangle form a triangle of 2500 out of 5000, so it
  // deforms instead.
  return part >= 0.75f * area ? side : 4;
}

// Moves the handle onto the nearest corner if that lies closer than 2.5 * caliper + 2.5; a caliper
// of 3 gives a reach of 10. handleindex is then a position in g.corners, not a node number, or -1
// when nothing is near. The caller must set the handle and the caliper first.
void panelhandlesnap(const zstretchset* s, zstrgroup& g) {
  float best = 1e10f;
  int32_t at = -1;
  for (size_t k = 0; k < g.corners.size(); ++k) {
    const float d = dist3d(pt(s->nodes[static_cast<size_t>(g.corners[k])].p3), pt(g.handle));
    if (d < best) {
      best = d;
      at = static_cast<int32_t>(k);
    }
  }
  if (at >= 0 && best < 2.5f * g.caliper + 2.5f) {
    put(pt(s->nodes[static_cast<size_t>(g.corners[static_cast<size_t>(at)])].p3), g.handle);
    g.handleindex = at;
  } else {
    g.handleindex = -1;
  }
}

// Compares the present node distance of each line with its stored length and returns the worst
// change as a number of at most 1. Ratios of 0.9 and 1.25 give the smaller of 0.9 and 1 / 1.25,
// thus 0.8; without a change the result is 1.
float stretchratio(const zstretchset* s) {
  float lo = 1.0f, hi = 1.0f;
  for (const zstrline& l : s->lines) {
    if (l.node[0] < 0 || l.node[1] < 0 || l.length <= 0.0f) continue;
    const float d = dist3d(pt(s->nodes[static_cast<size_t>(l.node[0])].p3), pt(s->nodes[static_cast<size_t>(l.node[1])].p3));
    const float r = d / l.length;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  return std::min(lo, 1.0f / hi);
}

void dropparallelduplicates(const zstretchset* s, float caliper, std::vector<int32_t>& lines) {
  const float w = 2.5f * caliper + 2.5f;
  auto nodept = [&](const zstrline& l, int k) { return pt(s->nodes[static_cast<size_t>(l.node[k])].p3); };
  // The search starts over after each removal, since the positions of the remaining lines have
  // shifted. It ends because the list gets shorter each time.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (size_t r = 0; r < lines.size() && !dropped; ++r)
      for (size_t t = r + 1; t < lines.size() && !dropped; ++t) {
        const zstrline& a = s->lines[static_cast<size_t>(lines[r])];
        const zstrline& b = s->lines[static_cast<size_t>(lines[t])];
        if (a.node[0] < 0 || a.node[1] < 0 || b.node[0] < 0 || b.node[1] < 0) continue;
        const zpt3 a0 = nodept(a, 0), a1 = nodept(a, 1);
        const zpt3 da = vec3::unit(vec3::sub(a1, a0), 1e-12f);
        zpt3 b0 = nodept(b, 0), b1 = nodept(b, 1);
        const zpt3 db = vec3::unit(vec3::sub(b1, b0), 1e-12f);
        const float c = vec3::dot(da, db);
        if (std::fabs(c) <= 0.95f) continue;
        // The second line is turned to run the same way as the first, so that the overlap below
        // can be read from its start and end.
        if (c < 0.0f) std::swap(b0, b1);
        auto off = [&](zpt3 p) {
          const zpt3 v = vec3::sub(p, a0);
          return vec3::len(vec3::sub(v, vec3::mul(da, vec3::dot(v, da))));
        };
        if (off(b0) > w || off(b1) > w) continue;
        const float la = dist3d(a0, a1);
        const float sb = vec3::dot(vec3::sub(b0, a0), da), eb = vec3::dot(vec3::sub(b1, a0), da);
        // The lines must overlap by more than w along the first one; lines that merely follow one
        // another on the same axis are both kept. Of two that overlap, the one with the shorter
        // stored length goes, and at equal length the later one.
        if (!(sb < la - w && eb > w)) continue;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a.length < b.length ? r : t));
        dropped = true;
      }
  }
}

// Returns the quadrilateral whose opposite sides are the two lines, as a loop the caller must
// free. Both ways of connecting the ends are tried: for (0,0)-(10,0) and (0,5)-(10,5) one gives an
// area of 50, the other crosses itself and gives 0, so the larger wins. A loop of negative area is
// reversed, so the result always has the same orientation.
zitem* quadbetweenlines(const float a[4], const float b[4]) {
  zitem* best = nullptr;
  float bestarea = -1.0f;
  for (int pairing = 0; pairing < 2; ++pairing) {
    const float b0x = pairing == 0 ? b[2] : b[0], b0y = pairing == 0 ? b[3] : b[1];
    const float b1x = pairing == 0 ? b[0] : b[2], b1y = pairing == 0 ? b[1] : b[3];
    zitem* loop = nullptr;
    zitem* tail = nullptr;
    appenditemtail(newlinexy(a[0], a[1], a[2], a[3]), &loop, &tail);
    appenditemtail(newlinexy(a[2], a[3], b0x, b0y), &loop, &tail);
    appenditemtail(newlinexy(b0x, b0y, b1x, b1y), &loop, &tail);
    appenditemtail(newlinexy(b1x, b1y, a[0], a[1]), &loop, &tail);
    const float area = calcchainarea(loop);
    if (area < 0.0f) reverseitemlist(&loop);
    if (std::fabs(area) > bestarea) {
      idelitemlist_impl(&best);
      best = loop;
      bestarea = std::fabs(area);
    } else {
      idelitemlist_impl(&loop);
    }
  }
  return best;
}

// Removes lines that say nothing new about the group's shape. A line is tested only against those
// still in the list, so an earlier removal can save a later line, and the order of the list
// matters.
void reducegrouplines(const zstretchset* s, float x, std::vector<int32_t>& lines) {
  for (size_t k = 0; k < lines.size();) {
    const zseg g = segof(s, lines[k]);
    const zstrline& lk = s->lines[static_cast<size_t>(lines[k])];
    bool drop = false;
    // An end lying on the middle of another line.
    for (size_t i = 0; i < lines.size() && !drop; ++i) {
      if (i == k) continue;
      const zseg h = segof(s, lines[i]);
      for (const zcoord_tag& e : {g.a, g.b}) {
        float off = 0, pos = 0;
        along(h, e, &off, &pos);
        // Ends closer than x to the other line's own ends do not count, otherwise lines meeting in
        // a common corner would remove each other.
        if (std::fabs(off) < x && pos > x && pos < h.length - x) drop = true;
      }
    }
    if (!drop) {
      // Inside the band of a longer line and lines across it.
      const float c = g.length;
      const zcoord_tag m{(g.a.x + g.b.x) * 0.5f, (g.a.y + g.b.y) * 0.5f};
      int best = -1;
      float bestoff = 1e30f;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i == k) continue;
        const zseg h = segof(s, lines[i]);
        // Only lines more than 1.3 times as long, and on a common face, can make this one
        // redundant. The nearest of them, level with its middle, becomes the base line for the
        // offsets below.
        if (!(h.length > 1.3f * c) || !sharefaces(lk, s->lines[static_cast<size_t>(lines[i])])) continue;
        float off = 0, pos = 0;
        along(h, m, &off, &pos);
        if (pos > 0.3f * c - 0.005f && pos < h.length - (0.3f * c - 0.005f) && std::fabs(off) < bestoff) {
          bestoff = std::fabs(off);
          best = static_cast<int>(i);
        }
      }
      if (best >= 0) {
        const zseg h = segof(s, lines[static_cast<size_t>(best)]);
        float o1 = 0, p1 = 0, o2 = 0, p2 = 0;
        along(h, g.a, &o1, &p1);
        along(h, g.b, &o2, &p2);
        // The band is the range of offsets the line covers from the base line, narrowed by 0.1 on
        // both sides. If it covers 4 to 6, the band is 4.1 to 5.9: the base line at 0 lies below,
        // another long line at 10 lies above, and the line between them is dropped.
        const float bandlo = std::min(o1, o2) + 0.1f, bandhi = std::max(o1, o2) - 0.1f;
        const float centre = 0.5f * (p1 + p2);
        bool below = false, above = false;
        for (size_t i = 0; i < lines.size(); ++i) {
          if (i == k) continue;
          const zseg t = segof(s, lines[i]);
          if (!(t.length > 1.3f * c) || !sharefaces(lk, s->lines[static_cast<size_t>(lines[i])])) continue;
          float to1 = 0, tp1 = 0, to2 = 0, tp2 = 0;
          along(h, t.a, &to1, &tp1);
          along(h, t.b, &to2, &tp2);
          // Counts only lines that pass the middle of the tested one, that is with one end before
          // it and one behind.
          if (!((tp1 - centre) * (tp2 - centre) < 0.0f)) continue;
          if (std::min(to1, to2) < bandlo) below = true;
          if (std::max(to1, to2) > bandhi) above = true;
        }
        drop = below && above;
      }
    }
    if (!drop) {
      // Between two lines of its faces that share a face themselves, across
      // the quadrilateral they span.
      const zcoord_tag m{(g.a.x + g.b.x) * 0.5f, (g.a.y + g.b.y) * 0.5f};
      for (size_t i = 0; i < lines.size() && !drop; ++i) {
        const zstrline& li = s->lines[static_cast<size_t>(lines[i])];
        if (i == k || !sharefaces(lk, li)) continue;
        for (size_t j = i + 1; j < lines.size() && !drop; ++j) {
          const zstrline& lj = s->lines[static_cast<size_t>(lines[j])];
          if (j == k || !sharefaces(lk, lj) || !sharefaces(li, lj)) continue;
          zitem* quad = quadbetweenlines(li.line, lj.line);
          // The middle and the second end must lie in the quadrilateral, and both must also
          // project onto the side of it nearest to the middle. The loop is freed after that, so
          // the item found must not be used further down.
          if (insideoron(quad, m, 0.1f) && insideoron(quad, g.b, 0.1f)) {
            zitem* n = nearestitem(quad, m, nullptr, nullptr);
            drop = n != nullptr && withinitem(n, m, 0.1f) && withinitem(n, g.b, 0.1f);
          }
          idelitemlist_impl(&quad);
        }
      }
    }
    // After a removal k stays, as the next line has moved into its place.
    if (drop) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
    else ++k;
  }
}

// Returns the index of the minority corner that pulls the group most clearly, or -1 if there are
// fewer than two or none scores above 3.2. With far (0,0) and centre (10,0), a corner at (10,10)
// scores (1.4 * 14.14 + 10) / (10 - 7), about 9.9, and is taken; one at (5,0) scores (7 + 5) /
// 6.5, about 1.8, and is not. Corners far beyond the majority's spread get a negative divisor and
// lose.
int deformedpullpoint(const float far[2], const float centre[2], const std::vector<std::array<float, 2>>& minority) {
  if (minority.size() < 2) return -1;
  const float t = std::hypot(far[0] - centre[0], far[1] - centre[1]);
  float best = -1e30f;
  int at = -1;
  for (size_t k = 0; k < minority.size(); ++k) {
    const std::array<float, 2>& q = minority[k];
    const float qc = std::hypot(q[0] - centre[0], q[1] - centre[1]);
    const float den = t - 0.7f * qc;
    // A corner as far out as the spread of the majority says nothing.
    if (!(std::fabs(den) > 1e-6f)) continue;
    const float l = (1.4f * std::hypot(q[0] - far[0], q[1] - far[1]) + qc) / den;
    if (l > best) {
      best = l;
      at = static_cast<int>(k);
    }
  }
  return best > 3.2f ? at : -1;
}

// Gives a group that was left alone or rigid a slope of weights when its corners took different
// weights from neighbouring groups. If it succeeds the group becomes class 4 and graded; when it
// returns false nothing in the group has changed. The source marks must have been set by
// stretchweights.
bool stretchgradient(zstretchset*, zstrgroup& g, const float view[3]) {
  float b = -1e30f, c = 1e30f;
  int hi = -1, lo = -1;
  for (size_t k = 0; k < g.entries.size(); ++k) {
    const zstrentry& e = g.entries[k];
    if (e.source < 0) continue;
    if (e.weight > b) {
      b = e.weight;
      hi = static_cast<int>(k);
    }
    if (e.weight < c) {
      c = e.weight;
      lo = static_cast<int>(k);
    }
  }
  if (hi < 0 || !(b > c) || g.face == nullptr) return false;
  const zstrentry& low = g.entries[static_cast<size_t>(lo)];
  const zstrentry& high = g.entries[static_cast<size_t>(hi)];
  // The view direction carried 10 units from the low corner and back onto
  // the face gives the direction the weights rise along.
  const zpt3 l3 = xformflatpt(low.p2[0], low.p2[1], g.face->facetransform);
  float q[2];
  toface(g.face, vec3::add(l3, vec3::mul(vec3::unit(pt(view), 1e-12f), 10.0f)), q);
  float dir[2] = {q[0] - low.p2[0], q[1] - low.p2[1]};
  const float step = std::hypot(dir[0], dir[1]);
  // Of the 10 units carried, at most 2 are left in the plane when the view looks almost squarely
  // onto the face, which gives no reliable direction.
  if (step <= 2.0f) return false;
  dir[0] /= step;
  dir[1] /= step;
  const float l = (high.p2[0] - low.p2[0]) * dir[0] + (high.p2[1] - low.p2[1]) * dir[1];
  if (l <= 0.1f) return false;
  for (zstrentry& e : g.entries) {
    // A straight line through the lowest and the highest weight. With weights 0.2 and 1 and 40
    // between them, an entry 20 along gets 0.8 / 40 * 20 + 0.2 = 0.6. This replaces the weights of
    // the group's own corners as well, cut to 0 to 1.
    const float w = (b - c) / l * ((e.p2[0] - low.p2[0]) * dir[0] + (e.p2[1] - low.p2[1]) * dir[1]) + c;
    e.weight = std::clamp(w, 0.0f, 1.0f);
  }
  g.low[0] = low.p2[0];
  g.low[1] = low.p2[1];
  g.high[0] = high.p2[0];
  g.high[1] = high.p2[1];
  g.sdir[0] = dir[0];
  g.sdir[1] = dir[1];
  put(l3, g.ref);
  put(xformflatpt(high.p2[0], high.p2[1], g.face->facetransform), g.centre);
  // A point 10 units across the rising direction in the flat face, so dragdir lies in the panel's
  // plane and square to the direction of the weights.
  const zpt3 side = xformflatpt(low.p2[0] - 10.0f * dir[1], low.p2[1] + 10.0f * dir[0], g.face->facetransform);
  put(vec3::unit(vec3::sub(side, l3), 1e-12f), g.dragdir);
  g.handleentry = static_cast<int16_t>(lo);
  g.span = l;
  g.klass = 4;
  g.graded = 1;
  return true;
}

// Sets the share of the drag each entry takes. It runs in three rounds, each needing the last one
// complete: own weights, then one common weight per shared node, then slopes for the groups that
// were not deforming.
void stretchweights(zstretchset* s, const float view[3]) {
  for (zstrgroup& g : s->groups) {
    g.span = std::fabs((g.high[0] - g.low[0]) * g.sdir[0] + (g.high[1] - g.low[1]) * g.sdir[1]);
    for (zstrentry& e : g.entries) {
      // With modea 1 a class 3 to 5 group gets whole steps, 1 for a corner in the window and 0
      // otherwise. In other modes it gets the position between its low and high point, which may
      // fall outside 0 to 1 for corners beyond them.
      const bool graded = g.klass == 6 || (s->modea != 1 && g.klass >= 3);
      if (graded && g.span > 0.0f)
        e.weight = ((e.p2[0] - g.low[0]) * g.sdir[0] + (e.p2[1] - g.low[1]) * g.sdir[1]) / g.span;
      else
        e.weight = e.node >= 0 && s->nodes[static_cast<size_t>(e.node)].side > 0 ? 1.0f : 0.0f;
      e.source = -1;
    }
  }
  // A node of several groups takes the weight of the one chosen by span.
  std::vector<std::vector<std::pair<size_t, size_t>>> atnode(s->nodes.size());  // group, entry
  for (size_t g = 0; g < s->groups.size(); ++g)
    for (size_t e = 0; e < s->groups[g].entries.size(); ++e) {
      const int32_t n = s->groups[g].entries[e].node;
      if (n >= 0 && static_cast<size_t>(n) < atnode.size()) atnode[static_cast<size_t>(n)].emplace_back(g, e);
    }
  for (size_t n = 0; n < s->nodes.size(); ++n) {
    const std::vector<std::pair<size_t, size_t>>& at = atnode[n];
    if (at.size() < 2) continue;
    size_t chosen = 0;
    for (size_t k = 1; k < at.size(); ++k) {
      const float sk = s->groups[at[k].first].span, sc = s->groups[at[chosen].first].span;
      // With modea 1 the group of the smallest span decides, otherwise that of the largest; at
      // equal spans the first one stays. The others take its weight, so that a corner shared by
      // several panels moves as one point.
      if (s->modea == 1 ? sk < sc : sk > sc) chosen = k;
    }
    const float w = s->groups[at[chosen].first].entries[at[chosen].second].weight;
    for (size_t k = 0; k < at.size(); ++k) {
      if (k == chosen) continue;
      zstrentry& e = s->groups[at[k].first].entries[at[k].second];
      e.weight = w;
      // The source names the deciding group, and stretchgradient takes only such entries as
      // evidence of a slope.
      e.source = static_cast<int16_t>(at[chosen].first);
    }
  }
  for (zstrgroup& g : s->groups)
    if (g.klass <= 2) stretchgradient(s, g, view);
}

// Lays each line the window cuts back along its own direction, then moves along the untouched
// lines hanging on its moving end. Only the ends' work points change.
void propagatestretch(zstretchset* s, const float dragdir[3]) {
  const zpt3 dd = pt(dragdir);
  for (size_t k = 0; k < s->lines.size(); ++k) {
    zstrline& l = s->lines[k];
    if ((l.ends[0].inside != 0) == (l.ends[1].inside != 0) || !(l.length > 0.005f) || l.kind != 1) continue;
    // Fixed is the end outside the window and free the one inside it, which is the end that gets
    // placed.
    const int fixed = l.ends[0].inside != 0 ? 1 : 0, free = 1 - fixed;
    const zpt3 v = vec3::sub(pt(l.ends[1].work), pt(l.ends[0].work));
    const float scale = l.scale != 0.0f ? l.scale : 1.0f;
    const float d = vec3::dot(v, dd) / scale;
    const zpt3 dir = pt(l.dir);
    const zpt3 start = pt(l.ends[free].point);
    // The line's extent along the drag, divided by its scale, is laid off from the fixed end along
    // the line's own direction. If line and drag both run along x, with the free end 30 ahead and
    // a scale of 0.5, it ends up 60 ahead. A scale of 0 is read as 1.
    const zpt3 moved = vec3::add(pt(l.ends[fixed].work), vec3::mul(dir, free == 1 ? d : -d));
    const zpt3 shift = vec3::sub(moved, pt(l.ends[free].work));
    put(moved, l.ends[free].work);
    for (size_t j = 0; j < s->lines.size(); ++j) {
      zstrline& o = s->lines[j];
      // Only lines with both ends inside that are not stretched themselves follow. Their ends are
      // matched by the undragged points, so earlier moves do not change what hangs together, and
      // shifts from several stretched lines add up.
      if (j == k || o.kind == 1 || o.ends[0].inside == 0 || o.ends[1].inside == 0) continue;
      for (zstrend& e : o.ends)
        if (dist3d(pt(e.point), start) < 0.8f) put(vec3::add(pt(e.work), shift), e.work);
    }
  }
}

// Works out by how much a deformed panel grows when its moving end follows the drag while the
// other end stays. Groups of another class, graded ones and those without a majority come back
// unlengthened.
zpanellength panellengthchange(const zstretchset* s, const zstrgroup& g, const float dragdir[3], float amount) {
  zpanellength r;
  if (g.klass != 4 || g.graded != 0 || g.corners.empty() || (g.majority != 1 && g.majority != 2)) return r;
  const zpt3 n = vec3::unit(pt(g.normal), 1e-12f);
  const zpt3 a = vec3::unit(pt(dragdir), 1e-12f);
  // Takes the part of the drag that lies in the panel's plane as the direction to lengthen along.
  const zpt3 in = vec3::sub(a, vec3::mul(n, vec3::dot(a, n)));
  const float c = vec3::len(in);
  // A drag square to the panel gives it no direction to lengthen along.
  if (!(c > 1e-3f)) return r;
  zpt3 u = vec3::mul(in, 1.0f / c);
  // From the staying end towards the moving one: the corners of its
  // majority side against the others.
  float moving = 0.0f, other = 0.0f, lo = 1e30f, hi = -1e30f;
  int nm = 0, no = 0;
  for (int32_t k : g.corners) {
    const zstrnode& node = s->nodes[static_cast<size_t>(k)];
    const float p = vec3::dot(pt(node.p3), u);
    lo = std::min(lo, p);
    hi = std::max(hi, p);
    if (node.side == g.majority) moving += p, ++nm;
    else other += p, ++no;
  }
  if (nm == 0 || no == 0) return r;
  // Points the direction from the mean of the staying corners to that of the moving ones, so that
  // a positive drag against it shortens the panel.
  if (moving / static_cast<float>(nm) < other / static_cast<float>(no)) u = vec3::mul(u, -1.0f);
  const float length = hi - lo;
  if (!(length > 0.005f)) return r;
  // The moving end goes d along the drag and keeps its height e off it.
  const float cu = vec3::dot(u, a);
  // The panel is a slanted line whose run along the drag changes and whose height off it stays.
  // With length 100, a cosine of 0.8 and an amount of 20, the run goes from 80 to 100, the height
  // is 60, and the new length is about 116.6, a change of 16.6 and not 20.
  const float d = length * cu + (g.majority == 2 ? -amount : amount);
  const float e = length * std::sqrt(std::max(0.0f, 1.0f - cu * cu));
  r.lengthens = true;
  r.along[0] = u.x;
  r.along[1] = u.y;
  r.along[2] = u.z;
  r.length = length;
  r.change = std::sqrt(d * d + e * e) - length;
  return r;
}

// The end of a deformed group farthest across its hinge: the hinge runs
// through the reference point across the drag direction, so the corner (or
// the high point) reaching farthest along that direction is the end that
// rises. The high point alone may lie on the hinge itself.
static zpt3 hingefarend(const zstretchset* s, const zstrgroup& g) {
  const zpt3 high = xformflatpt(g.high[0], g.high[1], g.face->facetransform);
  const zpt3 n = vec3::unit(pt(g.normal), 1e-12f);
  const zpt3 a = pt(g.dragdir);
  const zpt3 u = vec3::unit(vec3::sub(a, vec3::mul(n, vec3::dot(a, n))), 1e-12f);
  // If the group's drag direction stands square to its plane, nothing of it is left in the plane
  // to measure along, and the high point is used.
  if (!(vec3::len(u) > 0.5f)) return high;
  const zpt3 ref = pt(g.ref);
  float ext = vec3::dot(vec3::sub(high, ref), u);
  for (int32_t k : g.corners) {
    if (k < 0 || static_cast<size_t>(k) >= s->nodes.size()) continue;
    const float p = vec3::dot(vec3::sub(pt(s->nodes[static_cast<size_t>(k)].p3), ref), u);
    // The sign is kept, since the farthest corner may lie on either side of the hinge.
    if (std::fabs(p) > std::fabs(ext)) ext = p;
  }
  if (!(std::fabs(ext) > 0.005f)) return high;
  return vec3::add(ref, vec3::mul(u, ext));
}

// Places each group for one drag amount. It reads the set-up's reference points and normals and
// writes only moved, movednormal, hinge and the turns, so it can be called with any amount in any
// order without errors adding up.
void movepanelgroups(zstretchset* s, const float dragdir[3], float amount) {
  // Every step measures the turns from the set-up's panels again.
  for (zstrdesign& d : s->designs) d.angle = 0.0f;
  s->slope = 0.0f;
  for (size_t gi = 0; gi < s->groups.size(); ++gi) {
    zstrgroup& g = s->groups[gi];
    // Side 1 moves with the drag and side 2 against it. Groups of other classes keep their
    // reference point and, from class 3 on, turn about it.
    const float f = g.klass == 1 ? amount : g.klass == 2 ? -amount : 0.0f;
    put(vec3::add(pt(g.ref), vec3::mul(pt(dragdir), f)), g.moved);
    for (int k = 0; k < 3; ++k) g.movednormal[k] = g.normal[k], g.hinge[k] = 0.0f;
    if (g.klass < 3 || g.face == nullptr) continue;
    // A deformed group turns about its hinge (across its direction in its
    // plane) as its far end moves with the drag.
    const zpt3 n = vec3::unit(pt(g.normal), 1e-12f);
    const float sign = g.majority == 2 ? -1.0f : 1.0f;
    // A panel that lengthens as a whole turns about the hinge across the
    // direction it lengthens along, its moving end taken by the drag.
    const zpanellength law = panellengthchange(s, g, dragdir, amount);
    const zpt3 axis = vec3::unit(vec3::cross(n, law.lengthens ? pt(law.along) : pt(g.dragdir)), 1e-12f);
    const zpt3 far = law.lengthens ? vec3::add(pt(g.moved), vec3::mul(pt(law.along), law.length)) : hingefarend(s, g);
    const zpt3 to = vec3::unit(vec3::sub(vec3::add(far, vec3::mul(pt(dragdir), sign * amount)), pt(g.moved)), 1e-12f);
    // The new normal is square to the hinge and to the line from the hinge to the moved far end,
    // turned to the old normal's side so that the panel does not flip over.
    zpt3 m = vec3::unit(vec3::cross(axis, to), 1e-12f);
    if (vec3::dot(m, n) < 0.0f) m = vec3::mul(m, -1.0f);
    if (vec3::len(m) > 0.5f) put(m, g.movednormal);
    if (g.klass != 4 || !(vec3::len(m) > 0.5f)) continue;
    // A true turn about the hinge (not a twist) of a deformed panel is the
    // turn of the designs owning it (a follower of the handle turns with
    // the handle's panel, not its design); positive when the far end rises
    // to the normal's side. The handle's panel gives the stretch its slope.
    const zpt3 c = vec3::cross(n, m);
    const float l = vec3::len(c);
    // The length of the cross product is the sine of the turn. Turns below 0.0005 are ignored, and
    // so are those whose axis strays from the hinge.
    if (!(l > 5e-4f) || !(std::fabs(vec3::dot(c, axis)) > 0.999f * l)) continue;
    const float turn = vec3::dot(c, axis) < 0.0f ? std::asin(std::min(l, 1.0f)) : -std::asin(std::min(l, 1.0f));
    put(axis, g.hinge);
    for (int32_t fi : g.faces) {
      if (fi < 0 || static_cast<size_t>(fi) >= s->faces.size()) continue;
      // A design owning several turning groups keeps the turn of the last one in group order.
      for (zstrdesign& d : s->designs)
        if (d.design == s->faces[static_cast<size_t>(fi)].design) d.angle = turn;
    }
    // For a panel reaching 100 from its hinge and a drag of 10 square to it, the slope is 0.1 in
    // size.
    if (static_cast<int32_t>(gi) == s->handlegroup) s->slope = std::tan(turn);
  }
}

// Attaches nodes to groups whose plane they lie close to, beyond the groups they are corners of.
// Each attachment adds an entry to the group but no corner, so from here on entries can outnumber
// corners; the first ones still match corner by corner. A threshold that is not positive attaches
// nothing.
void attachnodestogroups(zstretchset* s, float threshold) {
  if (!(threshold > 0.0f) || s->groups.empty() || s->nodes.empty()) return;
  // The nodes in a grid of cells about as large as the groups, so that
  // each group looks only at the nodes near its box.
  std::vector<std::array<float, 6>> box(s->groups.size());
  double extent = 0.0;
  for (size_t g = 0; g < s->groups.size(); ++g) {
    box[g] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (int32_t c : s->groups[g].corners)
      for (size_t k = 0; k < 3; ++k) {
        box[g][k] = std::min(box[g][k], s->nodes[static_cast<size_t>(c)].p3[k]);
        box[g][k + 3] = std::max(box[g][k + 3], s->nodes[static_cast<size_t>(c)].p3[k]);
      }
    if (box[g][0] <= box[g][3]) extent += std::max({box[g][3] - box[g][0], box[g][4] - box[g][1], box[g][5] - box[g][2]});
  }
  const float cellsize = std::max(4.0f * threshold, static_cast<float>(extent / static_cast<double>(s->groups.size())));
  auto key = [&](float x, float y, float z) {
    const int64_t a = static_cast<int64_t>(std::floor(x / cellsize)), b = static_cast<int64_t>(std::floor(y / cellsize)),
                  c = static_cast<int64_t>(std::floor(z / cellsize));
    // Different cells may get the same key. That only brings a few extra nodes into a group's
    // list, which the distance tests below sort out.
    return (a * 73856093) ^ (b * 19349663) ^ (c * 83492791);
  };
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  for (size_t n = 0; n < s->nodes.size(); ++n) {
    const float* p = s->nodes[n].p3;
    cells[key(p[0], p[1], p[2])].push_back(static_cast<int32_t>(n));
  }
  std::vector<int32_t> seen(s->nodes.size(), -1);
  for (size_t gi = 0; gi < s->groups.size(); ++gi) {
    zstrgroup& g = s->groups[gi];
    if (g.face == nullptr || box[gi][0] > box[gi][3]) continue;
    const zpt3 nrm = vec3::unit(pt(g.normal), 1e-12f);
    const int64_t lo[3] = {static_cast<int64_t>(std::floor((box[gi][0] - threshold) / cellsize)),
                           static_cast<int64_t>(std::floor((box[gi][1] - threshold) / cellsize)),
                           static_cast<int64_t>(std::floor((box[gi][2] - threshold) / cellsize))};
    const int64_t hi[3] = {static_cast<int64_t>(std::floor((box[gi][3] + threshold) / cellsize)),
                           static_cast<int64_t>(std::floor((box[gi][4] + threshold) / cellsize)),
                           static_cast<int64_t>(std::floor((box[gi][5] + threshold) / cellsize))};
    // A huge box would walk empty cells: such a group looks at all nodes.
    const bool all = (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > static_cast<int64_t>(cells.size());
    std::vector<int32_t> near;
    if (all) {
      for (size_t n = 0; n < s->nodes.size(); ++n) near.push_back(static_cast<int32_t>(n));
    } else {
      for (int64_t a = lo[0]; a <= hi[0]; ++a)
        for (int64_t b = lo[1]; b <= hi[1]; ++b)
          for (int64_t c = lo[2]; c <= hi[2]; ++c) {
            // Asks with the middle of the cell, so that rounding cannot push the key into a
            // neighbouring cell.
            auto it = cells.find(key((static_cast<float>(a) + 0.5f) * cellsize, (static_cast<float>(b) + 0.5f) * cellsize,
                                     (static_cast<float>(c) + 0.5f) * cellsize));
            if (it == cells.end()) continue;
            for (int32_t n : it->second)
              if (seen[static_cast<size_t>(n)] != static_cast<int32_t>(gi)) {
                seen[static_cast<size_t>(n)] = static_cast<int32_t>(gi);
                near.push_back(n);
              }
          }
    }
    for (int32_t ni : near) {
      zstrnode& n = s->nodes[static_cast<size_t>(ni)];
      // A node has room for three groups, so once full it takes no more, and earlier groups have
      // precedence.
      if (n.nattach >= 3) continue;
      bool skip = false;
      for (int k = 0; k < n.nattach && !skip; ++k) {
        // A group already attached is left out, and so is one nearly parallel to an attached
        // group, since its plane would say almost the same about where the node lies.
        if (n.groups[k] == static_cast<int32_t>(gi)) skip = true;
        else if (n.groups[k] >= 0 &&
                 std::fabs(vec3::dot(nrm, pt(s->groups[static_cast<size_t>(n.groups[k])].normal))) > 0.85f)
          skip = true;
      }
      if (skip) continue;
      const float u = vec3::dot(vec3::sub(pt(n.p3), pt(g.ref)), nrm);
      if (!(std::fabs(u) < threshold)) continue;
      float f[2];
      toface(g.face, pt(n.p3), f);
      const zcoord_tag q{f[0], f[1]};
      // Only the group's first and largest face is asked, either for its inside or for a straight
      // outline side within the threshold.
      bool on = faceinside(g.face, q) <= 1;
      for (const zitem* i = g.face->outlineitems; i != nullptr && !on; i = i->next)
        if (isline(i)) on = samplegeom::distancetoitem(asline(i)->geom, q) < threshold;
      if (!on) continue;
      n.groups[n.nattach] = static_cast<int32_t>(gi);
      n.dist[n.nattach] = u;
      ++n.nattach;
      zstrentry e;
      e.node = ni;
      e.p2[0] = f[0];
      e.p2[1] = f[1];
      g.entries.push_back(e);
    }
  }
  // Puts each node's groups in rising order with their distances alongside, which gives
  // sortnodegroups a settled order for ties.
  for (zstrnode& n : s->nodes) {
    for (int a = 1; a < n.nattach; ++a)
      for (int b = a; b > 0 && n.groups[b] < n.groups[b - 1]; --b) {
        std::swap(n.groups[b], n.groups[b - 1]);
        std::swap(n.dist[b], n.dist[b - 1]);
      }
  }
}

// Orders each node's groups with the most binding first: classes 1 to 3 count 1, class 4 and up
// count by how squarely the view looks onto them, class 0 counts 0. Equal keys keep their order,
// and each distance moves with its group.
void sortnodegroups(zstretchset* s) {
  auto keyof = [&](int32_t g) {
    if (g < 0 || static_cast<size_t>(g) >= s->groups.size()) return -1.0f;
    const zstrgroup& r = s->groups[static_cast<size_t>(g)];
    return r.klass >= 4 ? std::fabs(r.viewdot) : r.klass >= 1 ? 1.0f : 0.0f;
  };
  for (zstrnode& n : s->nodes)
    for (int a = 1; a < n.nattach; ++a)
      for (int b = a; b > 0 && keyof(n.groups[b]) > keyof(n.groups[b - 1]); --b) {
        std::swap(n.groups[b], n.groups[b - 1]);
        std::swap(n.dist[b], n.dist[b - 1]);
      }
}

// Builds the panel groups from nothing, so earlier group indices become void. The order inside
// matters: a group needs its corners before its class, its class before its direction, and the
// groups need their final order before nodes refer to them.
void buildstretchpanels(zstretchset* s, const float view[3]) {
  for (zstrface& f : s->faces) {
    f.group = -1;
    f.area = std::fabs(calcchainarea(f.face->outlineitems));
    f.size = f.area;
    if (s->doc != nullptr) makerefnew(s->doc, f.design, f.face);
  }
  const int count = groupcoplanarpanels(s);
  s->groups.assign(static_cast<size_t>(std::max(count, 0)), zstrgroup{});
  for (size_t k = 0; k < s->faces.size(); ++k)
    if (s->faces[k].group >= 0) s->groups[static_cast<size_t>(s->faces[k].group)].faces.push_back(static_cast<int32_t>(k));
  const zpt3 vw = vec3::unit(pt(view), 1e-12f);
  // A node is stamped with the number of the current group, which keeps a corner from being listed
  // twice without clearing the array for each group.
  std::vector<int32_t> stamp(s->nodes.size(), 0);
  int32_t pass = 0;
  for (zstrgroup& g : s->groups) {
    // The largest face comes first and lends the group its plane, normal, reference point and flat
    // frame.
    std::stable_sort(g.faces.begin(), g.faces.end(), [&](int32_t a, int32_t b) {
      return s->faces[static_cast<size_t>(a)].area > s->faces[static_cast<size_t>(b)].area;
    });
    int bends = 0;
    ++pass;
    for (int32_t fe : g.faces) {
      const zstrface& f = s->faces[static_cast<size_t>(fe)];
      if (f.bent != 0) ++bends;
      for (int32_t li : f.lines)
        for (int32_t n : s->lines[static_cast<size_t>(li)].node)
          if (n >= 0 && stamp[static_cast<size_t>(n)] != pass) {
            stamp[static_cast<size_t>(n)] = pass;
            g.corners.push_back(n);
          }
    }
    if (g.faces.empty()) continue;
    const zstrface& first = s->faces[static_cast<size_t>(g.faces[0])];
    g.face = first.face;
    g.design = first.design;
    for (int k = 0; k < 3; ++k) {
      g.normal[k] = first.normal[k];
      g.ref[k] = first.ref3[k];
    }
    g.sdir[0] = first.dir2[0];
    g.sdir[1] = first.dir2[1];
    // Touching panels of designs of different board: the thickest decides
    // how near lines and handles count as one.
    g.caliper = 0.0f;
    for (int32_t fe : g.faces) g.caliper = std::max(g.caliper, s->faces[static_cast<size_t>(fe)].design->reals3[1]);
    g.klass = classifypanel(s, g, bends);
    // The handle starts at the group's reference point.
    for (int k = 0; k < 3; ++k) g.handle[k] = g.ref[k];
    panelhandlesnap(s, g);
    // Rigid groups take their class as the majority; for deformed ones the more numerous side wins
    // and a tie goes to side 1.
    g.majority = static_cast<int16_t>(g.klass < 3 ? g.klass : g.counts[1] > g.counts[0] ? 2 : 1);
    g.viewdot = vec3::dot(pt(g.normal), vw);
    for (int32_t n : g.corners) {
      zstrentry e;
      e.node = n;
      toface(g.face, pt(s->nodes[static_cast<size_t>(n)].p3), e.p2);
      g.entries.push_back(e);
    }
    if (g.klass == 4) {
      // The weights run from the far majority corner across the group.
      std::vector<const zstrentry*> major, minor;
      for (const zstrentry& e : g.entries)
        (s->nodes[static_cast<size_t>(e.node)].side == g.majority ? major : minor).push_back(&e);
      for (int32_t fe : g.faces)
        for (int32_t li : s->faces[static_cast<size_t>(fe)].lines) s->lines[static_cast<size_t>(li)].mark = 2;
      if (!major.empty()) {
        float c[2] = {0, 0};
        for (const zstrentry* e : major) {
          c[0] += e->p2[0];
          c[1] += e->p2[1];
        }
        c[0] /= static_cast<float>(major.size());
        c[1] /= static_cast<float>(major.size());
        const zstrentry* far = major[0];
        for (const zstrentry* e : major)
          if (std::hypot(e->p2[0] - c[0], e->p2[1] - c[1]) > std::hypot(far->p2[0] - c[0], far->p2[1] - c[1])) far = e;
        // A minority corner well beyond the majority's spread, seen from
        // the far corner, says which way the group is pulled.
        std::vector<std::array<float, 2>> mp;
        for (const zstrentry* q : minor) mp.push_back({q->p2[0], q->p2[1]});
        const int pull = deformedpullpoint(far->p2, c, mp);
        const zstrentry* second = pull >= 0 ? minor[static_cast<size_t>(pull)] : nullptr;
        const zmatrix3d& ft = g.face->facetransform;
        const zpt3 far3 = xformflatpt(far->p2[0], far->p2[1], ft);
        const zpt3 c3 = xformflatpt(c[0], c[1], ft);
        const zpt3 fn = vec3::unit(pt(g.normal), 1e-12f);
        zpt3 dd = vec3::sub(c3, far3);
        // If the majority is a single corner, or its mean falls on the far corner, the line
        // between them has no direction, and the face's own x axis stands in.
        if (!(vec3::len(dd) > 1e-6f)) dd = vec3::rotateonly({1.0f, 0.0f, 0.0f}, ft);
        dd = vec3::unit(dd, 1e-12f);
        // The part of the face normal that is square to the line dd, turned to the side the face
        // looks to.
        zpt3 n = vec3::unit(vec3::cross(vec3::cross(dd, fn), dd), 1e-12f);
        if (vec3::dot(n, fn) < 0.0f) n = vec3::mul(n, -1.0f);
        if (!(vec3::len(n) > 0.5f)) n = fn;
        // The group stretches square to the line from its far corner to
        // the majority's centre, in its plane, unless a second point pulls
        // it.
        zpt3 drag = vec3::unit(vec3::cross(dd, n), 1e-12f);
        if (second != nullptr) {
          const zpt3 q3 = xformflatpt(second->p2[0], second->p2[1], ft);
          const zpt3 to = vec3::unit(vec3::sub(q3, far3), 1e-12f);
          if (vec3::len(to) > 0.5f) drag = to;
        }
        // The same directions in the face's own plane.
        float d2[2] = {1.0f, 0.0f};
        {
          float q[2];
          toface(g.face, vec3::add(far3, drag), q);
          d2[0] = q[0] - far->p2[0];
          d2[1] = q[1] - far->p2[1];
          const float dl = std::hypot(d2[0], d2[1]);
          if (dl > 1e-6f) {
            d2[0] /= dl;
            d2[1] /= dl;
          } else {
            d2[0] = 1.0f;
            d2[1] = 0.0f;
          }
        }
        g.low[0] = far->p2[0];
        g.low[1] = far->p2[1];
        // The high point: the majority corner farthest off the line through
        // the far corner along the drag direction; the weights rise across
        // that line towards it.
        float best = -1.0f;
        g.high[0] = far->p2[0];
        g.high[1] = far->p2[1];
        for (const zstrentry* e : major) {
          const float off = std::fabs((e->p2[0] - far->p2[0]) * d2[1] - (e->p2[1] - far->p2[1]) * d2[0]);
          if (off > best) {
            best = off;
            g.high[0] = e->p2[0];
            g.high[1] = e->p2[1];
          }
        }
        // The direction of rising weights is square to the drag in the flat face and is turned to
        // point at the high corner, so the high point does not get a negative weight.
        float sd[2] = {-d2[1], d2[0]};
        if ((g.high[0] - g.low[0]) * sd[0] + (g.high[1] - g.low[1]) * sd[1] < 0.0f) sd[0] = -sd[0], sd[1] = -sd[1];
        g.sdir[0] = sd[0];
        g.sdir[1] = sd[1];
        put(n, g.normal);
        put(far3, g.ref);
        put(c3, g.centre);
        put(drag, g.dragdir);
        // The reference point has moved to the far corner, so the handle is set again and snapped
        // a second time; the first result no longer fits.
        for (int k = 0; k < 3; ++k) g.handle[k] = g.ref[k];
        panelhandlesnap(s, g);
        g.span = std::fabs((g.high[0] - g.low[0]) * sd[0] + (g.high[1] - g.low[1]) * sd[1]);
      }
      // A panel seen within about 3 degrees of edge-on becomes class 3. This comes last, so that
      // it keeps the directions worked out for a deformed panel.
      if (std::fabs(g.viewdot) < 0.05f) g.klass = 3;
    }
  }
  // Classes lowest first, then the larger first face.
  std::vector<size_t> order(s->groups.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const zstrgroup& ga = s->groups[a];
    const zstrgroup& gb = s->groups[b];
    if (ga.klass != gb.klass) return ga.klass < gb.klass;
    const float aa = ga.faces.empty() ? 0.0f : s->faces[static_cast<size_t>(ga.faces[0])].area;
    const float ab = gb.faces.empty() ? 0.0f : s->faces[static_cast<size_t>(gb.faces[0])].area;
    // The small margin treats areas that differ only by rounding as equal, and such groups keep
    // their order.
    return aa > ab * 1.0001f;
  });
  std::vector<zstrgroup> sorted;
  std::vector<int32_t> renumber(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // Maps old group numbers to new ones. Classes 4, 1, 4 give the order 1, 0, 2, so old group 0
    // becomes 1 and old group 1 becomes 0; the faces' numbers are translated right after.
    renumber[order[k]] = static_cast<int32_t>(k);
    sorted.push_back(std::move(s->groups[order[k]]));
  }
  s->groups = std::move(sorted);
  for (zstrface& f : s->faces)
    if (f.group >= 0) f.group = renumber[static_cast<size_t>(f.group)];
  // Each corner node keeps its three least parallel groups.
  for (zstrnode& n : s->nodes) {
    // The attachments are filled from the final group numbers, so those from an earlier build have
    // to go first.
    n.nattach = 0;
    for (int k = 0; k < 3; ++k) n.groups[k] = -1;
  }
  for (size_t gi = 0; gi < s->groups.size(); ++gi) {
    const zstrgroup& g = s->groups[gi];
    for (int32_t c : g.corners) {
      zstrnode& n = s->nodes[static_cast<size_t>(c)];
      const float u = vec3::dot(vec3::sub(pt(n.p3), pt(g.ref)), pt(g.normal));
      if (n.nattach < 3) {
        n.groups[n.nattach] = static_cast<int32_t>(gi);
        n.dist[n.nattach] = u;
        ++n.nattach;
        continue;
      }
      // A fourth group competes with the three present. The one most parallel to any other is left
      // out, and at a tie the earliest: with normals x, y and z and a new x, the old x gives way
      // to the new one.
      int32_t cand[4] = {n.groups[0], n.groups[1], n.groups[2], static_cast<int32_t>(gi)};
      int worst = 3;
      float worstval = -1.0f;
      for (int a = 0; a < 4; ++a) {
        float m = 0.0f;
        for (int b = 0; b < 4; ++b)
          if (a != b)
            m = std::max(m, std::fabs(vec3::dot(pt(s->groups[static_cast<size_t>(cand[a])].normal),
                                                 pt(s->groups[static_cast<size_t>(cand[b])].normal))));
        if (m > worstval) {
          worstval = m;
          worst = a;
        }
      }
      if (worst < 3) {
        n.groups[worst] = static_cast<int32_t>(gi);
        n.dist[worst] = u;
      }
    }
  }
  // Attaching adds entries that need weights too, so the weights come last. They may raise a group
  // to class 4 without the groups being sorted again.
  attachnodestogroups(s, s->snap);
  sortnodegroups(s);
  stretchweights(s, view);
}

// Hands each face its lines, picks a main line for it and then builds the panel groups. Line
// lengths have to be set before, as the longest line wins; classifystretchline writes them.
void stretchfaces(zstretchset* s, const float view[3]) {
  std::unordered_map<const zfoldface*, std::vector<int32_t>> byface;
  for (size_t k = 0; k < s->lines.size(); ++k) {
    const zstrline& l = s->lines[k];
    if (l.facea != nullptr) byface[l.facea].push_back(static_cast<int32_t>(k));
    // A line with the same face on both sides is entered once, so it is not counted double.
    if (l.faceb != nullptr && l.faceb != l.facea) byface[l.faceb].push_back(static_cast<int32_t>(k));
  }
  for (zstrface& f : s->faces) {
    f.lines.clear();
    int bends = 0;
    auto it = byface.find(f.face);
    if (it != byface.end()) f.lines = it->second;
    for (int32_t k : f.lines) {
      const zstrline& l = s->lines[static_cast<size_t>(k)];
      if (l.fold != nullptr && l.fold->bendradius > 0.0f) ++bends;
    }
    f.nlines = static_cast<int32_t>(f.lines.size());
    f.freelines = f.nlines - bends;
    // A bend takes two slots and another line one: four lines with one bend give 5. A face with a
    // single free line and no bend gets 2.
    f.nslots = f.freelines == 1 && bends == 0 ? 2 : f.nlines + bends;
    f.mainline = -1;
    auto isfree = [&](int32_t k) {
      const zstrline& l = s->lines[static_cast<size_t>(k)];
      return l.fold == nullptr || !(l.fold->bendradius > 0.0f);
    };
    // A preset fold decides alone; if none of the face's free lines lies on it, the face stays
    // without a main line.
    if (f.presetfold != nullptr) {
      for (int32_t k : f.lines)
        if (isfree(k) && s->lines[static_cast<size_t>(k)].fold == f.presetfold) f.mainline = k;
      continue;
    }
    // The first pass takes only free lines with no group attached at either end, the second any
    // free line, and the longest wins. The attachment counts are those from before
    // buildstretchpanels below, which fills them again.
    for (int pass = 1; pass <= 3 && f.mainline < 0; ++pass) {
      float best = -1.0f;
      for (int32_t k : f.lines) {
        if (!isfree(k)) continue;
        const zstrline& l = s->lines[static_cast<size_t>(k)];
        const int a0 = l.node[0] >= 0 ? s->nodes[static_cast<size_t>(l.node[0])].nattach : 0;
        const int a1 = l.node[1] >= 0 ? s->nodes[static_cast<size_t>(l.node[1])].nattach : 0;
        if (pass == 1 && (a0 != 0 || a1 != 0)) continue;
        if (pass == 3 && (a0 <= 0 || a1 <= 0)) continue;
        if (l.length > best) {
          best = l.length;
          f.mainline = k;
        }
      }
    }
  }
  buildstretchpanels(s, view);
  markplatefaces(s);
}

// Sets thinplate on the faces whose solid is flat and returns how many entries were marked. Old
// marks are cleared first, so it can be repeated.
int markplatefaces(zstretchset* s) {
  int marked = 0;
  std::unordered_map<const zfoldface*, std::vector<size_t>> entries;
  for (size_t k = 0; k < s->faces.size(); ++k) {
    s->faces[k].thinplate = 0;
    entries[s->faces[k].face].push_back(k);
  }
  for (const zstrdesign& de : s->designs) {
    std::vector<zfacesolid> solids = designfacesolids(de.design, nullptr);
    for (const zfacesolid& fs : solids) {
      // The three faces of the solid's box in the scene: a plate shows one
      // of them more than twice as large as either other.
      const float dx = fs.box[3] - fs.box[0], dy = fs.box[4] - fs.box[1], dz = fs.box[5] - fs.box[2];
      if (!(dx >= 0.0f && dy >= 0.0f && dz >= 0.0f)) continue;
      float area[3] = {dx * dy, dy * dz, dz * dx};
      std::sort(area, area + 3);
      // A box of 100 by 60 by 3 has faces of 180, 300 and 6000, and 6000 is more than twice 300,
      // so it is a plate. A cube has three equal faces and is not.
      if (!(area[2] > 2.0f * area[1])) continue;
      auto at = entries.find(fs.face);
      if (at == entries.end()) continue;
      for (size_t k : at->second)
        if (s->faces[k].design == de.design) {
          s->faces[k].thinplate = 1;
          ++marked;
        }
    }
    // The solids made for this design are freed before the next one; only the marks are kept.
    freefacesolids(&solids);
  }
  return marked;
}

namespace {

// Pi less the angle between two normals, negated for a negative fold.
float turnangle(zpt3 a, zpt3 b, float foldangle) {
  // Equal normals give pi and normals 60 degrees apart about 2.094. The clamp keeps a product that
  // rounding pushed just past 1 inside the range of the arc cosine.
  const float t = 3.14159265f - safeacos(std::clamp(vec3::dot(a, b), -1.0f, 1.0f));
  return foldangle < 0.0f ? -t : t;
}

}  // namespace

// Lists the folds whose two panels are both known and reach far enough from the fold to show an
// angle. It needs the faces, the panel groups and the nodes' scene points. A fold that fails a
// test gets no entry.
void stretchfoldtable(zstretchset* s) {
  s->foldtable.clear();
  std::unordered_map<const zfold*, int32_t> lineof;
  // emplace keeps the first line of a fold if it has several.
  for (size_t k = 0; k < s->lines.size(); ++k)
    if (s->lines[k].fold != nullptr) lineof.emplace(s->lines[k].fold, static_cast<int32_t>(k));
  for (const zstrdesign& de : s->designs)
    for (zfold* f = de.design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->kind == 1 || f->firstface == nullptr || f->secondface == nullptr) continue;
      zstrfoldentry e;
      e.fold = f;
      e.angle = f->angle;
      for (size_t k = 0; k < s->faces.size(); ++k) {
        if (s->faces[k].design != de.design) continue;
        if (s->faces[k].face == f->firstface) e.faces[0] = static_cast<int32_t>(k);
        if (s->faces[k].face == f->secondface) e.faces[1] = static_cast<int32_t>(k);
      }
      auto li = lineof.find(f);
      if (e.faces[0] < 0 || e.faces[1] < 0 || li == lineof.end()) continue;
      const zstrline& line = s->lines[static_cast<size_t>(li->second)];
      const float caliper = de.design->reals3[1];
      zpt3 groupnormal[2], facenormal[2];
      bool ok = true;
      for (int side = 0; side < 2 && ok; ++side) {
        const zstrface& fe = s->faces[static_cast<size_t>(e.faces[side])];
        if (fe.group < 0 || static_cast<size_t>(fe.group) >= s->groups.size()) {
          ok = false;
          break;
        }
        const zstrgroup& g = s->groups[static_cast<size_t>(fe.group)];
        const zpt3 a = pt(s->nodes[static_cast<size_t>(line.node[0])].p3);
        const zpt3 b = pt(s->nodes[static_cast<size_t>(line.node[1])].p3);
        const zpt3 u = vec3::unit(vec3::sub(b, a), 1e-12f);
        float far = -1.0f;
        for (size_t c = 0; c < g.corners.size(); ++c) {
          // The points are positions in the group's corner list, not node numbers.
          if (g.corners[c] == line.node[0]) e.points[side][0] = static_cast<int32_t>(c);
          if (g.corners[c] == line.node[1]) e.points[side][1] = static_cast<int32_t>(c);
          const zpt3 v = vec3::sub(pt(s->nodes[static_cast<size_t>(g.corners[c])].p3), a);
          const float d = vec3::len(vec3::sub(v, vec3::mul(u, vec3::dot(v, u))));
          if (d > far) {
            far = d;
            e.points[side][2] = static_cast<int32_t>(c);
          }
        }
        e.far[side] = far;
        // Both ends of the fold must be corners of the group, and its farthest corner must lie
        // more than 1.5 * caliper + 1.5 off the fold line, which is 6 for a caliper of 3. A
        // narrower panel gives no dependable angle.
        ok = e.points[side][0] >= 0 && e.points[side][1] >= 0 && e.points[side][2] >= 0 &&
             far > 1.5f * caliper + 1.5f;
        facenormal[side] = pt(fe.normal);
        groupnormal[side] = pt(g.normal);
        // The group's normal may look the other way from this face's, as it comes from the group's
        // largest face; it is turned to match before the angles are compared.
        if (vec3::dot(groupnormal[side], facenormal[side]) < 0.0f) groupnormal[side] = vec3::mul(groupnormal[side], -1.0f);
      }
      if (!ok) continue;
      const float first = turnangle(groupnormal[0], groupnormal[1], f->angle);
      const float second = turnangle(facenormal[0], groupnormal[1], f->angle);
      const float third = turnangle(groupnormal[0], facenormal[1], f->angle);
      e.split[0] = second - first;
      e.split[1] = third - first;
      // The three shares and the first turn add up to the fold's angle. With turns of 1.5, 1.6 and
      // 1.55 and an angle of 1.7, the shares are 0.1, 0.05 and 0.05.
      e.split[2] = f->angle - (first + e.split[0] + e.split[1]);
      s->foldtable.push_back(e);
    }
}

void joinchaincorners(zitem* chain) {
  std::vector<zitem*> items;
  for (zitem* i = chain; i != nullptr; i = i->next)
    if (samplegeom::isline(i)) items.push_back(i);
  // The last line is joined to the first, so the chain is treated as closed. A single line is left
  // as it is, since it would otherwise be joined to itself.
  for (size_t k = 0; k < items.size() && items.size() > 1; ++k) {
    zitem* a = items[k];
    zitem* b = items[(k + 1) % items.size()];
    const zcoord_tag end = samplegeom::endof(a), next = samplegeom::startof(b);
    if (samplegeom::same(end, next)) continue;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&asline(a)->geom, &asline(b)->geom, 0.02f, &count, &p1, &p2);
    zcoord_tag at = end;
    // Of two crossings the one nearer to the first line's end is taken. Without a crossing the
    // first line's end stays the corner, unless its rule code is 1, in which case the next line's
    // start becomes the corner.
    if (count >= 2) at = samplegeom::dist(p1, end) <= samplegeom::dist(p2, end) ? p1 : p2;
    else if (count == 1) at = p1;
    else if (samplegeom::rulecode(a) == 1) at = next;
    setitemend(1, &at, a);
    setitemend(2, &at, b);
  }
}

// In a closed chain each corner is the start of one line, so each counts once. Without a straight
// line it returns false and leaves the result untouched.
bool startcentroid(const zitem* items, float out[2]) {
  double x = 0, y = 0;
  int n = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!samplegeom::isline(i)) continue;
    const zcoord_tag p = samplegeom::startof(i);
    x += p.x;
    y += p.y;
    ++n;
  }
  if (n == 0) return false;
  out[0] = static_cast<float>(x / n);
  out[1] = static_cast<float>(y / n);
  return true;
}

// Makes a coordinate frame for a group from its chosen lines. It returns 0 without lines, 1 when
// two lines span a plane, and 2 when only the group's old normal and the first line could be used.
// In the first of these successful cases it also replaces the group's normal.
int groupframe(zstretchset* s, zstrgroup& g, const std::vector<int32_t>& lines, zmatrix3d* frame, bool* steep) {
  if (steep != nullptr) *steep = false;
  if (lines.empty()) return 0;
  auto ends = [&](int32_t k, zpt3* a, zpt3* b) {
    const zstrline& l = s->lines[static_cast<size_t>(k)];
    *a = pt(s->nodes[static_cast<size_t>(l.node[0])].p3);
    *b = pt(s->nodes[static_cast<size_t>(l.node[1])].p3);
  };
  float best = -1.0f;
  zpt3 bestcross{0, 0, 0}, firstdir{1, 0, 0};
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size(); ++j) {
      zpt3 a0, a1, b0, b1;
      ends(lines[i], &a0, &a1);
      ends(lines[j], &b0, &b1);
      const zpt3 v1 = vec3::sub(a1, a0), v2 = vec3::sub(b1, b0);
      const zpt3 m = vec3::sub(vec3::mul(vec3::add(b0, b1), 0.5f), vec3::mul(vec3::add(a0, a1), 0.5f));
      // Two crossing lines give the normal by their directions. Parallel ones do not, so the
      // vector between their middles is used: two lines of 10 along x, 5 apart in y, give 0 by the
      // first product and 50 along z by the second.
      const zpt3 c1 = vec3::cross(v1, v2), c2 = vec3::cross(v1, m);
      const zpt3 c = vec3::len(c1) >= vec3::len(c2) ? c1 : c2;
      if (vec3::len(c) > best) {
        best = vec3::len(c);
        bestcross = c;
        firstdir = v1;
      }
    }
  zpt3 a0, a1;
  ends(lines[0], &a0, &a1);
  zpt3 c, u;
  int result;
  if (best > 0.5f) {
    c = vec3::unit(bestcross, 1e-12f);
    if (vec3::dot(c, pt(g.normal)) < 0.0f) c = vec3::mul(c, -1.0f);
    for (int k = 0; k < 3; ++k) g.normal[k] = (k == 0 ? c.x : k == 1 ? c.y : c.z);
    const zpt3 x = vec3::cross(pt(s->dragdir), c);
    const bool st = vec3::len(x) > 0.1f;
    if (steep != nullptr) *steep = st;
    // The first axis points against the part of the drag that lies in the plane. If the drag
    // stands nearly square to the plane, within about 6 degrees, that part is too short and the
    // line's direction is used.
    u = st ? vec3::unit(vec3::cross(x, c), 1e-12f) : vec3::unit(firstdir, 1e-12f);
    result = 1;
  } else {
    c = vec3::unit(pt(g.normal), 1e-12f);
    u = vec3::unit(vec3::sub(a1, a0), 1e-12f);
    result = 2;
  }
  if (frame != nullptr) {
    const zpt3 v = vec3::cross(c, u);
    const zpt3 axes[3] = {u, v, c};
    for (int k = 0; k < 3; ++k) {
      // The axes are stored as rows and the group's reference point as the origin, which is how
      // nextgroupline reads them back.
      frame->m[3 * k] = axes[k].x;
      frame->m[3 * k + 1] = axes[k].y;
      frame->m[3 * k + 2] = axes[k].z;
      frame->m[9 + k] = g.ref[k];
    }
  }
  return result;
}

namespace {

float segmentdistance(const float p[2], const float s[4]) {
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 1e-12f ? ((p[0] - s[0]) * dx + (p[1] - s[1]) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p[0] - s[0] - t * dx, p[1] - s[1] - t * dy);
}

// Strictly inside the closed four-corner loop (either orientation).
bool insidequad(const float q[8], const float p[2]) {
  int sign = 0;
  for (int k = 0; k < 4; ++k) {
    const float* a = q + 2 * k;
    const float* b = q + 2 * ((k + 1) % 4);
    const float c = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
    // A point on a side, or on its extension, does not count as inside. A line that starts at a
    // corner of a chosen line therefore stays a candidate in nextgroupline.
    if (std::fabs(c) < 1e-6f) return false;
    const int sc = c > 0.0f ? 1 : -1;
    if (sign != 0 && sc != sign) return false;
    sign = sc;
  }
  return true;
}

}  // namespace

// Adds to the list the line of the group's largest face that lies farthest from those chosen so
// far. It returns 1 when one was added and 0 when none lies beyond the threshold. An empty list is
// first started with the longest line, which stays in it even if the result is 0.
int nextgroupline(zstretchset* s, zstrgroup& g, float threshold, bool noframe, std::vector<int32_t>& lines) {
  if (g.faces.empty() || static_cast<size_t>(g.faces[0]) >= s->faces.size()) return 0;
  const zstrface& f = s->faces[static_cast<size_t>(g.faces[0])];
  auto node = [&](int32_t li, int k) -> const zstrnode& {
    return s->nodes[static_cast<size_t>(s->lines[static_cast<size_t>(li)].node[k])];
  };
  if (lines.empty()) {
    int32_t longest = -1;
    float best = -1.0f;
    for (int32_t li : f.lines) {
      const float l = std::hypot(node(li, 1).p2[0] - node(li, 0).p2[0], node(li, 1).p2[1] - node(li, 0).p2[1]);
      if (l > best) {
        best = l;
        longest = li;
      }
    }
    if (longest < 0) return 0;
    lines.push_back(longest);
  }
  // The 2D geometry: in the group's frame, or without one in the face's
  // flat frame.
  zmatrix3d frame = kIdentity3d;
  if (!noframe) {
    // The frame is made anew on each call, since a further line can settle the plane better; this
    // may also update the group's normal.
    const int r = groupframe(s, g, lines, &frame, nullptr);
    if (r <= 0) return r;
  }
  auto seg = [&](int32_t li, float out[4]) {
    for (int k = 0; k < 2; ++k) {
      const zstrnode& n = node(li, k);
      if (noframe) {
        out[2 * k] = n.p2[0];
        out[2 * k + 1] = n.p2[1];
        continue;
      }
      const zpt3 d = vec3::sub(pt(n.p3), zpt3{frame.m[9], frame.m[10], frame.m[11]});
      out[2 * k] = d.x * frame.m[0] + d.y * frame.m[1] + d.z * frame.m[2];
      out[2 * k + 1] = d.x * frame.m[3] + d.y * frame.m[4] + d.z * frame.m[5];
    }
  };
  std::vector<std::array<float, 4>> chosen;
  for (int32_t li : lines) {
    std::array<float, 4> a{};
    seg(li, a.data());
    chosen.push_back(a);
  }
  // The loops between every two chosen lines, by their corners.
  std::vector<std::array<float, 8>> quads;
  for (size_t i = 0; i < chosen.size(); ++i)
    for (size_t j = i + 1; j < chosen.size(); ++j) {
      zitem* q = quadbetweenlines(chosen[i].data(), chosen[j].data());
      std::array<float, 8> c{};
      int n = 0;
      for (zitem* it = q; it != nullptr && n < 4; it = it->next, ++n) {
        c[static_cast<size_t>(2 * n)] = asline(it)->geom.startx;
        c[static_cast<size_t>(2 * n + 1)] = asline(it)->geom.starty;
      }
      idelitemlist_impl(&q);
      if (n == 4) quads.push_back(c);
    }
  float limit = threshold;
  int32_t pick = -1;
  for (int32_t li : f.lines) {
    if (std::find(lines.begin(), lines.end(), li) != lines.end()) continue;
    float e[4];
    seg(li, e);
    bool outside = true;
    // A line with an end inside the area between two chosen lines adds nothing to the extent and
    // is passed over.
    for (const auto& q : quads) outside = outside && !insidequad(q.data(), e) && !insidequad(q.data(), e + 2);
    if (!outside) continue;
    float d = 1e30f;
    for (int k = 0; k < 2; ++k)
      for (const auto& c : chosen) d = std::min(d, segmentdistance(e + 2 * k, c.data()));
    // For each line the nearest distance of either end to any chosen line counts, and the line
    // where this is greatest wins. The limit starts at the threshold, so closer lines are not
    // taken.
    if (d > limit) {
      limit = d;
      pick = li;
    }
  }
  if (pick < 0) return 0;
  lines.push_back(pick);
  return 1;
}

namespace {

constexpr float kTwoPi = 6.2831853f;

// Brings an angle into the range above -pi up to pi: 4 becomes about -2.283.
float wrapangle(float a) {
  a = std::fmod(a, kTwoPi);
  if (a > 3.14159265f) a -= kTwoPi;
  else if (a <= -3.14159265f) a += kTwoPi;
  return a;
}

// The 2D map that carries the own face's flat points onto the member's:
// the member's line ends (x negated when the faces look apart) and the
// same scene points in the own face, each set turned about its mean by the
// weighted mean angle between them, mirrored back where x was negated.
ztransform_tag fitgrouptransform(const zstretchset* s, const zstrface& own, const zstrface& member) {
  const bool apart = vec3::dot(pt(own.normal), pt(member.normal)) < 0.0f;
  std::vector<std::array<float, 2>> mp, op;
  for (int32_t li : member.lines) {
    const zstrline& l = s->lines[static_cast<size_t>(li)];
    for (int k = 0; k < 2; ++k) {
      const float x = l.line[2 * k], y = l.line[2 * k + 1];
      // Carries the member's flat point into the scene and onto the own face, using the transforms
      // saved at set-up, so a later change to the faces does not disturb the fit.
      const zpt3 q = invxformpt3d(xformflatpt(x, y, member.saved), own.saved);
      mp.push_back({apart ? -x : x, y});
      op.push_back({q.x, q.y});
    }
  }
  if (mp.empty()) return {0, 0, 1, 0, 0, 1};
  float a[2] = {0, 0}, b[2] = {0, 0};
  for (size_t k = 0; k < mp.size(); ++k)
    for (int c = 0; c < 2; ++c) {
      a[c] += mp[k][static_cast<size_t>(c)];
      b[c] += op[k][static_cast<size_t>(c)];
    }
  for (int c = 0; c < 2; ++c) {
    a[c] /= static_cast<float>(mp.size());
    b[c] /= static_cast<float>(mp.size());
  }
  std::vector<float> weight(mp.size()), turn(mp.size());
  size_t heaviest = 0;
  for (size_t k = 0; k < mp.size(); ++k) {
    const float mx = mp[k][0] - a[0], my = mp[k][1] - a[1];
    weight[k] = std::hypot(mx, my);
    turn[k] = std::atan2(my, mx) - std::atan2(op[k][1] - b[1], op[k][0] - b[0]);
    if (weight[k] > weight[heaviest]) heaviest = k;
  }
  // Turns are averaged relative to that of the point farthest out. With 3.1 and -3.1 at equal
  // weight a plain mean would give 0; relative to 3.1 the second is 0.083 after wrapping, and the
  // mean comes to about 3.14.
  const float s0 = wrapangle(turn[heaviest]);
  float sum = 0.0f, total = 0.0f;
  for (size_t k = 0; k < mp.size(); ++k) {
    sum += weight[k] * wrapangle(turn[k] - s0);
    total += weight[k];
  }
  const float rot = total > 0.0f ? s0 + sum / total : s0;
  const float c = std::cos(rot), sn = std::sin(rot);
  // The rotation is followed by the shift that takes the own points' mean onto the member's mean.
  ztransform_tag t{a[0] - (c * b[0] - sn * b[1]), a[1] - (sn * b[0] + c * b[1]), c, -sn, sn, c};
  if (apart) {
    t.tx = -t.tx;
    t.m11 = -t.m11;
    t.m12 = -t.m12;
  }
  return t;
}

// A group's frame completed from its axis and the view: the side vector
// the handle's followers are measured along.
void framepanelgroup(zstrgroup& g, const float view[3]) {
  const zpt3 axis = vec3::unit(pt(g.dragdir), 1e-12f);
  put(axis, g.axis);
  put(vec3::unit(vec3::cross(vec3::unit(pt(view), 1e-12f), axis), 1e-12f), g.side);
}

}  // namespace

// Links each group's flat frame to those of its member faces and completes its axes. It runs on
// finished groups, with the drag direction of the set already decided.
void facetransformsofgroups(zstretchset* s, const float view[3]) {
  std::unordered_map<int32_t, int32_t> at;  // node, member face entry
  for (zstrgroup& g : s->groups) {
    g.vec2[0] = g.vec2[1] = 0.0f;
    if (g.faces.empty()) continue;
    const zstrface& own = s->faces[static_cast<size_t>(g.faces[0])];
    at.clear();
    for (size_t k = 0; k < g.faces.size(); ++k) {
      zstrface& m = s->faces[static_cast<size_t>(g.faces[k])];
      m.grouptransform = k == 0 ? ztransform_tag{0, 0, 1, 0, 0, 1} : fitgrouptransform(s, own, m);
      for (int32_t li : m.lines)
        for (int32_t n : s->lines[static_cast<size_t>(li)].node)
          if (n >= 0) at.emplace(n, g.faces[k]);
    }
    for (zstrentry& e : g.entries) {
      const auto it = at.find(e.node);
      e.face = static_cast<int16_t>(it != at.end() ? it->second : -1);
      if (it == at.end()) continue;
      const zstrface& m = s->faces[static_cast<size_t>(it->second)];
      const zpt3 q = invxformpt3d(pt(s->nodes[static_cast<size_t>(e.node)].p3), m.saved);
      e.local[0] = q.x;
      e.local[1] = q.y;
    }
    // Rigid groups and those left alone have no direction of their own and take that of the drag;
    // deformed ones keep theirs.
    if (g.klass <= 2)
      for (int k = 0; k < 3; ++k) g.dragdir[k] = s->dragdir[k];
    framepanelgroup(g, view);
    g.stretchdot = vec3::dot(pt(g.normal), pt(s->dragdir));
  }
}

// Makes edge-on or nearly edge-on panels that share corners with the picked group follow it, and
// returns how many do. It overwrites weights, so it has to run after stretchweights. Without a
// picked group, or when its handle lies on the reference line, nothing follows.
int followpickedgroup(zstretchset* s, const float view[3]) {
  if (s->handlegroup < 0 || static_cast<size_t>(s->handlegroup) >= s->groups.size()) return 0;
  const zstrgroup& p = s->groups[static_cast<size_t>(s->handlegroup)];
  if (p.corners.empty()) return 0;
  const zpt3 side = vec3::unit(vec3::cross(vec3::unit(pt(view), 1e-12f), vec3::unit(pt(p.dragdir), 1e-12f)), 1e-12f);
  const zpt3 axis = vec3::unit(pt(p.dragdir), 1e-12f);
  const zpt3 pn = vec3::unit(pt(p.normal), 1e-12f);
  const zpt3 ref = pt(p.ref);
  int32_t handlenode = p.corners[0];
  if (s->handlepoint >= 0 && static_cast<size_t>(s->handlepoint) < p.corners.size())
    handlenode = p.corners[static_cast<size_t>(s->handlepoint)];
  const float reach = std::fabs(vec3::dot(vec3::sub(pt(s->nodes[static_cast<size_t>(handlenode)].p3), ref), side));
  if (!(reach > 1e-6f)) return 0;
  std::unordered_map<int32_t, int> ofhandle;
  for (int32_t n : p.corners) ofhandle.emplace(n, 1);
  int followers = 0;
  for (size_t gi = 0; gi < s->groups.size(); ++gi) {
    zstrgroup& g = s->groups[gi];
    if (static_cast<int32_t>(gi) == s->handlegroup || g.face == nullptr) continue;
    if (!(g.klass == 3 || (g.klass == 0 && std::fabs(g.viewdot) < 0.35f))) continue;
    const zpt3 gn = vec3::unit(pt(g.normal), 1e-12f);
    // The line where the two planes meet has to run mostly along the side vector, and the panel
    // must face the drag to some degree; otherwise it has no share in the handle's movement.
    if (!(std::fabs(vec3::dot(vec3::cross(gn, pn), side)) > 0.5f) || !(std::fabs(vec3::dot(gn, axis)) > 0.2f)) continue;
    int lo = -1, hi = -1;
    float lov = 0.0f, hiv = 0.0f;
    for (size_t k = 0; k < g.entries.size(); ++k) {
      zstrentry& e = g.entries[k];
      if (ofhandle.count(e.node) == 0) continue;
      e.mark = 1;
      const float v = vec3::dot(vec3::sub(pt(s->nodes[static_cast<size_t>(e.node)].p3), ref), side);
      if (lo < 0 || v < lov) lo = static_cast<int>(k), lov = v;
      if (hi < 0 || v > hiv) hi = static_cast<int>(k), hiv = v;
    }
    if (lo < 0) continue;
    g.handleentry = static_cast<int16_t>(lo);
    g.handleentry2 = static_cast<int16_t>(hi);
    // Shared corners are expressed as parts of the handle's reach. With a reach of 50 and corners
    // at 0 and 40 the range is 0 to 0.8, and a corner of the follower halfway between them gets a
    // weight of 0.4.
    g.range[0] = lov / reach;
    g.range[1] = hiv / reach;
    const zstrentry& a = g.entries[static_cast<size_t>(lo)];
    const zstrentry& b = g.entries[static_cast<size_t>(hi)];
    g.low[0] = a.p2[0];
    g.low[1] = a.p2[1];
    g.high[0] = b.p2[0];
    g.high[1] = b.p2[1];
    if (g.klass == 0) {
      // Its own direction in its plane: from the lower shared corner to
      // the higher, else the side vector carried onto the face.
      float d[2] = {b.p2[0] - a.p2[0], b.p2[1] - a.p2[1]};
      // With a single shared corner, both handle entries are the same and give no direction.
      if (!(std::hypot(d[0], d[1]) > 1e-4f)) {
        const zpt3 from = xformflatpt(a.p2[0], a.p2[1], g.face->facetransform);
        float q[2];
        toface(g.face, vec3::add(from, side), q);
        d[0] = q[0] - a.p2[0];
        d[1] = q[1] - a.p2[1];
      }
      const float l = std::hypot(d[0], d[1]);
      if (l > 1e-6f) {
        g.sdir[0] = d[0] / l;
        g.sdir[1] = d[1] / l;
      }
    }
    g.span = std::fabs((g.high[0] - g.low[0]) * g.sdir[0] + (g.high[1] - g.low[1]) * g.sdir[1]);
    // Its corners take the handle's reach in proportion along it.
    for (zstrentry& e : g.entries) {
      const float t = g.span > 1e-6f ? std::clamp(((e.p2[0] - g.low[0]) * g.sdir[0] + (e.p2[1] - g.low[1]) * g.sdir[1]) / g.span, 0.0f, 1.0f)
                                     : 0.0f;
      e.weight = std::clamp(g.range[0] + (g.range[1] - g.range[0]) * t, 0.0f, 1.0f);
      e.source = -1;
    }
    // Class 5 makes movepanelgroups turn the panel without counting it as a turn of its design,
    // and graded keeps panellengthchange from lengthening it.
    g.klass = 5;
    g.graded = 1;
    ++followers;
  }
  return followers;
}
