// Points of faces with fold domains: the domain of a point, the two rulings
// around it and the point and normal interpolated between them.
#include <algorithm>
#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"

namespace {

using namespace vec3;
zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
// Applies the three axis columns of the frame and leaves out its origin, so it suits directions;
// points have to go through xformpt3d instead.
zpt3 turn(zpt3 v, const zmatrix3d& t) {
  const float* m = t.m;
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// An absent table or an index outside it gives the identity frame, so a fold that was not found in
// the face (negative index) leaves points unmoved instead of reading outside the array.
const zmatrix3d& frameof(const zfacebend* t, int i) {
  static const zmatrix3d identity = kIdentity3d;
  if (t->transforms == nullptr || i < 0 || i >= t->nentries) return identity;
  return t->transforms[i];
}

// The 3D side direction of bend point A for the face along fold i.
zpt3 sidedirection(const zfoldface* face, const zfacebend* t, int i, const zbendpoint* a) {
  // A missing fold or bend is treated like the face1 side and yields n13; n23 is taken when the
  // bend names another face as its face1.
  const zfold* f = t->folds != nullptr && i >= 0 && i < t->nentries ? t->folds[i] : nullptr;
  const bool first = f == nullptr || f->bend == nullptr || f->bend->face1 == face;
  return of(first ? a->n13 : a->n23);
}

// The distance keeps its sign, which tells the side of the line the point is on; ccgetfold
// compares these signs to see whether two rulings have the point between them. The optional along
// receives the position of the point's foot, measured from the line's start.
float sdist(zcoord_tag p, const zgeomline& g, float* along) {
  zcoord_tag q{0, 0};
  float pos = 0, d = 0;
  iprojpoint_impl(p, &g, &q, &pos, &d);
  if (along != nullptr) *along = pos;
  return d;
}

zcoord_tag pointat(const zgeomline& g, float d) {
  zcoord_tag q{0, 0};
  ipointonline_impl(&g, d, &q);
  return q;
}

// Compared per coordinate, so starts that differ by 0.004 in both x and y still count as the same
// point.
bool samestart(const zgeomline& a, const zgeomline& b) {
  return std::fabs(a.startx - b.startx) < 0.005f && std::fabs(a.starty - b.starty) < 0.005f;
}

bool endsat(const zgeomline& g, const float apex[2]) {
  return std::fabs(g.endx - apex[0]) < 0.005f && std::fabs(g.endy - apex[1]) < 0.005f;
}

}  // namespace

void rulingpoints3d(const zfoldface* face, int i, int j, const zbendruling* rulings, float length, int k, zpt3* a,
                    zpt3* b) {
  const zfacebend* t = face->facebend;
  const zbendruling& r = rulings[k];
  if (r.a == nullptr) {
    // A ruling without bend points lies in the flat face.
    *a = {r.line.startx, r.line.starty, 0};
    *b = {r.line.endx, r.line.endy, 0};
    return;
  }
  const zmatrix3d& fi = frameof(t, i);
  *a = xformpt3d(of(r.a->p3), fi);
  // With both bend points known, each end is carried by the frame of its own fold, and a negative
  // j falls back to the frame of fold i. With one bend point, the far end is reached by going the
  // given length from A along the side direction.
  if (r.b != nullptr) {
    *b = xformpt3d(of(r.b->p3), frameof(t, j >= 0 ? j : i));
  } else {
    *b = add(*a, mul(turn(sidedirection(face, t, i, r.a), fi), length));
  }
}

// Measures how far the real B end of a ring's outer ruling lies from where the straight run out of
// A would put it, and fades that difference over the domain. The result stays zero when there are
// fewer than two rulings or the chosen one lacks a bend point.
void rulinggap(const zfoldface* face, const zfolddomain* d, int i, int j, const float p[2], float weight, zpt3* out) {
  *out = {0, 0, 0};
  const zfacebend* t = face->facebend;
  const int n = d->nrulings;
  if (n < 2) return;
  // The ruling with both bend points carries the known gap: the last one if it has a B, otherwise
  // the first. The ruling at the other end is where the gap fades to nothing.
  const int f = d->rulings[n - 1].b != nullptr ? n - 1 : 0;
  const int o = f == 0 ? n - 1 : 0;
  const zbendruling& r = d->rulings[f];
  if (r.a == nullptr || r.b == nullptr) return;
  const zpt3 a = xformpt3d(of(r.a->p3), frameof(t, i));
  const zpt3 b = xformpt3d(of(r.b->p3), frameof(t, j >= 0 ? j : i));
  const float v = len(sub(b, a));
  const zpt3 predicted = add(a, mul(turn(sidedirection(face, t, i, r.a), frameof(t, i)), v));
  const zpt3 gap = sub(b, predicted);
  const zcoord_tag q{p[0], p[1]};
  const float df = std::fabs(sdist(q, r.line, nullptr));
  const float dother = std::fabs(sdist(q, d->rulings[o].line, nullptr));
  // The share is 1 on the ruling with the gap and 0 on the opposite one. A point 1 away from the
  // first and 3 away from the other gets 3 / (1 + 3) = 0.75.
  const float s = df + dother > 0 ? dother / (df + dother) : 0.0f;
  *out = mul(gap, weight * s);
}

// Finds the domain holding the point, picks two rulings around it, computes a 3D point on each and
// blends them by weights that add up to 1. The normal comes from the ruling directions and the
// chord between the two points. A face without bend data or domains, or a domain without rulings,
// returns the flat point and the normal (0, 0, -1).
void ccgetfold(zfolddesign* design, zfoldface* face, float x, float y, zpt3* point, zpt3* normal) {
  const zfacebend* t = face->facebend;
  *point = {x, y, 0};
  *normal = {0, 0, -1};
  if (t == nullptr || t->ndomains < 1) return;
  const zcoord_tag p{x, y};
  // 1. The domain.
  const zfolddomain* dom = nullptr;
  // A point on a shared border (test result 0) can belong to two domains. The first becomes the
  // provisional choice; a later one without a strip is remembered here and may supply the normal
  // in step 10.
  const zfolddomain* secondary = nullptr;
  const int nd = std::min<int>(t->ndomains, kMaxDomains);
  if (nd == 1) {
    dom = &t->domains[0];
  } else {
    const zfolddomain* provisional = nullptr;
    for (int i = 0; i < nd && dom == nullptr; ++i) {
      const zfolddomain& d = t->domains[i];
      // The extents, widened by the same 0.005 as the loop test, rule out far domains before the
      // loop itself is tested.
      if (!(x > d.ext[0] - 0.005f && x < d.ext[1] + 0.005f && y > d.ext[2] - 0.005f && y < d.ext[3] + 0.005f))
        continue;
      if (d.tree == nullptr) continue;
      const int r = pointinlooptest(p, d.tree, 0.005f);
      if (r == 1) {
        dom = &d;
      } else if (r == 0) {
        if (provisional == nullptr) provisional = &d;
        else if (d.strip == nullptr) secondary = &d;
      }
    }
    if (dom == nullptr) dom = provisional;
    // Outside every domain the nearest outline decides. Domains without a strip carry a handicap
    // of 0.01, so a ruled domain 0.105 away beats a plain one 0.100 away, which counts as 0.110.
    if (dom == nullptr) {
      float best = 1e10f;
      for (int i = 0; i < nd; ++i) {
        const zfolddomain& d = t->domains[i];
        if (d.outline == nullptr) continue;
        zcoord_tag q{0, 0};
        if (nearestitem(d.outline, p, &q, nullptr) == nullptr) continue;
        const float dist = pointdistance(p, q) + (d.strip == nullptr ? 0.01f : 0.0f);
        if (dist < best) {
          best = dist;
          dom = &d;
        }
      }
      if (dom == nullptr) dom = &t->domains[0];
    }
  }
  // 2. Fold indices.
  const int fi = foldindexinface(t, dom->folda);
  // The first fold has to be found. The second index may stay negative, since rulingpoints3d then
  // uses the frame of the first.
  limitcheck(fi >= 0, "ccgetfolda");
  int i = fi;
  int j = foldindexinface(t, dom->foldb2 != nullptr ? dom->foldb2 : dom->foldb);
  const int n = dom->nrulings;
  if (n < 1 || dom->rulings == nullptr) return;
  const zbendruling* rl = dom->rulings;
  const bool ruled = dom->strip != nullptr;
  // 3. Bracketing rulings.
  int k = 0, m = n > 1 ? 1 : 0;
  {
    const float df = sdist(p, rl[0].line, nullptr), dl = sdist(p, rl[n - 1].line, nullptr);
    const bool decreasing = df > dl;
    const float span = std::fmax(std::fabs(df - dl), 0.005f);
    // First guess for the search. With opposite signs the point lies between the end rulings and k
    // is taken in proportion: distances 3 and -7 over 10 rulings give k = 3. Otherwise the nearer
    // end ruling is the start.
    if (df * dl < -1e-5f) k = std::min(n - 1, static_cast<int>(n * std::fabs(df) / span));
    else k = std::fabs(dl) > std::fabs(df) ? 0 : n - 1;
    if (!ruled || n < 2) {
      k = 0;
      m = n > 1 ? 1 : 0;
    } else {
      // Walks towards the point until the distance changes sign or a ruling passes within 0.005 of
      // it. For distances 3, 1, -2 the guess is k = 1, and the next step finds m = 2. Running off
      // either end keeps the last two rulings there as the pair. The guard bounds the walk when
      // the distances do not run evenly.
      for (int guard = 0; guard <= n + 1; ++guard) {
        const float d = sdist(p, rl[k].line, nullptr);
        const int step = ((d < 0) == decreasing) ? -1 : 1;
        const int next = k + step;
        if (next < 0) {
          k = 0, m = 1;
          break;
        }
        if (next > n - 1) {
          k = n - 1, m = n - 2;
          break;
        }
        const float dn = sdist(p, rl[next].line, nullptr);
        if ((dn < 0) != (d < 0) || std::fabs(d) < 0.005f || std::fabs(dn) < 0.005f) {
          m = next;
          break;
        }
        k = next;
        m = k + step;
      }
      if (m < 0 || m > n - 1) m = k > 0 ? k - 1 : std::min(1, n - 1);
    }
  }
  float ak = 0, am = 0;
  float dk = sdist(p, rl[k].line, &ak), dm = sdist(p, rl[m].line, &am);
  // 4. Ring domains.
  bool ringgap = false;
  if (dom->foldb2 != nullptr && n >= 2) {
    const bool lastb = rl[n - 1].b != nullptr;
    const zgeomline& e0 = lastb ? rl[n - 1].line : rl[0].line;
    const zgeomline& e1 = lastb ? rl[n - 2].line : rl[1].line;
    // When the two rulings at the end with the B point start apart in both x and y, the point gets
    // the gap correction of step 11. Otherwise rulings sharing a start have their distances
    // adjusted below.
    if (!(std::fabs(e0.startx - e1.startx) < 0.005f || std::fabs(e0.starty - e1.starty) < 0.005f)) {
      ringgap = true;
    } else if (samestart(rl[k].line, rl[m].line)) {
      const float lk = rl[k].line.length, lm = rl[m].line.length;
      // Perpendicular distance misleads for a ruling that runs into the apex, so it is replaced by
      // the distance to the point at the same relative position on that ruling, keeping the sign.
      // With ak = 2 on a length of 4, a ruling of length 6 is measured at 3.
      if (!endsat(rl[k].line, dom->apex) && endsat(rl[m].line, dom->apex) && lk > 0) {
        const zcoord_tag q = pointat(rl[m].line, lm * ak / lk);
        dm = std::copysign(pointdistance(p, q), dm);
      } else if (endsat(rl[k].line, dom->apex) && lm > 0) {
        const zcoord_tag q = pointat(rl[k].line, lk * am / lm);
        dk = std::copysign(pointdistance(p, q), dk);
      }
    }
  }
  // 5. Beyond the pair the nearer one leads.
  const bool outside = dk * dm > 0 && std::fabs(dk) > 0.005f && std::fabs(dm) > 0.005f;
  if (outside && std::fabs(dm) < std::fabs(dk)) {
    std::swap(k, m);
    std::swap(dk, dm);
    std::swap(ak, am);
  }
  // A negative hfar means that no position on the far ruling has been chosen; it is then taken
  // from the point's projection before the far ruling is evaluated.
  float wfar = 0, wnear = 1, hnear = 0, hfar = -1;
  bool weighted = false;
  // 6. A plain domain with the point on neither line.
  if (!ruled && std::fabs(dk) > 0.005f && std::fabs(dm) > 0.005f && m != k) {
    const zgeomline& ln = rl[k].line;
    const zgeomline& lf = rl[m].line;
    zcoord_tag s1a{ln.startx, ln.starty}, s1b{lf.startx, lf.starty}, s2a{ln.endx, ln.endy}, s2b{lf.endx, lf.endy};
    const float l1 = pointdistance(s1a, s1b), l2 = pointdistance(s2a, s2b);
    bool done = false;
    if (!(l1 < 0.005f && l2 < 0.005f)) {
      // The longer of the two joins, start to start or end to end, serves as a base line. The
      // point's height over it, relative to the middle of the other join, gives one common
      // position f on both rulings. With the starts as base, heights 2 and 8 give f = 0.25.
      const bool first = l1 >= l2;
      zgeomline chosen{};
      chosen = {first ? l1 : l2, -1, first ? s1a.x : s2a.x, first ? s1a.y : s2a.y, first ? s1b.x : s2b.x,
                first ? s1b.y : s2b.y, 0, 0, 0};
      const zcoord_tag om = first ? zcoord_tag{(s2a.x + s2b.x) / 2, (s2a.y + s2b.y) / 2}
                                  : zcoord_tag{(s1a.x + s1b.x) / 2, (s1a.y + s1b.y) / 2};
      const float dmid = sdist(om, chosen, nullptr), dp = sdist(p, chosen, nullptr);
      const float other = first ? l2 : l1;
      // This needs the other join to be at most 1 long and the point not to lie behind the base
      // line; otherwise the projection method below takes over.
      if (!((std::fabs(dp) > 0.005f && dp * dmid < 0) || other > 1.0f) && std::fabs(dmid) > 0) {
        const float f = first ? dp / dmid : 1 - dp / dmid;
        const zcoord_tag qn = pointat(ln, f * ln.length), qf = pointat(lf, f * lf.length);
        const float d1 = pointdistance(p, qn), d2 = pointdistance(p, qf);
        if (d1 + d2 < 0.005f) wnear = wfar = 0.5f;
        else {
          wnear = d2 / (d1 + d2);
          wfar = d1 / (d1 + d2);
        }
        hnear = f;
        hfar = f;
        done = true;
      }
    }
    if (!done) {
      zcoord_tag q{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(p, &ln, &q, &pos, &sd);
      zcoord_tag u{0, 0};
      float pq = 0;
      unitvecdist(p, q, &u, &pq);
      const zcoord_tag nrm{-u.y, u.x};
      const float ss = (lf.startx - p.x) * nrm.x + (lf.starty - p.y) * nrm.y;
      const float se = (lf.endx - p.x) * nrm.x + (lf.endy - p.y) * nrm.y;
      float ff = 0;
      // ss and se are the offsets of the far ruling's ends along the near ruling's direction.
      // Opposite signs mean the perpendicular through the point crosses the far ruling: -1 and 3
      // give the position 0.25. Otherwise the nearer end is used.
      if (ss * se < 0) ff = std::fabs(ss) / (std::fabs(ss) + std::fabs(se));
      else ff = std::fabs(ss) <= std::fabs(se) ? 0.0f : 1.0f;
      const zcoord_tag fp = pointat(lf, ff * lf.length);
      hfar = ff;
      float e = 0;
      zcoord_tag fu{0, 0};
      unitvecdist(p, fp, &fu, &e);
      zgeomline pl{e, -1, p.x, p.y, fp.x, fp.y, 0, 0, 0};
      int16_t cnt = 0;
      zcoord_tag x1{0, 0}, x2{0, 0};
      iintersect_impl(&ln, &pl, &cnt, &x1, &x2);
      if (cnt > 0 && e > 0.005f) {
        float pa = 0, pb = 0;
        sdist(x1, ln, &pa);
        sdist(x1, pl, &pb);
        hnear = ln.length > 0.005f ? pa / ln.length : 0.0f;
        const float g = pb;
        if (std::fabs(e - g) > 1e-6f) {
          // e is the distance to the far ruling and g the signed position of the near one on the
          // same line, negative behind the point. With e = 3 and g = -1 the near weight is 3 / 4
          // and the far one 1 / 4.
          wnear = e / (e - g);
          wfar = 1 - wnear;
        }
      } else {
        hnear = ln.length > 0.005f ? pos / ln.length : 0.0f;
        wnear = 0.5f, wfar = 0.5f;
      }
    }
    weighted = true;
  }
  // 7. Ruled domains and points on a line.
  if (!weighted) {
    if (m == k) wfar = 0;
    else if (outside) wfar = -std::fabs(dk) / std::fmax(std::fabs(dm - dk), 0.005f);
    else wfar = std::fabs(dk) / std::fmax(std::fabs(dk) + std::fabs(dm), 0.005f);
    wnear = 1 - wfar;
    // Makes k the heavier ruling again, with its distance, position and weight moving along,
    // because hnear and the choices for the normal below are based on k.
    if (ruled && wfar > wnear) {
      std::swap(k, m);
      std::swap(dk, dm);
      std::swap(ak, am);
      std::swap(wnear, wfar);
    }
    hnear = rl[k].line.length < 0.005f ? 0.0f : ak / rl[k].line.length;
  }
  // 8. Points on the two rulings.
  zpt3 a, b;
  rulingpoints3d(face, i, j, rl, rl[k].line.length, k, &a, &b);
  zpt3 pn = add(mul(a, 1 - hnear), mul(b, hnear));
  zpt3 dirn = sub(b, a);
  const float lnear3 = len(dirn);
  dirn = unit(dirn, 1e-6f);
  int fi2 = i, fj2 = j;
  // The far ruling may belong to another pair of folds; foldc and foldd then replace the indices
  // used for the near one.
  if (dom->foldc != nullptr) {
    fi2 = foldindexinface(t, dom->foldc);
    limitcheck(fi2 >= 0, "ccgetfoldb");
    fj2 = foldindexinface(t, dom->foldd);
  }
  if (hfar < 0) hfar = rl[m].line.length < 0.005f ? 0.0f : am / rl[m].line.length;
  rulingpoints3d(face, fi2, fj2, rl, rl[m].line.length, m, &a, &b);
  zpt3 pf = add(mul(a, 1 - hfar), mul(b, hfar));
  zpt3 dirf = sub(b, a);
  const float lfar3 = len(dirf);
  dirf = unit(dirf, 1e-6f);
  // A bend face with its frame set takes both points and the normal from
  // its rolled surface.
  const bool rolled = t->bendface && t->bendfold != nullptr;
  zpt3 rolledn{0, 0, -1};
  if (rolled) {
    // With both points equal and weights that add up to 1, the blend below returns the rolled
    // point unchanged.
    const float q[2] = {x, y};
    rolledbendpoint(design, face, q, &pn, &rolledn);
    pf = pn;
  }
  // 9. The point.
  zpt3 pt = add(mul(pf, wfar), mul(pn, wnear));
  // 10. The normal.
  const zpt3 ref = of(t->refnormal);
  const bool hasref = len(ref) > 0;
  zpt3 nn{0, 0, -1};
  bool oriented = true;
  // On the border to a plain domain whose ends meet, the normal is the cross product of that
  // domain's two ruling directions, taken from its bend points.
  if (secondary != nullptr && secondary->endsmeet && secondary->nrulings >= 2 && secondary->rulings[0].a != nullptr &&
      secondary->rulings[0].b != nullptr && secondary->rulings[1].a != nullptr && secondary->rulings[1].b != nullptr) {
    const zpt3 u1 = unit(sub(of(secondary->rulings[0].b->p3), of(secondary->rulings[0].a->p3)), 1e-6f);
    const zpt3 u2 = unit(sub(of(secondary->rulings[1].b->p3), of(secondary->rulings[1].a->p3)), 1e-6f);
    nn = unit(cross(u1, u2), 1e-7f);
  } else if (rolled) {
    nn = t->flipnormal ? mul(rolledn, -1.0f) : rolledn;
    // The side was already settled by flipnormal, so the reference normal must not turn it again.
    oriented = false;
  } else {
    zpt3 cv = sub(pf, pn);
    // Close to ruling k the chord is taken from the ruling on its other side to the far one, so it
    // spans k: k = 4 and m = 5 use r = 3.
    const int r = 2 * k - m;
    if (wnear > 0.9f && ruled && r >= 0 && r < n) {
      zpt3 ra, rb;
      rulingpoints3d(face, fi2, fj2, rl, rl[r].line.length, r, &ra, &rb);
      cv = sub(pf, add(mul(ra, 1 - hnear), mul(rb, hnear)));
    }
    const float cl = len(cv);
    cv = unit(cv, 1e-6f);
    if (cl > 0.01f) {
      // The two products take the chord in opposite order, so their signs have to be matched,
      // against the reference normal or else against each other, before blending; unmatched ones
      // would cancel out.
      zpt3 nnear = unit(cross(dirn, cv), 1e-7f), nfar = unit(cross(cv, dirf), 1e-7f);
      if (hasref && std::fabs(dot(ref, nnear)) >= 1e-5f) {
        if (dot(nnear, ref) < 0) nnear = mul(nnear, -1.0f);
        if (dot(nfar, ref) < 0) nfar = mul(nfar, -1.0f);
      } else if (dot(nfar, nnear) < 0) {
        nfar = mul(nfar, -1.0f);
      }
      float bw_near = wnear, bw_far = wfar;
      // A ruling shorter than 0.3 of the other gives a poor direction, so the longer one decides
      // alone: lengths 1 and 4 drop the first.
      if (lnear3 < 0.3f * lfar3) bw_near = 0, bw_far = 1;
      else if (lfar3 < 0.3f * lnear3) bw_near = 1, bw_far = 0;
      nn = unit(add(mul(nnear, bw_near), mul(nfar, bw_far)), 1e-7f);
    } else {
      // The two points nearly coincide and give no usable chord, so the ruling directions
      // themselves span the surface.
      nn = unit(cross(dirn, dirf), 1e-7f);
    }
  }
  if (oriented && hasref && dot(nn, ref) < 0) nn = mul(nn, -1.0f);
  // 11. The ring correction.
  if (ringgap) {
    zpt3 gap;
    const float q[2] = {x, y};
    rulinggap(face, dom, fi2, fj2, q, hnear, &gap);
    // Just the part of the gap along the normal is added, so the point moves off the surface but
    // does not slide within it.
    pt = add(pt, mul(nn, dot(nn, gap)));
  }
  // Degenerate rulings can end in infinite or undefined values; callers then get the flat point
  // and default normal instead.
  if (!(std::isfinite(pt.x) && std::isfinite(pt.y) && std::isfinite(pt.z))) pt = {x, y, 0};
  if (!(std::isfinite(nn.x) && std::isfinite(nn.y) && std::isfinite(nn.z))) nn = {0, 0, -1};
  *point = pt;
  *normal = nn;
}
