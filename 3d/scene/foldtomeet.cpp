#include "3d/scene/foldtomeet.h"

#include <cmath>

#include "3d/scene/bends.h"
#include "3d/scene/foldpick.h"
#include "3d/scene/snap3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr double kPi = 3.14159265358979;

zpt3 pt(const float p[3]) { return {p[0], p[1], p[2]}; }
void put(zpt3 p, float out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

float normalised(double a) {
  a = std::fmod(a, 2.0 * kPi);
  if (a > kPi) a -= 2.0 * kPi;
  if (a <= -kPi) a += 2.0 * kPi;
  return static_cast<float>(a);
}

bool finitept(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The 3D ends of the fold line as its second face (else its first) puts
// them, through the face's own mapping (a rolled face bends its points).
void foldaxisends(zfolddesign* d, const zfold* f, float a[3], float b[3]) {
  zfoldface* face = f->secondface != nullptr ? f->secondface : f->firstface;
  const zmatrix3d& t = face != nullptr ? face->facetransform : kIdentity3d;
  put(xformflatpt(f->start[0], f->start[1], t), a);
  put(xformflatpt(f->end[0], f->end[1], t), b);
  if (d == nullptr || face == nullptr || face->facebend == nullptr) return;
  zpt3 p{}, q{}, n{};
  try {
    getfacepoint3d(d, face, f->start, &p, &n);
    getfacepoint3d(d, face, f->end, &q, &n);
  } catch (...) {
    return;  // the flat placement stands
  }
  put(p, a);
  put(q, b);
}

zpt3 midpoint(const float a[3], const float b[3]) {
  return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
}

}  // namespace

void axisparts(const float v[3], const float axis[3], float* perplen, float perp[3], float* c, float* s) {
  const zpt3 vv = pt(v), u = pt(axis);
  const float a = vec3::dot(vv, u);
  const zpt3 rest = vec3::sub(vv, vec3::mul(u, a));
  const float lv = vec3::len(vv), lr = vec3::len(rest);
  *perplen = lr;
  if (lv > 0.005f) {
    *c = a / lv;
    *s = lr / lv;
  } else {
    *c = 1.0f;
    *s = 0.0f;
  }
  put(lr > 0.005f ? vec3::mul(rest, 1.0f / lr) : rest, perp);
}

void edgeaboutaxis(const float e1[3], const float e2[3], const float p[3], const float axis[3], float perp[3],
                   float* c, float* s) {
  const zpt3 o = pt(p);
  float v1[3], v2[3], p1[3], p2[3], l1, l2, c1, s1, c2, s2;
  put(vec3::sub(pt(e1), o), v1);
  put(vec3::sub(pt(e2), o), v2);
  axisparts(v1, axis, &l1, p1, &c1, &s1);
  axisparts(v2, axis, &l2, p2, &c2, &s2);
  if (std::fabs(l1 - l2) < 0.1f) {
    for (int i = 0; i < 3; ++i) perp[i] = p1[i];
    *c = c1;
    *s = s1;
    return;
  }
  // From the end nearer the axis to the farther one.
  float d[3], l;
  const bool firstnear = l1 < l2;
  put(firstnear ? vec3::sub(pt(e2), pt(e1)) : vec3::sub(pt(e1), pt(e2)), d);
  axisparts(d, axis, &l, perp, c, s);
}

int ismultipleof(float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b) || b == 0.0f) return 0;
  const double q = static_cast<double>(a) / b + 0.5;
  if (!(std::fabs(q) < 2e9)) return 0;
  const double r = a - static_cast<double>(static_cast<long long>(q)) * b;
  return std::fabs(r) < 0.001 ? 1 : 0;
}

int countchaingaps(const zitem* chain) {
  if (chain == nullptr) return 0;
  int gaps = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zitem* n = i->next != nullptr ? i->next : chain;
    zcoord_tag e, s;
    itemendpt(i, &e);
    itemstartpt(n, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++gaps;
  }
  return gaps;
}

namespace {

// The angle about the unit axis that turns the direction a onto b.
float angleabout(const float a[3], const float b[3], const float axis[3]) {
  const zpt3 x = pt(a), y = pt(b);
  return static_cast<float>(std::atan2(vec3::dot(pt(axis), vec3::cross(x, y)), vec3::dot(x, y)));
}

// The distance of the moving edge's middle (carried by its face) from the
// target's middle with the fold at the angle.
float meetdistance(zdoc_tag* doc, zfolddesign* d, zfold* f, float angle, zfoldface* face, zpt3 local,
                   zpt3 target) {
  f->angle = angle;
  refolddesignfaces(doc, d);
  return vec3::len(vec3::sub(xformpt3d(local, face->facetransform), target));
}

int solveonefold(zdoc_tag* doc, zmeetpicks& m, z3dundostep* undo) {
  zfolddesign* d = m.designs[0];
  zfold* f = m.fold1;
  if (m.designs[1] != m.designs[0] && m.designs[1] != m.designs[2]) return -2;
  if (d == nullptr || f == nullptr || m.faces[0] == nullptr || m.faces[2] == nullptr) return -2;
  for (const float* p : {m.moving[0], m.moving[1], m.target[0], m.target[1]})
    if (!finitept(p)) return -3;
  // The edges in their faces' own coordinates, then where the flat fold
  // puts them.
  zpt3 lm[2], lt[2];
  for (int i = 0; i < 2; ++i) {
    lm[i] = invxformpt3d(pt(m.moving[i]), m.faces[0]->facetransform);
    lt[i] = invxformpt3d(pt(m.target[i]), m.faces[2]->facetransform);
  }
  const float saved = f->angle;
  f->angle = static_cast<float>(kPi);
  refolddesignfaces(doc, d);
  float wm[2][3], wt[2][3], a0[3], a1[3];
  for (int i = 0; i < 2; ++i) {
    put(xformpt3d(lm[i], m.faces[0]->facetransform), wm[i]);
    put(xformpt3d(lt[i], m.faces[2]->facetransform), wt[i]);
  }
  foldaxisends(m.designs[1], f, a0, a1);
  const zpt3 mid = midpoint(wm[0], wm[1]), tmid = midpoint(wt[0], wt[1]);
  float bestcost = 1e11f, best = 0.0f;
  for (int arrangement = 0; arrangement < 2; ++arrangement) {
    const float* p0 = arrangement == 0 ? a0 : a1;
    const float* p1 = arrangement == 0 ? a1 : a0;
    const zpt3 axis = vec3::sub(pt(p1), pt(p0));
    if (!(vec3::len(axis) > 0.005f)) {
      f->angle = saved;
      refolddesignfaces(doc, d);
      return -3;
    }
    float u[3];
    put(vec3::unitover(axis), u);
    float pm[3], pt2[3], c, s;
    edgeaboutaxis(wm[0], wm[1], p0, u, pm, &c, &s);
    if (s < 1e-5f) {
      f->angle = saved;
      refolddesignfaces(doc, d);
      return -3;
    }
    edgeaboutaxis(wt[0], wt[1], p0, u, pt2, &c, &s);
    if (s < 1e-5f) {
      f->angle = saved;
      refolddesignfaces(doc, d);
      return -3;
    }
    const float t = angleabout(pm, pt2, u);
    const float cand[4] = {t, -t, t + static_cast<float>(kPi), static_cast<float>(kPi) - t};
    float mm[3], tt[3], a, b;
    put(mid, mm);
    put(tmid, tt);
    const float cost = choosefoldtomeet(mm, p0, p1, cand, tt, nullptr, nullptr, nullptr, &a, &b);
    if (cost < bestcost) {
      bestcost = cost;
      best = a;
    }
  }
  f->angle = saved;
  refolddesignfaces(doc, d);
  recordfold(undo, d, f);
  // Which way the fold turns its face depends on the side the base face
  // is on: of the two readings of the solved turn the nearer one stays.
  const zpt3 localmid = vec3::mul(vec3::add(lm[0], lm[1]), 0.5f);
  const zpt3 worldtarget = xformpt3d(vec3::mul(vec3::add(lt[0], lt[1]), 0.5f), m.faces[2]->facetransform);
  const float v = normalised(kPi - best), w = normalised(best + kPi);
  const float dv = meetdistance(doc, d, f, v, m.faces[0], localmid, worldtarget);
  const float dw = meetdistance(doc, d, f, w, m.faces[0], localmid, worldtarget);
  if (!(dw < dv)) meetdistance(doc, d, f, v, m.faces[0], localmid, worldtarget);
  // The nearer reading is set once more through the solver, so that what
  // hangs on the fold follows it.
  clearchangemarks(d);
  setfoldangleundo(doc, getcurview(), d, f, dw < dv ? w : v, true);
  releasedesignfaces(doc, d);
  return 0;
}

// The angle whose cosine is c, 0 above 1 and pi below -1.
float acosclamped(float c) {
  if (!std::isfinite(c)) return 0.0f;
  return static_cast<float>(std::atan2(std::sqrt(std::fmax(0.0, 1.0 - static_cast<double>(c) * c)), c));
}

// Two folds of one design turn the moving edge (about the first) and the
// target edge (about the second) until they meet. The two edges keep their
// angles to their own axes, so where they meet a direction shares both;
// each fold's turn follows from the spherical triangle of the two axes and
// that direction.
int solvetwofolds(zdoc_tag* doc, const zmeetpicks& m, z3dundostep* undo) {
  zfolddesign* d = m.designs[0];
  zfold* f1 = m.fold1;
  zfold* f2 = m.fold2;
  if (m.designs[1] != m.designs[2] || (m.designs[1] != m.designs[0] && m.designs[1] != m.designs[3])) return -2;
  if (d == nullptr || f1 == nullptr || f2 == nullptr || f1 == f2 || m.faces[0] == nullptr || m.faces[3] == nullptr)
    return -2;
  for (const float* p : {m.moving[0], m.moving[1], m.target[0], m.target[1]})
    if (!finitept(p)) return -3;
  zpt3 lm[2], lt[2];
  for (int i = 0; i < 2; ++i) {
    lm[i] = invxformpt3d(pt(m.moving[i]), m.faces[0]->facetransform);
    lt[i] = invxformpt3d(pt(m.target[i]), m.faces[3]->facetransform);
  }
  const float saved1 = f1->angle, saved2 = f2->angle;
  auto restore = [&]() {
    f1->angle = saved1;
    f2->angle = saved2;
    refolddesignfaces(doc, d);
  };
  f1->angle = f2->angle = static_cast<float>(kPi);
  refolddesignfaces(doc, d);
  float wm[2][3], wt[2][3], a[2][3], b[2][3];
  for (int i = 0; i < 2; ++i) {
    put(xformpt3d(lm[i], m.faces[0]->facetransform), wm[i]);
    put(xformpt3d(lt[i], m.faces[3]->facetransform), wt[i]);
  }
  foldaxisends(m.designs[1], f1, a[0], a[1]);
  foldaxisends(m.designs[2], f2, b[0], b[1]);
  float mid[3], tmid[3];
  put(midpoint(wm[0], wm[1]), mid);
  put(midpoint(wt[0], wt[1]), tmid);
  float bestcost = 1e11f, best1 = 0.0f, best2 = 0.0f;
  for (int arrangement = 0; arrangement < 4; ++arrangement) {
    const float* p0 = a[arrangement & 1];
    const float* p1 = a[1 - (arrangement & 1)];
    const float* q0 = b[(arrangement >> 1) & 1];
    const float* q1 = b[1 - ((arrangement >> 1) & 1)];
    const zpt3 axis1 = vec3::sub(pt(p1), pt(p0)), axis2 = vec3::sub(pt(q1), pt(q0));
    if (!(vec3::len(axis1) > 0.005f) || !(vec3::len(axis2) > 0.005f)) {
      restore();
      return -3;
    }
    float u1[3], u2[3];
    put(vec3::unitover(axis1), u1);
    put(vec3::unitover(axis2), u2);
    float pm[3], cm, sm, ptg[3], ct, st;
    edgeaboutaxis(wm[0], wm[1], p0, u1, pm, &cm, &sm);
    if (sm < 1e-5f) {
      restore();
      return -3;
    }
    edgeaboutaxis(wt[0], wt[1], q0, u2, ptg, &ct, &st);
    if (st < 1e-5f) {
      restore();
      return -3;
    }
    // Each axis about the other: their common cosine and sine, and the
    // direction across the own axis that the other one takes.
    float l, across21[3], across12[3], caa, saa;
    axisparts(u2, u1, &l, across21, &caa, &saa);
    axisparts(u1, u2, &l, across12, &caa, &saa);
    const float base1 = angleabout(pm, across21, u1), base2 = angleabout(ptg, across12, u2);
    float cand1[4], cand2[4];
    if (!(saa > 1e-3f)) {
      // Parallel axes leave the triangle flat: the edges' middles then
      // turn on circles in one plane across the axes, and meet where the
      // circles cross (or come nearest).
      const zpt3 axis = pt(u1);
      auto across = [&](zpt3 v) { return vec3::sub(v, vec3::mul(axis, vec3::dot(v, axis))); };
      const zpt3 o = pt(p0);
      const zpt3 m1 = across(vec3::sub(pt(mid), o)), c2 = across(vec3::sub(pt(q0), o));
      const zpt3 t2 = vec3::sub(across(vec3::sub(pt(tmid), o)), c2);
      const float r1 = vec3::len(m1), r2 = vec3::len(t2), dist = vec3::len(c2);
      if (!(dist > 1e-6f) || !(r1 > 1e-6f) || !(r2 > 1e-6f)) {
        restore();
        return -3;
      }
      const zpt3 e = vec3::mul(c2, 1.0f / dist), w = vec3::cross(axis, e);
      const float along = (r1 * r1 - r2 * r2 + dist * dist) / (2.0f * dist);
      const float high = std::sqrt(std::fmax(0.0f, r1 * r1 - along * along));
      for (int k = 0; k < 2; ++k) {
        const zpt3 x = vec3::add(vec3::mul(e, along), vec3::mul(w, k == 0 ? high : -high));
        float from[3], to[3];
        put(m1, from);
        put(x, to);
        cand1[k] = cand1[2 + k] = angleabout(from, to, u1);
        put(t2, from);
        put(vec3::sub(x, c2), to);
        cand2[k] = cand2[2 + k] = angleabout(from, to, u2);
      }
    }
    for (int k = 0; k < 2 && saa > 1e-3f; ++k) {
      const float sign = k == 0 ? 1.0f : -1.0f;
      const float turn1 = saa > 1e-6f ? acosclamped((sign * ct - caa * cm) / (saa * sm)) : 0.0f;
      const float turn2 = saa > 1e-6f ? acosclamped((sign * cm - caa * ct) / (saa * st)) : 0.0f;
      cand1[k] = base1 + turn1;
      cand1[2 + k] = base1 - turn1 + static_cast<float>(kPi);
      cand2[k] = base2 + turn2;
      cand2[2 + k] = base2 - turn2 + static_cast<float>(kPi);
    }
    float x, y;
    const float cost = choosefoldtomeet(mid, p0, p1, cand1, tmid, q0, q1, cand2, &x, &y);
    if (cost < bestcost) {
      bestcost = cost;
      best1 = x;
      best2 = y;
    }
  }
  restore();
  recordfold(undo, d, f2);
  recordfold(undo, d, f1);
  // Which way a fold turns its face depends on the side the base face is
  // on: of the readings of the solved turns the one that brings the edges'
  // middles nearest stays (the plain reading first).
  const zpt3 localmid = vec3::mul(vec3::add(lm[0], lm[1]), 0.5f);
  const zpt3 localtarget = vec3::mul(vec3::add(lt[0], lt[1]), 0.5f);
  float angles[2] = {normalised(best1 + kPi), normalised(best2 + kPi)};
  float nearest = 1e30f;
  for (int k = 0; k < 4; ++k) {
    const float v1 = normalised((k & 1) == 0 ? best1 + kPi : kPi - best1);
    const float v2 = normalised((k & 2) == 0 ? best2 + kPi : kPi - best2);
    f1->angle = v1;
    f2->angle = v2;
    refolddesignfaces(doc, d);
    const float gap = vec3::len(vec3::sub(xformpt3d(localmid, m.faces[0]->facetransform),
                                          xformpt3d(localtarget, m.faces[3]->facetransform)));
    if (gap < nearest - 1e-4f) {
      nearest = gap;
      angles[0] = v1;
      angles[1] = v2;
    }
  }
  f1->angle = angles[0];
  f2->angle = angles[1];
  refolddesignfaces(doc, d);
  // The first fold is set once more through the solver, so that what
  // hangs on it follows.
  clearchangemarks(d);
  setfoldangleundo(doc, getcurview(), d, f1, f1->angle, true);
  releasedesignfaces(doc, d);
  return 0;
}

}  // namespace

int foldtomeet3d(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return -4;
  z3dstate* s = doc->foldmodel;
  zmeetpicks& m = s->meetpicks;
  if (m.mode != 1 && m.mode != 2) return -4;
  if (m.lastpick < (m.mode == 2 ? 4 : 3)) return -4;
  zmeetpicks p = m;
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return -4;
  const int r = m.mode == 2 ? solvetwofolds(doc, p, undo) : solveonefold(doc, p, undo);
  if (r < 0) dropopenundo(doc);
  else trim3dundo(doc);
  // The folded design stays where the view shows it.
  if (zview_tag* view = getcurview()) view->fitstate = 0;
  if (r < 0) return r;
  dropdragbitmap(doc);
  return 0;
}

int iFoldToMeet_impl() { return foldtomeet3d(getcurdoc()); }

int iSetFoldToMeet_impl(int mode, int input, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return mode == 0 ? 0 : -1;
  zmeetpicks& m = s->meetpicks;
  if (mode == 0) {
    m.lastpick = static_cast<int16_t>(input);
    return 0;
  }
  if (view == nullptr || (mode != 1 && mode != 2) || input < 1 || input > 4 || !std::isfinite(tol)) return -1;
  m.mode = static_cast<int16_t>(mode);
  s->ftmmode = static_cast<int16_t>(mode);
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  if (input == 2 || (mode == 2 && input == 3)) {
    zfolddesign* d = nullptr;
    zfold* f = nearestfold(doc, view, px, py, tol, 0.0f, false, &d);
    zfoldface* face = f != nullptr ? (f->secondface != nullptr ? f->secondface : f->firstface) : nullptr;
    if (face == nullptr) return -2;
    const int k = input == 2 ? 1 : 2;
    m.designs[k] = d;
    m.faces[k] = face;
    (input == 2 ? m.fold1 : m.fold2) = f;
    float (*ends)[3] = input == 2 ? m.axis1 : m.axis2;
    foldaxisends(d, f, ends[0], ends[1]);
  } else {
    z3dsnap hit;
    if (!snap3d(doc, view, px, py, tol, kSnapEdgePoint, &hit) || hit.face == nullptr) return -1;
    const int k = input == 1 ? 0 : (input == 3 && mode == 1) ? 2 : 3;
    m.designs[k] = hit.design;
    m.faces[k] = hit.face;
    float (*ends)[3] = input == 1 ? m.moving : m.target;
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 3; ++c) ends[i][c] = hit.ends[i][c];
  }
  m.lastpick = static_cast<int16_t>(input);
  dropdragbitmap(doc);
  return 1;
}
