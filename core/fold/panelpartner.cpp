/*
 * Finds the face that meets a picked panel edge and settles how the two edges work together.
 * findpanelpartner runs panelpartnerplane over the faces of the document's designs and keeps the
 * nearest hit. selectpanelpartner refreshes the first edge, has placesecond carry it onto that
 * face, fits both edges, and lets panelpairing choose the pairing from their side codes. The
 * results go into the panel tool's shared record: its two edges, pairing, second-edge state, and
 * join or fold angle. Directions must be settled before perpendiculars, and perpendiculars before
 * paneljoin, since each is computed from the one before.
 */
#include "core/fold/panelpartner.h"

#include <algorithm>
#include <cmath>

#include "core/fold/faceedgealong.h"
#include "core/fold/facebends.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/toolrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/picklines.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The result is gathered in temporaries first, so out may be the same array as a or b.
void cross(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

}  // namespace

// The length of n x m is the sine between the faces and picks the case. The two cases fill
// direction differently: along the edge for kind 1, but across it, in the first face's plane, for
// kind 2, where placesecond uses it as the way to move.
bool panelpartnerplane(const float p[3], const float n[3], const float along[3], const float mid[3],
                       const float hp[3], const float m[3], float reach, float best, zpanelpartner* out) {
  float c[3];
  cross(n, m, c);
  const float s = std::sqrt(dot(c, c));
  if (s < 0.01f) {
    const float rel[3] = {mid[0] - hp[0], mid[1] - hp[1], mid[2] - hp[2]};
    const float d = dot(rel, m);
    // Both limits are strict, so of two faces equally far away the one tested first stays the
    // partner.
    if (std::fabs(d) >= reach || std::fabs(d) >= best) return false;
    out->kind = 1;
    out->d = d;
    for (int i = 0; i < 3; ++i) {
      out->point[i] = mid[i] - d * m[i];
      out->direction[i] = along[i];
    }
    return true;
  }
  if (s < 0.15f) return false;
  for (float& v : c) v /= s;
  // Only an edge lying along the planes' meeting line is shared.
  if (std::fabs(dot(along, c)) < 0.999f) return false;
  // j lies in the first face and points square to the meeting line, so d is the distance to walk
  // from p along j until the other plane is reached. With n = (0, 0, 1) and m = (1, 0, 0), c is
  // (0, 1, 0) and j is (1, 0, 0); from p = (0, 0, 0) to a plane through x = 2, d is 2 and the
  // landing point (2, 0, 0).
  float j[3];
  cross(c, n, j);
  const float denom = dot(j, m);
  if (std::fabs(denom) < 1e-6f) return false;
  const float rel[3] = {hp[0] - p[0], hp[1] - p[1], hp[2] - p[2]};
  const float d = dot(rel, m) / denom;
  if (std::fabs(d) >= reach || std::fabs(d) >= best) return false;
  out->kind = 2;
  out->d = d;
  for (int i = 0; i < 3; ++i) {
    out->point[i] = p[i] + d * j[i];
    out->direction[i] = j[i];
  }
  return true;
}

// The first matching case wins: same plane, then both sides, then a partner with side 2, then the
// first edge alone. Only when none applies does kind stay 0 with secondset true. A same-plane pair
// can still have both set, so its sides are made opposite too.
zpanelpairing panelpairing(int before, int side1, int side2, bool bothsides, bool noprefit, bool coplanar) {
  zpanelpairing r{};
  r.both = side1 > 0 && side2 > 0 && bothsides;
  r.onesided = side1 == 1 && noprefit;
  if (coplanar) r.kind = 5;
  else if (r.both) r.kind = 3;
  else if (side2 == 2) r.kind = 2;
  else if (before != 0 || r.onesided) r.kind = 1;
  else r.secondset = true;
  // Codes 1 and 2 add up to 3, so 3 minus one side gives the other: sides 1 and 1 become 1 and 2.
  if (r.both) {
    if (side1 == 0) side1 = 3 - (side2 == 0 ? 2 : side2);
    else side2 = 3 - side1;
  }
  r.side1 = side1;
  r.side2 = side2;
  return r;
}

// Normalizing the sum of the perpendiculars gives their bisector; y is the cosine and k the sine
// of half the angle between them. At a right angle k is about 0.707, so a caliper2 of 3 gives
// shift1 = 1.5 / 0.707, about 2.12, and the angle is -3/4 pi. Opposite perpendiculars have no
// bisector; y stays 0, and the shifts are half the calipers.
zpaneljoin paneljoin(const float perp1[3], const float perp2[3], float caliper1, float caliper2) {
  float b[3] = {perp1[0] + perp2[0], perp1[1] + perp2[1], perp1[2] + perp2[2]};
  const float len = std::sqrt(dot(b, b));
  float y = 0.0f;
  if (len >= 0.00001f) {
    for (float& v : b) v /= len;
    // Rounding can take the product slightly past 1, which would make the square root below NaN.
    y = std::clamp(dot(b, perp1), -1.0f, 1.0f);
  }
  const float k = std::sqrt(1.0f - y * y);
  zpaneljoin r{};
  // A sine of zero would move the edges without bound.
  if (k > 1e-6f) {
    r.shift1 = 0.5f * caliper2 / k;
    r.shift2 = -0.5f * caliper1 / k;
  }
  r.angle = std::atan2(-static_cast<double>(k), -static_cast<double>(y));
  return r;
}

// Gives pi minus the angle between the normals: pi for equal ones, pi / 2 at a right angle, 0 for
// opposite ones. The result is never negative, so it doesn't tell which way the fold turns.
double panelnormalsangle(const float n1[3], const float n2[3]) {
  const double y = std::clamp(static_cast<double>(dot(n1, n2)), -1.0, 1.0);
  return std::atan2(std::sqrt(1.0 - y * y), -y);
}

namespace {

// Whether the 3D point, lying in the flat face's plane, falls in or on its
// outline.
bool onflatface(zfoldface* f, const float q[3], float tolerance) {
  // A face without an outline, or one whose tree can't be built, counts as not holding the point.
  // The tree is made from a copy, so the face keeps its own outline.
  if (f->outlineitems == nullptr) return false;
  float flat[2];
  if (!flatfacepoint(f, q, flat)) return false;
  const zcoord_tag p{flat[0], flat[1]};
  zitem* tail = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(f->outlineitems, &tail), 1, &tree);
  const int r = tree != nullptr ? pointinlooptest(p, tree, tolerance) : 3;
  ideletetree_impl(&tree);
  return r == 0 || r == 1;
}

}  // namespace

// The partner pointers are cleared at once, but out is written only on a hit. Angled hits are not
// checked against the partner's outline here; selectpanelpartner does that by asking faceedgealong
// for an edge on both faces.
bool findpanelpartner(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const float mid[2],
                      const float ends[2][3], zpanelpartner* out, zfolddesign** partnerdesign,
                      zfoldface** partnerface) {
  *partnerdesign = nullptr;
  *partnerface = nullptr;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || design == nullptr || face == nullptr) return false;
  float along[3] = {ends[1][0] - ends[0][0], ends[1][1] - ends[0][1], ends[1][2] - ends[0][2]};
  const float len = std::sqrt(dot(along, along));
  // Written as a negated comparison so that a NaN length is turned away along with zero.
  if (!(len > 0.0f)) return false;
  for (float& v : along) v /= len;
  zpt3 pp{}, pn{};
  getfacepoint3d(design, face, mid, &pp, &pn);
  const float p[3] = {pp.x, pp.y, pp.z};
  float n[3] = {pn.x, pn.y, pn.z};
  const float nl = std::sqrt(dot(n, n));
  if (!(nl > 0.0f)) return false;
  for (float& v : n) v /= nl;
  const float middle[3] = {(ends[0][0] + ends[1][0]) * 0.5f, (ends[0][1] + ends[1][1]) * 0.5f,
                           (ends[0][2] + ends[1][2]) * 0.5f};
  const float outlinetol = 1.5f * design->caliper() + 1.5f;
  float best = 1e10f;
  bool found = false;
  for (zfolddesign* g = s->designlist; g != nullptr; g = g->next) {
    // The boards' middle surfaces lie half of each caliper apart.
    const float reach = 0.5f * (design->caliper() + g->caliper()) + 1.5f;
    for (zfoldface* h = g->facelist; h != nullptr; h = h->next) {
      if (h == face) continue;
      float box[4];
      if (!faceflatbox(h, box)) continue;
      const float c2[2] = {(box[0] + box[2]) * 0.5f, (box[1] + box[3]) * 0.5f};
      // Half the flat box's diagonal bounds how far the face reaches from its centre, which allows
      // a cheap rejection. A 30 x 40 box gives 25; with both calipers 3 the reach is 4.5, so
      // centres more than 29.5 away are skipped.
      const float radius = 0.5f * std::hypot(box[2] - box[0], box[3] - box[1]);
      zpt3 hc{}, hn{};
      getfacepoint3d(g, h, c2, &hc, &hn);
      const float hp[3] = {hc.x, hc.y, hc.z};
      const float gap[3] = {hp[0] - p[0], hp[1] - p[1], hp[2] - p[2]};
      if (std::sqrt(dot(gap, gap)) > radius + reach) continue;
      float m[3] = {hn.x, hn.y, hn.z};
      const float ml = std::sqrt(dot(m, m));
      if (!(ml > 0.0f)) continue;
      for (float& v : m) v /= ml;
      zpanelpartner c{};
      if (!panelpartnerplane(p, n, along, middle, hp, m, reach, best, &c)) continue;
      if (c.kind == 1 && (h->facebend != nullptr || !onflatface(h, c.point, outlinetol))) continue;
      // best shrinks only after the outline test, so a nearer plane whose face misses the landing
      // point doesn't shut out a farther face that qualifies.
      best = std::fabs(c.d);
      *out = c;
      *partnerdesign = g;
      *partnerface = h;
      found = true;
    }
  }
  return found;
}

// The point found is the one on the line nearest the origin, as both terms are square to d. For
// the planes z = 2 with normal (0, 0, 1) and x = 3 with normal (1, 0, 0) it is (3, 0, 2), with
// direction (0, 1, 0). Swapping the planes reverses the direction.
bool planesmeet(const float p1[3], const float n1[3], const float p2[3], const float n2[3], float point[3],
                float direction[3]) {
  float d[3];
  cross(n1, n2, d);
  const float dd = dot(d, d);
  if (!(std::sqrt(dd) > 0.05f)) return false;
  const float h1 = dot(n1, p1), h2 = dot(n2, p2);
  float a[3], b[3];
  cross(n2, d, a);
  cross(d, n1, b);
  const float len = std::sqrt(dd);
  for (int i = 0; i < 3; ++i) {
    point[i] = (h1 * a[i] + h2 * b[i]) / dd;
    direction[i] = d[i] / len;
  }
  return true;
}

namespace {

bool usable(const float v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The across direction of the edge after its direction changed.
void reperp(zpaneledge* e) {
  cross(e->normal, e->dir3d, e->perp);
  const float l = std::sqrt(dot(e->perp, e->perp));
  if (l > 0.0f)
    for (float& v : e->perp) v /= l;
}

// Takes the direction from the current 3D ends, then the across direction from it. Ends that
// coincide leave both as zero vectors instead of dividing by zero.
void redirect(zpaneledge* e) {
  for (int i = 0; i < 3; ++i) e->dir3d[i] = e->end3d[i] - e->start3d[i];
  const float l = std::sqrt(dot(e->dir3d, e->dir3d));
  if (l > 0.0f)
    for (float& v : e->dir3d) v /= l;
  reperp(e);
}

// The second edge on the partner face: the first edge's points carried
// onto it (projected for a face in the same plane, else moved across).
bool placesecond(zpaneledge* a, zpaneledge* b, const zpanelpartner& c, zfolddesign* g, zfoldface* h) {
  // For kind 1 the partner's plane is taken at its flat origin; this holds for the whole face
  // because findpanelpartner refuses bent faces in the same plane. For kind 2 each point moves by
  // the same vector, so the edge keeps its length and direction.
  const auto carry = [&](const float q[3], float out3[3]) {
    if (c.kind == 1) {
      zpt3 hp{}, hn{};
      const float o[2] = {0, 0};
      getfacepoint3d(g, h, o, &hp, &hn);
      float m[3] = {hn.x, hn.y, hn.z};
      const float ml = std::sqrt(dot(m, m));
      if (!(ml > 0.0f)) return false;
      for (float& v : m) v /= ml;
      const float rel[3] = {q[0] - hp.x, q[1] - hp.y, q[2] - hp.z};
      const float d = dot(rel, m);
      for (int i = 0; i < 3; ++i) out3[i] = q[i] - d * m[i];
    } else {
      for (int i = 0; i < 3; ++i) out3[i] = q[i] + c.d * c.direction[i];
    }
    return true;
  };
  float s3[3], e3[3], m3[3];
  if (a->middlegiven == 0) {
    a->middle[0] = (a->start[0] + a->end[0]) * 0.5f;
    a->middle[1] = (a->start[1] + a->end[1]) * 0.5f;
  }
  zpt3 am{}, an{};
  getfacepoint3d(a->design, a->face, a->middle, &am, &an);
  const float amid[3] = {am.x, am.y, am.z};
  if (!carry(a->start3d, s3) || !carry(a->end3d, e3) || !carry(amid, m3)) return false;
  // Built apart and copied to b only at the end, so a point that can't be placed leaves the second
  // edge as it was.
  zpaneledge e{};
  e.design = g;
  e.face = h;
  if (!flatfacepoint(h, s3, e.start) || !flatfacepoint(h, e3, e.end) || !flatfacepoint(h, m3, e.middle))
    return false;
  e.middlegiven = a->middlegiven;
  e.side = a->side;
  e.offset = std::fabs(c.d);
  for (int i = 0; i < 3; ++i) e.point[i] = c.point[i];
  refreshpaneledge(&e);
  // Until it is fitted the edge runs the way the search reached it.
  for (int i = 0; i < 3; ++i) e.dir3d[i] = c.direction[i];
  *b = e;
  return true;
}

}  // namespace

void selectpanelpartner(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zpaneltool* t = s != nullptr ? s->paneldata : nullptr;
  if (t == nullptr || t->edges[0].face == nullptr || t->edges[0].design == nullptr) return;
  zpaneledge& a = t->edges[0];
  zpaneledge& b = t->edges[1];
  // Read before the side is worked out below, because panelpairing needs to know whether the edge
  // already came with one.
  const int before = a.side;
  refreshpaneledge(&a);
  if (!usable(a.start3d) || !usable(a.end3d)) return;
  zpanelpartner c{};
  zfolddesign* g = nullptr;
  zfoldface* h = nullptr;
  bool candidate = false;
  if (t->panelmode != 0) {
    const float ends[2][3] = {{a.start3d[0], a.start3d[1], a.start3d[2]}, {a.end3d[0], a.end3d[1], a.end3d[2]}};
    const float mid[2] = {a.middlegiven != 0 ? a.middle[0] : (a.start[0] + a.end[0]) * 0.5f,
                          a.middlegiven != 0 ? a.middle[1] : (a.start[1] + a.end[1]) * 0.5f};
    candidate = findpanelpartner(doc, a.design, a.face, mid, ends, &c, &g, &h);
  }
  zfaceedge ea{}, eh{};
  int ra = 0, rh = 0;
  if (candidate) {
    const float reach = 0.5f * (a.design->caliper() + g->caliper()) + 1.5f;
    // Both faces need an edge along the line the edge lands on.
    ra = faceedgealong(a.face, reach, c.point, a.dir3d, &ea);
    rh = faceedgealong(h, reach, c.point, a.dir3d, &eh);
    // placesecond runs only when both faces have an edge along the line, so a rejected candidate
    // doesn't overwrite the second edge.
    candidate = ra != 0 && rh != 0 && placesecond(&a, &b, c, g, h);
  }
  if (candidate) {
    if (t->noprefit == 0) {
      if (ra == 2) fitpaneledge(&a, ea, false);
      if (rh == 2) fitpaneledge(&b, eh, false);
    }
    fitpaneledge(&a, ea, true);
    fitpaneledge(&b, eh, true);
    panellineside(&a);
    panellineside(&b);
    // a and b refer to the tool's own records, so the swap exchanges the stored edges; the one
    // with material on its first side comes first. before still belongs to the picked edge.
    if (a.side == 2 && b.side == 1) std::swap(a, b);
    const bool coplanar = c.kind == 1;
    const zpanelpairing pr = panelpairing(before, a.side, b.side, t->bothsides != 0, t->noprefit != 0, coplanar);
    a.side = static_cast<int16_t>(pr.side1);
    b.side = static_cast<int16_t>(pr.side2);
    // Without a pairing kind the tool keeps the one it had.
    if (pr.kind != 0) t->pairing = static_cast<int16_t>(pr.kind);
    if (pr.secondset) {
      t->secondstate = 2;
    } else {
      if (pr.both || pr.onesided) {
        if (a.side == 2) reversepaneledge(&a);
        if (pr.both && b.side == 1) reversepaneledge(&b);
      }
      if (pr.both || pr.onesided || coplanar) {
        redirect(&a);
        if (pr.both) {
          // The operands stand the other way round than in reperp, which gives b the across
          // direction of an edge running against a.
          cross(a.dir3d, b.normal, b.perp);
          const float l = std::sqrt(dot(b.perp, b.perp));
          if (l > 0.0f)
            for (float& v : b.perp) v /= l;
        } else {
          for (int i = 0; i < 3; ++i) b.dir3d[i] = a.dir3d[i];
          reperp(&b);
        }
      }
      if (pr.both) {
        if (t->noprefit != 0 && t->joinchain != nullptr && chainhitsmidx(t->joinchain)) {
          // Needs the perpendiculars just set above. Pairing 4 replaces the kind stored earlier
          // and also makes the function return before the final side handling.
          const zpaneljoin j = paneljoin(a.perp, b.perp, a.design->caliper(), b.design->caliper());
          shiftpaneledge(&a, j.shift1);
          shiftpaneledge(&b, j.shift2);
          t->joinangle = j.angle;
          t->pairing = 4;
        }
        t->secondstate = 2;
      } else {
        // An angle already in the record is kept; only 0 is filled in from the two normals.
        if (pr.onesided && t->foldangle == 0.0) t->foldangle = panelnormalsangle(a.normal, b.normal);
        t->secondstate = 2;
      }
    }
  }
  // Unless the pairing settled the sides, the material goes on the first side.
  if ((t->pairing > 1 && t->pairing != 3) || t->lock != 0) return;
  if (a.side == 0) panellineside(&a);
  if (a.side == 2) reversepaneledge(&a);
  if (t->secondstate == 2 && b.face != nullptr) {
    if (b.side == 2) reversepaneledge(&b);
    // Derives the second edge's 3D ends and directions from its flat ends again, replacing the
    // search direction placesecond stored in dir3d.
    refreshpaneledge(&b);
  }
}
