/*
 * Finds what lies under or near the cursor in the 3D view. Lines, contacts and handles are
 * projected into the window and measured there in two dimensions; faces are found by meeting their
 * planes with the cursor's ray, then walking back to flat coordinates to test the outline.
 * Tolerances are therefore in window units, while depths are distances from the eye in the scene.
 * Nothing is kept here between calls: scene data comes from the document's 3D state or the
 * arguments, and a miss is told by a value such as 0, null, -1 or 1e11.
 */
#include "core/fold/pick3d.h"

#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/boxtree.h"
#include "core/fold/contacts.h"
#include "core/fold/designextent.h"
#include "core/fold/dragplanes.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/pickindex.h"
#include "core/fold/picklines.h"
#include "core/fold/picture3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/slotfind.h"
#include "core/fold/tabslots.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

float caliperof(const zfolddesign* d) { return d != nullptr ? d->reals3[1] : 0.0f; }

void facecentre(const zfoldface* f, float p[2]) {
  p[0] = p[1] = 0.0f;
  if (f->outlinesection != nullptr) {
    const zsize_tag& e = f->outlinesection->extent;
    // An empty extent has its maximum below its minimum and leaves the centre at (0, 0).
    if (e.xmax >= e.xmin) {
      p[0] = (e.xmin + e.xmax) * 0.5f;
      p[1] = (e.ymin + e.ymax) * 0.5f;
    }
    return;
  }
  // A face known only by its items: the middle of their start points.
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag c = itemstartpoint(i);
    lo[0] = std::fmin(lo[0], c.x);
    lo[1] = std::fmin(lo[1], c.y);
    hi[0] = std::fmax(hi[0], c.x);
    hi[1] = std::fmax(hi[1], c.y);
  }
  // Still inverted when there were no items, in which case (0, 0) stands.
  if (hi[0] >= lo[0]) {
    p[0] = (lo[0] + hi[0]) * 0.5f;
    p[1] = (lo[1] + hi[1]) * 0.5f;
  }
}

// Image in the scene of a flat point of the face, with the surface normal there when asked for.
// The iterations below call it one flat unit apart to learn how the face lies.
zpt3 mapped(zfolddesign* d, zfoldface* f, float x, float y, zpt3* n) {
  const float p[2] = {x, y};
  zpt3 q, nn;
  getfacepoint3d(d, f, p, &q, &nn);
  if (n != nullptr) *n = nn;
  return q;
}

// Winding of the outline's start points round the point: inside beyond
// the tolerance of every item, for a face that has no section yet.
int pointinitems(const zitem* items, zcoord_tag p, float tolerance) {
  // The answers are 3 for no items, 0 on the outline within the tolerance, 1 inside and 2 outside.
  if (items == nullptr) return 3;
  if (idistfromlines_impl(p, items) <= tolerance) return 0;
  double wind = 0.0;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag a = itemstartpoint(i);
    // The last item is joined back to the first one's start, which closes the loop.
    const zcoord_tag b = itemstartpoint(i->next != nullptr ? i->next : items);
    const double a1 = std::atan2(a.y - p.y, a.x - p.x), a2 = std::atan2(b.y - p.y, b.x - p.x);
    // The difference is brought into half a turn either way: from 170 to -170 degrees is -340,
    // which becomes 20.
    double d = a2 - a1;
    while (d > M_PI) d -= 2 * M_PI;
    while (d < -M_PI) d += 2 * M_PI;
    wind += d;
  }
  // The sum is near a full turn inside and near zero outside, so half a turn parts them despite
  // rounding, whichever way the outline runs.
  return std::fabs(wind) > M_PI ? 1 : 2;
}

}  // namespace

int faceinside(zfoldface* f, zcoord_tag c) {
  if (f->outlinesection != nullptr) return pointinloop(&c, f->outlinesection, 0.005f);
  return pointinitems(f->outlineitems, c, 0.005f);
}

// Keeps up to six picks sorted by distance, nearest first. The search passes only strictly farther
// entries, so a pick at an equal distance goes behind the earlier one.
void addconlinepick(zconlinepicks* p, const z3dconline* line, int list, float distance) {
  int at = p->count;
  while (at > 0 && p->distance[at - 1] > distance) --at;
  if (at >= 6) return;
  // In a full list the shift starts at 5 and the farthest pick falls out. With three entries and a
  // new one for place 1, entries 2 and 1 move to 3 and 2.
  const int last = p->count < 6 ? p->count : 5;
  for (int i = last; i > at; --i) {
    p->line[i] = p->line[i - 1];
    p->list[i] = p->list[i - 1];
    p->distance[i] = p->distance[i - 1];
  }
  p->line[at] = line;
  p->list[at] = static_cast<int16_t>(list);
  p->distance[at] = distance;
  if (p->count < 6) ++p->count;
}

// Scene units covered by one pixel at the camera's distance. A view angle of 90 degrees, a
// distance of 500 and a window 1000 wide give 1. A width that is not positive is taken as 100,
// which avoids a division by zero.
float pixelscale(const z3dcamera* c) {
  const float w = c->words[0] > 0 ? static_cast<float>(c->words[0]) : 100.0f;
  return std::tan(c->viewangle / 2.0f) * (2.0f * c->distance) / w;
}

// The caliper held between 0.15 and 1.5, so a design without thickness still gets an offset of
// 0.15.
float pickoffset(const zfolddesign* d) {
  const float c = caliperof(d);
  return c < 0.15f ? 0.15f : c > 1.5f ? 1.5f : c;
}

float pickconline(z3dcamera* camera, const z3dconlinelist lists[3], float tolerance, float depthlimit, float sx,
                  float sy, int selector, const zfoldface* filter, const z3dconline** line,
                  const z3dconline** second, int* kind, const zpickindex* index) {
  // Outputs are reset ahead of the checks, so a miss leaves null lines and kind -1 beside the 1e11
  // returned.
  if (line != nullptr) *line = nullptr;
  if (second != nullptr) *second = nullptr;
  if (kind != nullptr) *kind = -1;
  if (camera == nullptr || lists == nullptr) return 1e11f;
  zconlinepicks picks{};
  const zcoord_tag cursor{sx, sy};
  const auto tryline = [&](const z3dconline* l, int k) {
    // A selector of 0 or 1 takes that list alone; from 2 on all three lists are tried.
    if (selector < 2 && k != selector) return;
    if (filter != nullptr && l->face != filter) return;
    float a[2], b[2];
    projectpoint3d(camera, l->ends[0], a);
    projectpoint3d(camera, l->ends[1], b);
    zcoord_tag nearest{};
    float d = segmentdistance2d({a[0], a[1]}, {b[0], b[1]}, cursor, &nearest);
    // Lines of lists 1 and 2 count as slightly farther, so list 0 wins near ties: 2.998 in list 1
    // becomes 3.003 and loses to 3.000 in list 0. The addition also counts against the tolerance
    // and in the distance returned.
    if (k > 0) d += 0.005f;
    if (!(d < tolerance)) return;
    // A limit that is not positive or reaches 1e10 means no depth test, and a line without a face
    // passes too. Otherwise the face point under the nearest spot of the line must be closer than
    // 1.2 times the limit: with 500, a point at 600 is dropped.
    if (depthlimit > 0.0f && depthlimit < 1e10f && l->face != nullptr) {
      float hit[3];
      facepointunderpixel(camera, l->design, l->face, nearest.x, nearest.y, hit, nullptr);
      const float eye = dist3d(of(hit), of(camera->eye));
      if (!(eye < 1.2f * depthlimit)) return;
    }
    addconlinepick(&picks, l, k, d);
  };
  if (index != nullptr) {
    // Only the lines whose boxes reach the cursor, in list order.
    std::vector<int32_t> candidates;
    // The index narrows the lines tried; the exact distance test is the same as without it, so its
    // entries must belong to the same lines.
    pickcandidates(index, camera, tolerance, sx, sy, &candidates);
    for (int32_t c : candidates) {
      const zpickentry& e = index->entries[static_cast<size_t>(c)];
      if (e.line != nullptr) tryline(e.line, e.list);
    }
  } else {
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < lists[k].count && lists[k].lines != nullptr; ++i) tryline(&lists[k].lines[i], k);
  }
  if (picks.count == 0) return 1e11f;
  if (line != nullptr) *line = picks.line[0];
  if (kind != nullptr) *kind = picks.list[0];
  if (second != nullptr) {
    // A second line is reported just when it shares the face of the nearest one.
    const zfoldface* f = picks.line[0]->face;
    if (picks.count > 1 && picks.line[1]->face == f) {
      *second = picks.line[1];
    } else {
      for (int i = 2; i < picks.count; ++i)
        if (picks.line[i]->face == f) *second = picks.line[i];
    }
  }
  return picks.distance[0];
}

bool insidefacesec(zitemtree* section, const float p[2]) {
  if (section == nullptr) return false;
  const zcoord_tag c{p[0], p[1]};
  // Strictly inside: a point within the tolerance of the border does not count.
  return pointinloop(&c, section, 0.005f) == 1;
}

zfoldface* facecontaining(const float p[2], zfolddesign* design) {
  if (design == nullptr) return nullptr;
  const zcoord_tag c{p[0], p[1]};
  zfoldface* inside = nullptr;
  // The scan does not stop at the first match, so where faces overlap the last one in the list is
  // taken.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (faceinside(f, c) == 1) inside = f;
  if (inside != nullptr) return inside;
  // A point on a border or outside all faces falls to the face with the nearest outline. Null is
  // left when no face has outline items.
  zfoldface* best = nullptr;
  float bestd = 1e30f;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    const float d = idistfromlines_impl(c, f->outlineitems);
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  return best;
}

void facepointunderpixel(z3dcamera* camera, zfolddesign* design, zfoldface* face, float sx, float sy, float out3d[3],
                         float outflat[2]) {
  // Starts at the face's centre and moves the flat point until its image meets the cursor's ray,
  // since a bent face has a different plane at each point.
  float p[2];
  facecentre(face, p);
  zpt3 hit{0, 0, 0};
  const float half = caliperof(design) * 0.5f;
  for (int step = 0; step < 10; ++step) {
    zpt3 n;
    zpt3 q = mapped(design, face, p[0], p[1], &n);
    // The normal is turned towards the eye so that the half caliper below lifts the point to the
    // side being seen.
    if (vec3::dot(n, vec3::sub(of(camera->eye), q)) < 0.0f) n = vec3::mul(n, -1.0f);
    q = vec3::along(q, n, half);
    float qv[3], nv[3], h[3];
    put(q, qv);
    put(n, nv);
    pickonplane(camera, qv, nv, sx, sy, h);
    hit = of(h);
    const zpt3 rest = vec3::sub(hit, q);
    // The ray meets the plane at the point itself, so the flat position has been found.
    if (vec3::len(rest) < 0.005f) break;
    const zpt3 q0 = mapped(design, face, p[0], p[1], nullptr);
    // Images one flat unit away along x and y give the face's directions in space; the remaining
    // offset, split along them, is the next flat step.
    const zpt3 ex = vec3::unit(vec3::sub(mapped(design, face, p[0] + 1.0f, p[1], nullptr), q0), 1e-9f);
    const zpt3 ey = vec3::unit(vec3::sub(mapped(design, face, p[0], p[1] + 1.0f, nullptr), q0), 1e-9f);
    p[0] += vec3::dot(rest, ex);
    p[1] += vec3::dot(rest, ey);
  }
  put(hit, out3d);
  if (outflat != nullptr) {
    outflat[0] = p[0];
    outflat[1] = p[1];
  }
}

// Finds the flat point whose image is nearest to a given scene point by repeated linear steps from
// the face's centre, and returns the number of steps counted. Callers compare the image returned
// with the point they gave to see whether it lay on the face.
int facepointof3d(zfolddesign* design, zfoldface* face, const float q[3], float flat[2], float point[3],
                  float normal[3]) {
  float p[2];
  facecentre(face, p);
  zpt3 at{0, 0, 0}, n{0, 0, 1};
  int steps = 0;
  for (int step = 0; step < 9; ++step) {
    at = mapped(design, face, p[0], p[1], &n);
    const zpt3 ax = mapped(design, face, p[0] + 1.0f, p[1], nullptr);
    const zpt3 ay = mapped(design, face, p[0], p[1] + 1.0f, nullptr);
    const float lx = dist3d(ax, at), ly = dist3d(ay, at);
    // A mapping that collapses along either direction would make the divisions below blow up, so
    // the point reached so far is kept.
    if (lx < 0.005f || ly < 0.005f) break;
    const zpt3 ex = vec3::mul(vec3::sub(ax, at), 1.0f / lx), ey = vec3::mul(vec3::sub(ay, at), 1.0f / ly);
    const zpt3 d = vec3::sub(of(q), at);
    // Divided by the length once more to turn scene length into flat units: if one flat unit maps
    // to 2, an offset of 4 is a step of 2.
    const float dx = vec3::dot(d, ex) / lx, dy = vec3::dot(d, ey) / ly;
    p[0] += dx;
    p[1] += dy;
    // A step this small ends the search uncounted, so a flat face away from its centre answers 1.
    if (std::hypot(dx, dy) < 0.005f) break;
    ++steps;
  }
  // A flat face lands in one step; its image is that of the point reached.
  at = mapped(design, face, p[0], p[1], &n);
  flat[0] = p[0];
  flat[1] = p[1];
  put(at, point);
  put(n, normal);
  return steps;
}

bool pickfaceunder(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign** design, zfoldface** face,
                   float flat[2]) {
  *design = nullptr;
  *face = nullptr;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) return false;
  float best = 1e30f;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // Designs that carry vertex data and hidden ones cannot be picked as faces.
    if (d->vertexdata != nullptr || d->invisible != 0) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->outlineitems == nullptr) continue;
      float c[2];
      facecentre(f, c);
      zpt3 n;
      const zpt3 q = mapped(d, f, c[0], c[1], &n);
      float qv[3], nv[3], hit[3];
      put(q, qv);
      put(n, nv);
      // The plane at the face's centre stands for the whole face; a ray that misses it rules the
      // face out.
      if (!pickonplane(camera, qv, nv, sx, sy, hit)) continue;
      float p[2], at[3], an[3];
      facepointof3d(d, f, hit, p, at, an);
      // On a bent face the plane's hit may lie off the surface; more than 0.01 between the hit and
      // its image on the face discards it.
      if (dist3d(of(at), of(hit)) > 0.01f) continue;
      // Refuses outside alone, so a hit on the border still picks the face.
      if (faceinside(f, {p[0], p[1]}) == 2) continue;
      const float depth = dist3d(of(hit), of(camera->eye));
      // Of all faces hit, the one closest to the eye wins; the flat point is written along with it
      // and stays untouched on a miss.
      if (depth < best) {
        best = depth;
        *design = d;
        *face = f;
        flat[0] = p[0];
        flat[1] = p[1];
      }
    }
  }
  return *face != nullptr;
}

float nearestcontact(z3dcamera* camera, zcontactseg* list, float tolerance, float sx, float sy, zcontactseg** out) {
  if (out != nullptr) *out = nullptr;
  if (camera == nullptr) return 1e11f;
  float best = 1e11f;
  for (zcontactseg* s = list; s != nullptr; s = s->next) {
    float a[2], b[2];
    projectpoint3d(camera, s->start, a);
    projectpoint3d(camera, s->end, b);
    zcoord_tag near{};
    const float d = segmentdistance2d({a[0], a[1]}, {b[0], b[1]}, {sx, sy}, &near);
    // Both tests are strict: a contact exactly at the tolerance is missed, and of equal ones the
    // first in the list stays.
    if (d < tolerance && d < best) {
      best = d;
      if (out != nullptr) *out = s;
    }
  }
  return best;
}

int countpolypoints(const zboxtree* n) {
  if (n == nullptr) return 0;
  if (n->payload != nullptr) {
    int k = 0;
    for (const zpolyedge* e = n->payload->outline; e != nullptr; e = e->next) ++k;
    // A polygon without an outline list counts as 3 points.
    return k > 0 ? k : 3;
  }
  return countpolypoints(n->left) + countpolypoints(n->right);
}

namespace {

// The larger side of the node's box on the screen, in pixels.
float projectedsize(z3dcamera* camera, const zboxtree* n) {
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    // The bits of k choose the low or high side on each axis, so k = 5 takes high x, low y and
    // high z.
    const float p[3] = {n->box[(k & 1) != 0 ? 3 : 0], n->box[(k & 2) != 0 ? 4 : 1], n->box[(k & 4) != 0 ? 5 : 2]};
    float s[2];
    projectpoint3d(camera, p, s);
    for (int i = 0; i < 2; ++i) {
      lo[i] = std::fmin(lo[i], s[i]);
      hi[i] = std::fmax(hi[i], s[i]);
    }
  }
  return std::fmax(hi[0] - lo[0], hi[1] - lo[1]);
}

}  // namespace

zboxtree* pickboxnode(z3dcamera* camera, zboxtree* picked, bool upper) {
  // no
  zboxtree* n = picked;
  while (n != nullptr && n->kind == 0) n = n->parent;
  if (n == nullptr) return nullptr;
  if (n->kind == 2) {
    const zpolygonrec* poly = picked->payload;
    // The polygon's normal leans more than about 41 degrees from the z axis, taking it as unit
    // length; a node without a polygon is treated the same way.
    const bool wall = poly == nullptr || std::fabs(poly->normal.z) < 0.75f;
    if (wall) {
      zboxtree* f = n;
      while (f != nullptr && f->kind != 1) f = f->parent;
      if (f == nullptr) return n;
      // The other child beside n; when n sits deeper than a direct child of f, f itself is used.
      zboxtree* other = f->left == n ? f->right : f->right == n ? f->left : f;
      if (other != nullptr && other->left != nullptr && other->right != nullptr && other->left->kind == 1 &&
          other->right->kind == 1) {
        zboxtree* a = other->left;
        zboxtree* b = other->right;
        // Equal tops give the left node whatever upper says. With tops of 80 and 120, upper
        // chooses 120 and its absence 80.
        if (b->box[5] == a->box[5]) return a;
        const bool bhigher = b->box[5] > a->box[5];
        if (upper) return bhigher ? b : a;
        return bhigher ? a : b;
      }
      return other;
    }
  }
  // A node that looks small on the screen is widened to an ancestor, as long as that ancestor
  // holds fewer than 65536 points.
  if (n->kind == 3 && camera != nullptr && projectedsize(camera, n) < 1000.0f) {
    if (countpolypoints(n) > 65535) return n;
    zboxtree* at = n;
    while (at->parent != nullptr && countpolypoints(at->parent) < 65536) {
      at = at->parent;
      if (at->kind == 4) return at;
    }
    // Climbing to the root without meeting kind 4 falls back to the starting node; a climb stopped
    // by the point count keeps the highest node reached.
    return at->parent == nullptr && at != n ? n : at;
  }
  return n;
}

// Distance from the cursor to a convex quad, 0 inside it. For corners (0, 0), (10, 0), (10, 10),
// (0, 10) and the cursor at (13, 5) the sides disagree in sign, and the nearest edge gives 3.
float quaddistance(const float q[4][2], float sx, float sy) {
  int pos = 0, neg = 0;
  float edge = 1e10f;
  for (int m = 0; m < 4; ++m) {
    const float* a = q[m];
    const float* b = q[(m + 1) % 4];
    const float cr = (b[0] - a[0]) * (sy - a[1]) - (b[1] - a[1]) * (sx - a[0]);
    if (cr > 0.0f) ++pos;
    if (cr < 0.0f) ++neg;
    const float dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    // An edge of no length is measured from its start corner rather than divided by zero.
    float u = l2 > 0.0f ? ((sx - a[0]) * dx + (sy - a[1]) * dy) / l2 : 0.0f;
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    edge = std::fmin(edge, std::hypot(sx - (a[0] + u * dx), sy - (a[1] + u * dy)));
  }
  // One sign throughout means inside, for either direction of the corners.
  return pos == 0 || neg == 0 ? 0.0f : edge;
}

int nearestslotrecord(z3dcamera* camera, float sx, float sy, float tolerance, const ztabslot* markers, int count,
                      float* distance) {
  if (camera == nullptr || markers == nullptr) return -1;
  int best = -1;
  // Starting at the tolerance makes it the bound to beat, and also the distance reported when no
  // marker is near enough.
  float bestd = tolerance;
  for (int k = 0; k < count; ++k) {
    const ztabslot& m = markers[k];
    if (m.design == nullptr || m.face == nullptr) continue;
    const float d = tabslotscreendist(camera, sx, sy, tolerance, m.design, &m);
    if (d < bestd) {
      bestd = d;
      best = k;
    }
  }
  if (distance != nullptr) *distance = bestd;
  return best;
}

// Cheap test made before the slots of a face are searched: the cursor must lie in a circle round
// the projected centre of the face's flat box, widened by the tolerance.
bool cursornearface(z3dcamera* camera, zfolddesign* d, zfoldface* f, float sx, float sy, float tol) {
  float box[4];
  if (f->outlineitems == nullptr || !faceflatbox(f, box)) return false;
  const float c2[2] = {(box[0] + box[2]) * 0.5f, (box[1] + box[3]) * 0.5f};
  zpt3 c, n;
  getfacepoint3d(d, f, c2, &c, &n);
  float cv[3], cs[2];
  put(c, cv);
  const float depth = projectpoint3d(camera, cv, cs);
  const float unit = pixelscale(camera);
  float scale = unit > 0.0f ? 1.0f / unit : 0.0f;
  // The scale holds at the camera's distance; in perspective a face at twice that depth appears
  // half as large.
  if (camera->perspective != 0 && depth > 0.0f) scale *= camera->distance / depth;
  // Half the box's diagonal: 60 by 80 gives 50, or 100 pixels at a scale of 2.
  const float radius = 0.5f * std::hypot(box[2] - box[0], box[3] - box[1]);
  return std::hypot(cs[0] - sx, cs[1] - sy) <= radius * scale + tol;
}

namespace {

// How far the eye is from the face's plane point under the cursor; 1e30
// when the cursor's ray misses the plane.
float eyedistanceunder(z3dcamera* camera, zfolddesign* d, zfoldface* f, float sx, float sy) {
  zcoord_tag inside{0.0f, 0.0f};
  if (f->outlineitems != nullptr) findinsidepointchain(f->outlineitems, &inside);
  // Clears the message after the search for an inside point, whatever it found, so that a pick
  // leaves none from it.
  clearmsg();
  const float p[2] = {inside.x, inside.y};
  zpt3 q, n;
  getfacepoint3d(d, f, p, &q, &n);
  float qv[3], nv[3], hit[3];
  put(q, qv);
  put(n, nv);
  if (!pickonplane(camera, qv, nv, sx, sy, hit)) return 1e30f;
  return dist3d(of(hit), of(camera->eye));
}

}  // namespace

int picktabslot(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, zfolddesign* design,
                zfoldface* face, ztabslot* out) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || out == nullptr || !(tolerance >= 0.0f)) return 0;
  // A marker behind the given face is hidden by it.
  float limit = 1e30f;
  // Half the caliper and 0.05 are allowed beyond the face: an eye distance of 300 with a caliper
  // of 0.5 gives the limit 300.30. Without both face and design no such limit is worked out.
  if (face != nullptr && design != nullptr)
    limit = eyedistanceunder(camera, design, face, sx, sy) + caliperof(design) * 0.5f + 0.05f;
  // One buffer for all faces; its size must match the 200 passed to the slot search.
  std::vector<ztabslot> markers(200);
  float best = tolerance;
  bool found = false;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->vertexdata != nullptr || d->model != 0) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (!cursornearface(camera, d, f, sx, sy, tolerance)) continue;
      const int n = findtabslotsonface(d, f, 200, markers.data());
      float dist = tolerance;
      const int k = nearestslotrecord(camera, sx, sy, tolerance, markers.data(), n, &dist);
      if (k < 0 || !(dist < best)) continue;
      // Markers on the given face itself skip the depth test. It comes after the distance test
      // because it needs a search for an inside point.
      if (face != nullptr && f != face && !(eyedistanceunder(camera, d, f, sx, sy) < limit)) continue;
      best = dist;
      *out = markers[static_cast<size_t>(k)];
      found = true;
    }
  }
  return found ? 1 : 0;
}

int snappanelline(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, float depthlimit,
                  zsnaprecord* out) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || out == nullptr) return 0;
  zpickline records[6];
  if (picklines(doc, camera, tolerance, depthlimit, sx, sy, false, records) <= 0) return 0;
  // The first record alone decides; if it lacks a design or face there is no snap, even when
  // others were found.
  const zpickline& r = records[0];
  if (r.design == nullptr || r.face == nullptr) return 0;
  // A design being dragged is not snapped to.
  if ((s->editmode == 1 || s->editmode == 3 || s->editmode == 5) && r.design->selected != 0) return 0;
  float n[3], p[3];
  faceviewpoint(camera, r.design, r.face, 1, r.snap, n, p);
  zpt3 point = of(p);
  if (r.flag != 0) {
    // Level with the record's reference point along the face normal.
    const zpt3 dir = of(n);
    // Moves the point along the normal by the height difference: a reference 2 units above it
    // raises it by 2.
    point = vec3::along(point, dir, vec3::dot(vec3::sub(of(r.first3d), point), dir));
  }
  *out = zsnaprecord{};
  float screen[2];
  float pv[3];
  put(point, pv);
  projectpoint3d(camera, pv, screen);
  // Measured again from the final point, which the levelling may have moved away from the line
  // picked.
  out->distance = std::hypot(screen[0] - sx, screen[1] - sy);
  // All slots get the same point, unlike the snap to a line, which fills them with two ends and a
  // middle.
  for (auto& slot : out->slots) {
    put(point, slot.point);
    slot.screen[0] = screen[0];
    slot.screen[1] = screen[1];
    slot.value = -1.0f;
  }
  out->owner[0] = r.design;
  out->owner[1] = r.face;
  return 1;
}

int snapnearestline(z3dcamera* camera, const z3dconlinelist lists[3], zcontactseg* contacts, float sx, float sy,
                    float tolerance, float depthlimit, zsnaprecord* out) {
  if (out == nullptr || camera == nullptr) return 0;
  const z3dconline* line = nullptr;
  int kind = -1;
  const float dl = lists != nullptr
                       ? pickconline(camera, lists, tolerance, depthlimit, sx, sy, 2, nullptr, &line, nullptr, &kind)
                       : 1e11f;
  zcontactseg* seg = nullptr;
  const float dc = nearestcontact(camera, contacts, tolerance, sx, sy, &seg);
  if (line == nullptr && seg == nullptr) return 0;
  // A contact wins ties and even a lead of less than 0.005 by the line: 2.004 beats a line at
  // 2.000.
  const bool contact = seg != nullptr && (line == nullptr || dc < dl + 0.005f);
  float ends[2][3];
  for (int i = 0; i < 3; ++i) {
    ends[0][i] = contact ? seg->start[i] : line->ends[0][i];
    ends[1][i] = contact ? seg->end[i] : line->ends[1][i];
  }
  *out = zsnaprecord{};
  out->distance = contact ? dc : dl;
  for (int k = 0; k < 3; ++k) {
    float* p = out->slots[k].point;
    // Slots 0 and 1 are the ends and slot 2 the middle between them in space, each projected on
    // its own.
    for (int i = 0; i < 3; ++i) p[i] = k < 2 ? ends[k][i] : (ends[0][i] + ends[1][i]) * 0.5f;
    projectpoint3d(camera, p, out->slots[k].screen);
  }
  for (auto& slot : out->slots) slot.value = -1.0f;
  if (contact) {
    // For a contact both owners are faces; for a line they are its design and face. A line of kind
    // 99 also answers 2, so the result alone does not tell which owners were stored.
    out->owner[0] = seg->face;
    out->owner[1] = seg->face2;
    return 2;
  }
  out->owner[0] = line->design;
  out->owner[1] = line->face;
  return line->kind == 99 ? 2 : 1;
}

int nearestboxhandle(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, float tolerance, zboxhandle* out,
                     zfolddesign** design) {
  if (design != nullptr) *design = nullptr;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || out == nullptr) return 0;
  const bool dragging = s->editmode == 1 || s->editmode == 3 || s->editmode == 5;
  zboxhandle best{};
  best.distance = 1e30f;
  zfolddesign* owner = nullptr;
  const auto tryhandles = [&](const float b[6], int kind, const void* what, zfolddesign* d) {
    // Refuses inverted boxes, and through the negated comparisons boxes with NaN limits as well.
    if (!(b[3] >= b[0]) || !(b[4] >= b[1]) || !(b[5] >= b[2])) return;
    // Room for 26 handles, with two window values and three scene values each.
    float screen[52], points[78];
    const int n = boxhandlepoints(camera, b[0], b[1], b[2], b[3], b[4], b[5], false, nullptr, screen, points);
    for (int k = 0; k < n; ++k) {
      const float dist = std::hypot(screen[2 * k] - sx, screen[2 * k + 1] - sy);
      // The best is shared by all boxes and must be beaten strictly, so at equal distance the box
      // tried first keeps the handle.
      if (!(dist < best.distance)) continue;
      best.distance = dist;
      best.index = k;
      best.kind = static_cast<int16_t>(kind);
      best.owner = what;
      for (int i = 0; i < 3; ++i) best.point[i] = points[3 * k + i];
      best.screen[0] = screen[2 * k];
      best.screen[1] = screen[2 * k + 1];
      owner = d;
    }
  };
  float b[6];
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // While dragging, the selected designs are left out so that the moving parts do not catch
    // their own handles.
    if (d->extentflag == 0 || d->invisible != 0 || (dragging && d->selected != 0)) continue;
    designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    tryhandles(b, 0, d, d);
  }
  for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (!groupextent3d(doc, r, b)) continue;
    // A range has no single design, so the first one in the scene's list is reported as its owner.
    tryhandles(b, 1, r, s->designlist);
  }
  if (s->bboxflag != 0) tryhandles(s->bbox, 2, s->bbox, s->designlist);
  if (!dragging) {
    // The selection's box is the one the view would be fitted to; the view
    // itself is left as it is.
    float sel[6];
    zmatrix3d frame = kIdentity3d;
    if (viewselectionextent(doc, &frame, sel)) {
      zfolddesign* marked = nullptr;
      zfolddesign* shown = nullptr;
      for (zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
        if (n->design == nullptr) continue;
        marked = n->design;
        // Ends as the last visible design of the selection; the last design of any kind stands in
        // when all are hidden.
        if (n->design->invisible == 0) shown = n->design;
      }
      tryhandles(sel, 3, nullptr, shown != nullptr ? shown : marked);
    }
  }
  // The tolerance is applied once at the end, and the output is written just on success.
  if (!(best.distance < tolerance)) return 0;
  *out = best;
  if (design != nullptr) *design = owner;
  return 1;
}
