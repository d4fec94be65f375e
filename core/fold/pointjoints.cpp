/*
 * Solves the fold angles at a point where four or five fold lines meet, so that the faces around
 * it still join up. Sector angles between neighbouring folds are measured first, known fold angles
 * then place some of the lines in space, and spherical triangles give the rest. The triangles
 * leave signs open, so four sign combinations are scored by how well the faces close, by nearness
 * to the joint's reference angles, or by both. recordjointangle stores those references, and
 * limitfourfoldangle runs the four-fold solver repeatedly to see how far a wanted angle can go. An
 * angle of pi of either sign is flat.
 */
#include <cmath>

#include "core/fold/foldorder.h"
#include "core/geom/arcs.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"

namespace {

constexpr float kPif = 3.14159265f;
constexpr float kPenalty = 17.45329052209854f;

struct v3 {
  float x, y, z;
};
v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector shorter than 1e-7 comes back unchanged, so the cross product of two parallel directions
// leads to no division by zero.
v3 unitish(v3 a) {
  const float l = std::sqrt(dot(a, a));
  if (l < 1e-7f) return a;
  return {a.x / l, a.y / l, a.z / l};
}
// The solvers admit cosines up to 1.00005 to allow for rounding; std::acos would give NaN for
// those, so they are cut to 0 or pi here.
float safeacos(float c) {
  if (c >= 1.0f) return 0.0f;
  if (c <= -1.0f) return kPif;
  return std::acos(c);
}
// A fully closed fold gets 1e-5 instead of 0, so that the sign put on it still tells the two sides
// apart.
float clampedacos(float c) { return std::max(safeacos(c), 1e-5f); }
// Used for comparing angles: those on either side of flat become neighbours, as -3.1 turns into
// 3.18, only 0.08 from 3.1.
float positive(float a) { return a < 0 ? a + 2 * kPif : a; }
// Corrects by a single turn, which is enough for inputs within 3 pi of 0.
float wrap(float a) {
  if (a < -kPif) a += 2 * kPif;
  if (a > kPif) a -= 2 * kPif;
  return a;
}

// The unit direction leaving the point of the line through a fold's start,
// middle and end: the chord of a straight line, the tangent at the point of
// an arc. A fold without its halfway point is taken as straight.
void leavingline(const float* point, zcoord_tag s, zcoord_tag m, zcoord_tag e, bool hasmid, float* d) {
  zgeomline g{};
  g.radius = -1.0f;
  if (hasmid) arc3points(&s, &m, &e, &g);
  if (g.radius > 0.0f) {
    // The tangent is the radius vector given a quarter turn; a negative sweep runs the arc the
    // other way round and reverses it.
    d[0] = (g.centrey - point[1]) / g.radius;
    d[1] = (point[0] - g.centrex) / g.radius;
    if (g.sweep < 0) d[0] = -d[0], d[1] = -d[1];
  } else {
    const float dx = e.x - s.x, dy = e.y - s.y;
    const float l = std::hypot(dx, dy);
    d[0] = l > 0 ? dx / l : 0;
    d[1] = l > 0 ? dy / l : 0;
  }
  // So far d runs from start to end. When the point is nearer the end, leaving it means heading
  // back to the start. Comparing distances avoids asking for an exact hit on either end.
  const zcoord_tag p{point[0], point[1]};
  if (pointdistance(p, s) > pointdistance(p, e)) {
    d[0] = -d[0];
    d[1] = -d[1];
  }
}

// A halfway point of exactly 0, 0 counts as not set.
bool hasmid(const zfold* f) { return f->mid[0] != 0.0f || f->mid[1] != 0.0f; }

void leaving(const float* point, const zfold* f, float* d) {
  leavingline(point, {f->start[0], f->start[1]}, {f->mid[0], f->mid[1]}, {f->end[0], f->end[1]}, hasmid(f), d);
}

// Turns v about the unit axis a by the angle (right-hand rule).
v3 rotate(v3 v, v3 a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const v3 k = cross(a, v);
  const float d = dot(a, v) * (1 - c);
  return {v.x * c + k.x * s + a.x * d, v.y * c + k.y * s + a.y * d, v.z * c + k.z * s + a.z * d};
}

// Slots count from 1. With 0 the fold has no entry in the solution: its present angle is used
// here, while entrystatus reports it as unknown.
float entryangle(const zjointstate& st, const zfoldsolution* s, int pos) {
  return st.slots[pos] != 0 ? s->entries[st.slots[pos] - 1].angle : st.joint->folds[pos]->angle;
}
int16_t entrystatus(const zjointstate& st, const zfoldsolution* s, int pos) {
  return st.slots[pos] != 0 ? s->entries[st.slots[pos] - 1].status : 0;
}

}  // namespace

// Sector k lies between fold k and the next, the last one wrapping round to fold 0. True means the
// folds were listed clockwise and the sines were negated, so the solvers can work with one
// orientation for either listing.
bool jointsectorangles(const float* point, zfold* const* folds, int count, float* sines, float* cosines) {
  float sum = 0;
  for (int k = 0; k < count; ++k) {
    float a[2], b[2];
    leaving(point, folds[k], a);
    leaving(point, folds[(k + 1) % count], b);
    cosines[k] = a[0] * b[0] + a[1] * b[1];
    sines[k] = a[0] * b[1] - a[1] * b[0];
    sum += std::atan2(sines[k], cosines[k]);
  }
  if (sum >= 0) return false;
  for (int k = 0; k < count; ++k) sines[k] = -sines[k];
  return true;
}

namespace {

// The direction leaving the point of a fold line carried by a transform.
void leavingcarried(const float* point, const zfold* f, const ztransform_tag& t, float* d) {
  zcoord_tag a{}, b{}, m{};
  transpoint(f->start[0], f->start[1], &t, &a);
  transpoint(f->end[0], f->end[1], &t, &b);
  transpoint(f->mid[0], f->mid[1], &t, &m);
  // The halfway point is tested before the transform, because an unset 0, 0 may be carried to some
  // other position.
  leavingline(point, a, m, b, hasmid(f), d);
}

}  // namespace

// Here each fold is carried by its own transform, and the ring may come back to its first fold in
// another position. frame[4] holds the transform for that return, so five slots must be filled.
// The closing fold k0 is the first one without a link, or fold 0 when all four have one.
bool jointsectorangles(const float* point, const zfourfoldslot* frame, float* sines, float* cosines) {
  int k0 = 0;
  while (k0 < 4 && frame[k0].link != nullptr) ++k0;
  if (k0 == 4) k0 = 0;
  float dirs[4][2], closing[2];
  for (int i = 0; i < 4; ++i) leavingcarried(point, frame[i].fold, frame[i].transform, dirs[i]);
  leavingcarried(point, frame[k0].fold, frame[4].transform, closing);
  float sum = 0;
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    const float* a = dirs[k];
    const float* b = n == k0 ? closing : dirs[n];
    cosines[k] = a[0] * b[0] + a[1] * b[1];
    sines[k] = a[0] * b[1] - a[1] * b[0];
    if (frame[k].convention != 0) sines[k] = -sines[k];
    sum += std::atan2(sines[k], cosines[k]);
  }
  if (sum >= 0) return false;
  for (int k = 0; k < 4; ++k) sines[k] = -sines[k];
  return true;
}

// Carries the direction of the start fold through the turns at all the other folds and returns how
// far it lands from itself. A flat fold turns by pi - pi = 0, so a flat sheet gives 0. The start
// fold's own angle is not tested, since turning about itself changes nothing; callers that need
// every angle tested use two starts.
float jointclosureerror(const float* point, zfold* const* folds, int count, int start, const float* angles) {
  float d[2];
  leaving(point, folds[start % count], d);
  const v3 first{d[0], d[1], 0};
  v3 v = first;
  for (int i = 1; i < count; ++i) {
    const int k = (start + i) % count;
    leaving(point, folds[k], d);
    v = rotate(v, {d[0], d[1], 0}, angles[k] - kPif);
  }
  const v3 e{v.x - first.x, v.y - first.y, v.z - first.z};
  return std::sqrt(dot(e, e));
}

void recordjointangle(zfolddesign* design, zfold* fold) {
  // A flat fold does not tell to which side it bends, so the joint keeps the last angle that did.
  if (std::fabs(std::fabs(fold->angle) - kPif) < 1e-4f) return;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind < 6 || j->kind > 8) continue;
    for (int i = 0; i < j->nfolds && i < 5; ++i)
      if (j->folds[i] == fold) j->refangles[i] = fold->angle;
  }
}

namespace {

struct zpointset {
  zfold* folds[5];
  float rho[5], ref[5], ca[5], sa[5];
};

// Renumbers the folds so that start becomes 0. Everything in the set, sectors included, then
// counts from start, not from the joint's first fold.
zpointset pointset(const zjointstate& st, const zfoldsolution* s, int start, int n) {
  zpointset p{};
  for (int k = 0; k < n; ++k) {
    const int pos = (start + k) % n;
    p.folds[k] = st.joint->folds[pos];
    p.rho[k] = entryangle(st, s, pos);
    p.ref[k] = positive(st.joint->refangles[pos]);
  }
  jointsectorangles(st.joint->vertex, p.folds, n, p.sa, p.ca);
  return p;
}

}  // namespace

// Knows the angles of folds start and start + 1 and finds the three after them. The result is in
// order from start, so angles[0] belongs to fold start. 0 means that no position fits, and angles
// is left alone.
int solvefivefoldadjacent(const zjointstate& st, const zfoldsolution* s, int start, float* angles) {
  const zpointset p = pointset(st, s, start, 5);
  const float *ca = p.ca, *sa = p.sa;
  const float r0 = p.rho[0], r1 = p.rho[1];
  // Fold 0 is the x axis and sector 0 lies in the xy plane; r1 then places fold 2 and r0 places
  // fold 4. Fold 3 must close the triangle between those two.
  const v3 f0{1, 0, 0}, f1{ca[0], sa[0], 0};
  const v3 f2{ca[1] * ca[0] + sa[1] * sa[0] * std::cos(r1), ca[1] * sa[0] - sa[1] * ca[0] * std::cos(r1), sa[1] * std::sin(r1)};
  const v3 f4{ca[4], sa[4] * std::cos(r0), sa[4] * std::sin(r0)};
  const float v = dot(f2, f4);
  const float w = 1 - v * v > 0 ? std::sqrt(1 - v * v) : 0;
  const float x = (v - ca[2] * ca[3]) / (sa[2] * sa[3]);
  // The negated comparison also turns away NaN, which a zero sine in the division can give.
  if (!(std::fabs(x) <= 1.00005f)) return 0;
  float c2 = 0, c4 = 0;
  // With folds 2 and 4 on one line the divisions by w are impossible. Only equal sectors 2 and 3
  // are accepted, and c2 and c4 stay 0, which makes t2 and t4 quarter turns.
  if (w < 1e-5f) {
    if (!(std::fabs(ca[2] - ca[3]) < 1e-5f)) return 0;
  } else {
    c2 = (ca[3] - ca[2] * v) / (sa[2] * w);
    c4 = (ca[2] - ca[3] * v) / (sa[3] * w);
    if (!(std::fabs(c2) <= 1.00005f) || !(std::fabs(c4) <= 1.00005f)) return 0;
  }
  const float t2 = safeacos(c2), t4 = safeacos(c4);
  // p2 and p4 are the angles at folds 2 and 4 towards the known faces, t2 and t4 those inside the
  // triangle with fold 3. Each fold's angle is their sum or difference.
  const float p2 = safeacos(dot(unitish(cross(f1, f2)), unitish(cross(f4, f2))));
  const float p4 = safeacos(dot(unitish(cross(f0, f4)), unitish(cross(f2, f4))));
  const float bigv = safeacos(x);
  float best = 2000, out[5] = {r0, r1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const float sigma = i < 2 ? 1.0f : -1.0f, sg = i % 2 == 0 ? 1.0f : -1.0f;
    float c[5] = {r0, r1, sigma * p2 + sg * t2, sg * std::max(bigv, 1e-5f), sigma * p4 + sg * t4};
    float score = 0;
    for (int k = 2; k < 5; ++k) score += std::fabs(positive(c[k]) - p.ref[k]);
    // A candidate that does not close is penalised, not dropped, so a result is still returned
    // when none of the four closes.
    if (jointclosureerror(st.joint->vertex, p.folds, 5, 0, c) > 0.03f ||
        jointclosureerror(st.joint->vertex, p.folds, 5, 1, c) > 0.03f)
      score += kPenalty;
    if (score < best) {
      best = score;
      for (int k = 0; k < 5; ++k) out[k] = c[k];
    }
  }
  for (int k = 0; k < 5; ++k) angles[k] = wrap(out[k]);
  return 1;
}

// Knows folds start and start + 2 and finds 1, 3 and 4, again in order from start. The known folds
// give the spans from fold 1 to 4 and from 1 to 3, and with sector 3 these form a triangle whose
// angles are combined with those of the outer triangles.
int solvefivefoldapart(const zjointstate& st, const zfoldsolution* s, int start, float* angles) {
  const zpointset p = pointset(st, s, start, 5);
  const float *ca = p.ca, *sa = p.sa;
  const float r0 = p.rho[0], r2 = p.rho[2];
  // Cosine of the span across a known fold. With two sectors of 60 degrees and r0 flat this is
  // 0.25 - 0.75 = -0.5, or 120 degrees, their sum; with the fold closed it is 1, their difference.
  const float cd1 = std::cos(r0) * sa[0] * sa[4] + ca[0] * ca[4];
  const float cd2 = std::cos(r2) * sa[1] * sa[2] + ca[1] * ca[2];
  if (!(std::fabs(cd1) <= 1.00005f) || !(std::fabs(cd2) <= 1.00005f)) return 0;
  const float sd1 = 1 - cd1 * cd1 > 0 ? std::sqrt(1 - cd1 * cd1) : 0;
  const float sd2 = 1 - cd2 * cd2 > 0 ? std::sqrt(1 - cd2 * cd2) : 0;
  // Each sine divided by is tested on its own: their product may be small
  // while neither is.
  auto ratio = [](float num, float s1, float s2) { return s1 < 5e-5f || s2 < 5e-5f ? -1.0f : num / (s1 * s2); };
  // A vanishing sine makes the ratio -1, so the angle becomes pi instead of the result of a
  // division by almost nothing.
  const float c4 = ratio(cd2 - ca[3] * cd1, sa[3], sd1), c1 = ratio(ca[3] - cd1 * cd2, sd1, sd2),
              c3 = ratio(cd1 - ca[3] * cd2, sa[3], sd2);
  if (!(std::fabs(c4) <= 1.00005f) || !(std::fabs(c1) <= 1.00005f) || !(std::fabs(c3) <= 1.00005f)) return 0;
  const float u4 = safeacos(c4), u1 = safeacos(c1), u3 = safeacos(c3);
  const float e1 = sd1 < 5e-5f ? 1 : (ca[4] - ca[0] * cd1) / (sa[0] * sd1);
  const float e4 = sd1 < 5e-5f ? 1 : (ca[0] - ca[4] * cd1) / (sa[4] * sd1);
  const float g1 = sd2 < 5e-5f ? 1 : (ca[2] - ca[1] * cd2) / (sa[1] * sd2);
  const float g3 = sd2 < 5e-5f ? 1 : (ca[1] - ca[2] * cd2) / (sa[2] * sd2);
  for (float c : {e1, e4, g1, g3})
    if (!(std::fabs(c) <= 1.00005f)) return 0;
  const float w1 = safeacos(e1), w4 = safeacos(e4), z1 = safeacos(g1), z3 = safeacos(g3);
  float best = 2000, out[5] = {r0, p.rho[1], r2, p.rho[3], p.rho[4]};
  for (int i = 0; i < 4; ++i) {
    const float sigma = i < 2 ? 1.0f : -1.0f, sg = i % 2 == 0 ? 1.0f : -1.0f;
    float c[5] = {r0, sigma * w1 + u1 + sg * z1, r2, sg * z3 + u3, sigma * w4 + u4};
    float score = 0;
    for (int k : {1, 3, 4}) score += std::fabs(positive(c[k]) - p.ref[k]);
    if (jointclosureerror(st.joint->vertex, p.folds, 5, 0, c) > 0.03f) score += kPenalty;
    if (score < best) {
      best = score;
      for (int k = 0; k < 5; ++k) out[k] = c[k];
    }
  }
  for (int k = 0; k < 5; ++k) angles[k] = wrap(out[k]);
  return 1;
}

// Writes angles by joint position, unlike the five-fold solvers. Positions not solved keep the
// value they came in with. Depending on which folds are unknown, it works from two neighbouring
// known folds or from one anchor, and a known fold among those solved is overwritten too.
int solvefourfoldjoint(zdoc_tag*, int, const zjointstate& st, const zfoldsolution* s, float* angles) {
  for (int i = 0; i < 4; ++i) angles[i] = entryangle(st, s, i);
  int unknown = 0, first = -1, second = -1, anchor = -1, anchorstatus = 0;
  for (int i = 0; i < 4; ++i) {
    const int16_t status = entrystatus(st, s, i);
    if (status == 0) {
      ++unknown;
      if (first < 0) first = i;
      else if (second < 0) second = i;
    } else if (std::min<int>(status, 2) > anchorstatus) {
      // Statuses above 2 count as 2, and the first fold with the highest becomes the anchor.
      anchorstatus = std::min<int>(status, 2);
      anchor = i;
    }
  }
  if (unknown == 0 || unknown == 4) return 0;
  // A lone unknown counts its second as -1: at position 1 that makes the
  // distance 2 and the joint is solved from the anchor alone.
  const int d = std::abs(first - second);
  bool oneknown;
  int start;
  if (d == 2) {
    oneknown = true;
    start = anchor;
  } else if (unknown <= 2) {
    oneknown = false;
    // Unknowns at 0 and 3 start after them; a lone unknown at 2 (distance 3
    // too) starts two before it so that it is among the folds solved.
    start = d == 3 && second >= 0 ? 1 : (first + 2) % 4;
  } else {
    oneknown = true;
    start = anchor;
  }
  zpointset p = pointset(st, s, start, 4);
  bool linked = false;
  for (int i = 0; i < 4; ++i) linked = linked || (st.slots[i] != 0 && s->entries[st.slots[i] - 1].link != nullptr);
  if (linked) {
    // Folds of linked designs are laid out in one plane first.
    int glued = 0;
    for (int i = 0; i < 4; ++i) glued += s->entries[st.slots[i] - 1].link != nullptr ? 1 : 0;
    if (glued == 4) return 0;
    zfourfoldslot frame[5];
    buildfourfoldframe(st, s, nullptr, start, frame, st.joint->kind, nullptr);
    jointsectorangles(st.joint->vertex, frame, p.sa, p.ca);
  }
  const float *ca = p.ca, *sa = p.sa;
  const float r0 = p.rho[0];
  float out[4] = {p.rho[0], p.rho[1], p.rho[2], p.rho[3]};
  bool write[4] = {false, false, false, false};
  if (oneknown) {
    // Span between folds 1 and 3 across the anchor; fold 2 must bridge the same span from the
    // other side.
    const float cd = sa[0] * sa[3] * std::cos(r0) + ca[0] * ca[3];
    const float sd = 1 - cd * cd > 0 ? std::sqrt(1 - cd * cd) : 0;
    const float cr2 = (cd - ca[1] * ca[2]) / (sa[1] * sa[2]);
    if (!(std::fabs(cr2) <= 1.00005f)) return 0;
    // Folds 1 and 3 lie on one line, so their angles cannot be derived and are left as they are.
    // With four square sectors and a flat anchor, cd is -1, cr2 is -1 and fold 2 becomes flat.
    if (sd < 1e-5f) {
      if (!(std::fabs(ca[1] - ca[2]) < 1e-5f)) return 0;
      out[2] = clampedacos(cr2);
      write[2] = true;
    } else {
      const float c3 = (ca[1] - ca[2] * cd) / (sa[2] * sd), c1 = (ca[2] - ca[1] * cd) / (sa[1] * sd);
      if (!(std::fabs(c3) <= 1.00005f) || !(std::fabs(c1) <= 1.00005f)) return 0;
      const float t3 = safeacos(c3), t1 = safeacos(c1);
      const v3 f0{1, 0, 0}, f1{ca[0], sa[0], 0}, f3{ca[3], sa[3] * std::cos(r0), sa[3] * std::sin(r0)};
      const float p1 = safeacos(dot(unitish(cross(f1, f0)), unitish(cross(f1, f3))));
      const float p3 = safeacos(dot(unitish(cross(f3, f0)), unitish(cross(f3, f1))));
      float best = 2000;
      for (int i = 0; i < 4; ++i) {
        const float sigma = i < 2 ? 1.0f : -1.0f, sg = i % 2 == 0 ? 1.0f : -1.0f;
        float c[4] = {r0, sigma * p1 + sg * t1, sg * clampedacos(cr2), sigma * p3 + sg * t3};
        float score = 0;
        for (int k = 1; k < 4; ++k) score += std::fabs(positive(c[k]) - p.ref[k]);
        // Both starts are needed. With square sectors and r0 = pi/2, the candidate pi/2, -pi,
        // -pi/2, -pi closes from start 2, which passes over fold 2, but misses by 2 from start 3.
        if (jointclosureerror(st.joint->vertex, p.folds, 4, 2, c) > 0.03f ||
            jointclosureerror(st.joint->vertex, p.folds, 4, 3, c) > 0.03f)
          score += kPenalty;
        if (score < best) {
          best = score;
          for (int k = 0; k < 4; ++k) out[k] = c[k];
        }
      }
      write[1] = write[2] = write[3] = true;
    }
  } else {
    const float r1 = p.rho[1];
    const v3 f0{1, 0, 0}, f1{ca[0], sa[0], 0};
    const v3 f2{ca[1] * ca[0] + sa[1] * sa[0] * std::cos(r1), ca[1] * sa[0] - sa[1] * ca[0] * std::cos(r1), sa[1] * std::sin(r1)};
    const v3 f3{ca[3], sa[3] * std::cos(r0), sa[3] * std::sin(r0)};
    // First estimates only; the search below refines them. Candidates here are ranked by closure
    // alone, without the reference angles.
    const float a2 = safeacos(dot(cross(f3, f2), cross(f1, f2)));
    const float a3 = safeacos(dot(cross(f2, f3), cross(f0, f3)));
    auto closure = [&](const float* c) {
      return jointclosureerror(st.joint->vertex, p.folds, 4, 3, c) + jointclosureerror(st.joint->vertex, p.folds, 4, 2, c);
    };
    float best = 2000;
    for (int i = 0; i < 4; ++i) {
      const float sigma = i < 2 ? 1.0f : -1.0f, sg = i % 2 == 0 ? 1.0f : -1.0f;
      float c[4] = {r0, r1, sigma * a2, sg * a3};
      const float score = closure(c);
      if (score < best) {
        best = score;
        for (int k = 0; k < 4; ++k) out[k] = c[k];
      }
    }
    // Adjusts folds 2 and 3 in turn, six times each, with steps shrinking from 0.1 to about 0.001.
    // Either angle can move by about 0.33 in total. The step m = 0 keeps the present value in the
    // running, so closure does not get worse.
    float q = 0.25f;
    for (int n = 0; n < 12; ++n) {
      if (n % 2 == 0) q *= 0.4f;
      const int k = n % 2 == 0 ? 2 : 3;
      const float centre = out[k];
      float lowest = 2000, pick = centre;
      for (int m = -2; m <= 2; ++m) {
        float c[4] = {out[0], out[1], out[2], out[3]};
        c[k] = centre + static_cast<float>(m) * q;
        const float score = closure(c);
        if (score < lowest) {
          lowest = score;
          pick = c[k];
        }
      }
      out[k] = pick;
    }
    write[2] = write[3] = true;
  }
  for (int k = 0; k < 4; ++k)
    if (write[k]) angles[(start + k) % 4] = wrap(out[k]);
  return 1;
}

// Tries the wanted angle for one fold of a four-fold joint and, if that fails, halves the interval
// between the fold's present angle and the wanted one. On return angle, and the fold's entry in s,
// hold the angle reached. 0 at once when the joint is of another kind or has no entry for the
// fold.
int limitfourfoldangle(zdoc_tag* doc, const zjointstate& st, zfoldsolution* s, const zfold* fold, float* angle,
                       float* angles) {
  if (st.joint->kind != 6 && st.joint->kind != 7) return 0;
  int slot = -1;
  for (int i = 0; i < 4; ++i)
    if (st.slots[i] != 0 && s->entries[st.slots[i] - 1].fold == fold) slot = i;
  if (slot < 0) return 0;
  zfoldangleentry& e = s->entries[st.slots[slot] - 1];
  float c = fold->angle, d = *angle;
  e.angle = d;
  auto reachable = [](float g) { return std::fabs(g) >= 0.008726645f && std::fabs(std::fabs(g) - kPif) >= 0.008726645f; };
  if (reachable(d) && solvefourfoldjoint(doc, st.joint->kind, st, s, angles) == 1) return 1;
  // c is the end taken as reachable, d the one that failed. From 1.0 towards 2.0 with a limit at
  // 1.6, 1.5 succeeds and moves c, 1.75 and 1.625 fail and move d. An interval of 2 pi needs about
  // 20 halvings.
  for (int guard = 0; std::fabs(c - d) > 1e-5f && guard < 200; ++guard) {
    float g = (c + d) / 2;
    if (g > kPif) g -= 2 * kPif;
    e.angle = g;
    if (!reachable(g) || solvefourfoldjoint(doc, st.joint->kind, st, s, angles) != 1) d = g;
    else c = g;
  }
  if (c > kPif) c -= 2 * kPif;
  // The last trial may have failed, so the entry is set back to c and the joint solved again;
  // otherwise angles could belong to a different trial.
  e.angle = c;
  *angle = c;
  return solvefourfoldjoint(doc, st.joint->kind, st, s, angles);
}
