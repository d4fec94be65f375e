// Fold-transform tables of faces joined by bent folds, and the bend pass
// that fills them for a whole design.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/closures.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/rangefault.h"
#include "core/fold/render3d.h"
#include "core/geom/points.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"

namespace {

using namespace vec3;

// The corrections in turntowards and getfoldbt pass foldrotation3d an angle of pi less or plus a
// small turn, so a gap of zero hands over exactly pi.
constexpr float kPi = 3.14159265f;


// The table of a face as a growing list over the face's two arrays.
int indexof(const zfacebend* t, const zfold* f) {
  for (int i = 0; i < t->nentries; ++i)
    if (t->folds[i] == f) return i;
  return -1;
}

// Grows both arrays in step, so index i means the same fold in each. The table owns the two
// arrays, which must come from new[] because they are released with delete[]. Capacity starts at 8
// and then at least doubles: a full table of 8 grows to 18. Duplicates are not looked for here;
// callers that could meet one ask indexof first.
void append(zfacebend* t, zfold* f, const zmatrix3d& m) {
  if (t->nentries + 1 > t->tablecap || t->folds == nullptr) {
    const int cap = std::max(8, 2 * (t->nentries + 1));
    zfold** folds = new zfold*[cap]{};
    zmatrix3d* transforms = new zmatrix3d[cap];
    // The spare slots hold the identity until a fold is stored in them.
    for (int i = 0; i < cap; ++i) transforms[i] = kIdentity3d;
    for (int i = 0; i < t->nentries; ++i) {
      folds[i] = t->folds[i];
      transforms[i] = t->transforms[i];
    }
    delete[] t->folds;
    delete[] t->transforms;
    t->folds = folds;
    t->transforms = transforms;
    t->tablecap = cap;
  }
  t->folds[t->nentries] = f;
  t->transforms[t->nentries] = m;
  ++t->nentries;
}

// First point of bend line 0 and last point of the last line, or the fold
// line's ends for a fold without bend points.
void flatends(const zfold* f, bool reversed, float* first, float* last) {
  if (!bendlineends(f, reversed, first, last)) {
    const float* a = reversed ? f->end : f->start;
    const float* b = reversed ? f->start : f->end;
    first[0] = a[0], first[1] = a[1];
    last[0] = b[0], last[1] = b[1];
  }
}

// Looks at the first strip alone, so code that goes on to read the last strip has to check that
// one itself.
bool bentpoints(const zfold* f) {
  return f->bend != nullptr && f->bend->strips[0].points != nullptr && f->bend->strips[0].npoints > 0;
}
// With a single strip this is strip 0 again, so the first and the last end of the fold then come
// from the same line.
const zbendstrip& lastline(const zbend* b) { return b->strips[b->nstrips >= 2 ? 1 : 0]; }

float flatgap(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// A chosen fold end e and a second point h that gives a direction from it, in the flat pattern
// and, as e3 and h3, after the table transform. The zero defaults matter: when no entry qualifies,
// e equals h, which facefoldtransforms treats as a failure.
struct ztableend {
  float e[2] = {0, 0}, h[2] = {0, 0};
  zpt3 e3{0, 0, 0}, h3{0, 0, 0};
};

// Scans the ends of all usable table folds for the one closest to p in the flat pattern. The 3D
// points are read from the bend points, or taken at z = 0 for a fold without them, and then
// carried through that fold's table transform.
ztableend nearesttableend(const zfoldface* face, const float p[2], const float* avoid) {
  const zfacebend* t = face->facebend;
  ztableend out;
  float best = 1e10f;
  for (int i = 0; i < t->nentries; ++i) {
    const zfold* f = t->folds[i];
    if (f == nullptr) continue;
    const bool bent = bentpoints(f);
    if (bent && (f->kind == 2 || f->kind == 4)) continue;
    float c[2][2];
    zpt3 c3[2];
    const zbendpoint* bp[2] = {nullptr, nullptr};
    if (bent) {
      const zbendstrip& l0 = f->bend->strips[0];
      const zbendstrip& ll = lastline(f->bend);
      if (ll.points == nullptr || ll.npoints < 1) continue;
      bp[0] = &l0.points[0];
      bp[1] = &ll.points[ll.npoints - 1];
      for (int k = 0; k < 2; ++k) {
        c[k][0] = bp[k]->x, c[k][1] = bp[k]->y;
        c3[k] = {bp[k]->p3[0], bp[k]->p3[1], bp[k]->p3[2]};
      }
    } else {
      c[0][0] = f->start[0], c[0][1] = f->start[1];
      c[1][0] = f->end[0], c[1][1] = f->end[1];
      c3[0] = {c[0][0], c[0][1], 0};
      c3[1] = {c[1][0], c[1][1], 0};
    }
    float d[2];
    for (int k = 0; k < 2; ++k) {
      d[k] = pointdistance({c[k][0], c[k][1]}, {p[0], p[1]});
      // An end within 0.005 of avoid in both x and y gets 1000 added to its distance, so it loses
      // to other ends nearby but can still be taken when nothing else is within reach. The second
      // lookup for a fold thus tends to yield a different point from the first.
      if (avoid != nullptr && std::fabs(c[k][0] - avoid[0]) <= 0.005f && std::fabs(c[k][1] - avoid[1]) <= 0.005f)
        d[k] += 1000;
    }
    if (!(d[0] < best || d[1] < best)) continue;
    const int k = d[0] < d[1] ? 0 : 1;
    best = d[k];
    out.e[0] = c[k][0], out.e[1] = c[k][1];
    zpt3 h3;
    if (!bent) {
      out.h[0] = c[1 - k][0], out.h[1] = c[1 - k][1];
      h3 = c3[1 - k];
    } else if (t->nentries > 1) {
      const zbendstrip& s = k == 0 ? f->bend->strips[0] : lastline(f->bend);
      // The neighbour of the end point along its bend line. A line with one point clamps to that
      // same point, which leaves h equal to e.
      const int at = k == 0 ? std::min(1, s.npoints - 1) : std::max(0, s.npoints - 2);
      out.h[0] = s.points[at].x, out.h[1] = s.points[at].y;
      h3 = {s.points[at].p3[0], s.points[at].p3[1], s.points[at].p3[2]};
    } else {
      // With a single entry in the table, h is put 10 units from the end along the normal
      // belonging to this face's side of the bend, so it lies off the bend line and still fixes a
      // plane when both ends found belong to that one fold.
      const bool first = f->bend->face1 == face;
      const float* n2 = first ? bp[k]->n1 : bp[k]->n2;
      const float* n3 = first ? bp[k]->n13 : bp[k]->n23;
      out.h[0] = c[k][0] + 10 * n2[0], out.h[1] = c[k][1] + 10 * n2[1];
      h3 = add(c3[k], mul({n3[0], n3[1], n3[2]}, 10));
    }
    out.e3 = xformpt3d(c3[k], t->transforms[i]);
    out.h3 = xformpt3d(h3, t->transforms[i]);
  }
  return out;
}

// Unit direction from one point to another with the part along the given axis removed; along has
// to be a unit vector for the subtraction to be exact.
zpt3 perpto(zpt3 from, zpt3 along, zpt3 to) {
  const zpt3 r = sub(to, from);
  return unitover(sub(r, mul(along, dot(r, along))));
}

zmatrix3d frametransform(const float e1[2], const float e2[2], const float h1[2], zpt3 e13, zpt3 e23, zpt3 h13,
                         zpt3 h23) {
  zcoord_tag uu{0, 0};
  float l = 0;
  unitvecdist({e1[0], e1[1]}, {e2[0], e2[1]}, &uu, &l);
  if (!(l >= 0.005f)) uu = {0, 0};
  const zpt3 u{uu.x, uu.y, 0};
  zpt3 v = sub({h1[0], h1[1], 0}, {e1[0], e1[1], 0});
  v = sub(v, mul(u, dot(v, u)));
  const float lv = len(v);
  v = lv >= 0.005f ? mul(v, 1 / lv) : v;
  const zpt3 w = cross(u, v);
  const zpt3 U = unitover(sub(e23, e13), 1e-6f);
  // The two helper directions are added as unit vectors, so a twist between the ends is shared
  // evenly and not taken wholly from one of them.
  const zpt3 V = unitover(add(perpto(e13, U, h13), perpto(e13, U, h23)));
  const zpt3 W = unitover(cross(U, V));
  // R = [U V W] [u v w]^T.
  zmatrix3d t{};
  const zpt3 a[3] = {u, v, w}, b[3] = {U, V, W};
  // Row c holds component c of the three flat axes. Column c of the result is therefore the image
  // of the flat pattern's axis c, stored from m[3 * c].
  const float ac[3][3] = {{a[0].x, a[1].x, a[2].x}, {a[0].y, a[1].y, a[2].y}, {a[0].z, a[1].z, a[2].z}};
  for (int c = 0; c < 3; ++c) {
    zpt3 col{0, 0, 0};
    for (int k = 0; k < 3; ++k) col = add(col, mul(b[k], ac[c][k]));
    t.m[3 * c] = col.x, t.m[3 * c + 1] = col.y, t.m[3 * c + 2] = col.z;
  }
  // The translation sends the flat midpoint to the 3D midpoint, which is why the length error
  // above splits into halves. It needs the finished rotation.
  const zpt3 m2{(e1[0] + e2[0]) / 2, (e1[1] + e2[1]) / 2, 0};
  const zpt3 m3 = mul(add(e13, e23), 0.5f);
  const zpt3 moved = rotateonly(m2, t);
  t.m[9] = m3.x - moved.x, t.m[10] = m3.y - moved.y, t.m[11] = m3.z - moved.z;
  return t;
}

}  // namespace

// A face without a table is passed over silently. The entry is added as it stands, with no test
// for the fold being there already.
void appendtableentry(zfoldface* face, zfold* fold, const zmatrix3d& frame) {
  if (face->facebend != nullptr) append(face->facebend, fold, frame);
}

// Adds the bordering folds that are not yet in the table, those tied by corner joints first and
// the others afterwards. The result is the number of folds that had no joint, not the number
// placed, and it is the same when the work stops on an error. Without a list from the caller the
// design's whole fold list is searched.
int facefoldtransforms(zdoc_tag* doc, zfolddesign* design, zfoldface* face, bool same,
                       const std::vector<zfold*>* bordering) {
  zfacebend* t = face->facebend;
  if (t == nullptr) return 0;
  bool curved = false;
  for (int i = 0; i < t->nentries; ++i) curved = curved || (t->folds[i] != nullptr && t->folds[i]->shape == 2);
  // Folds reached through corner joints follow their bent folds; the rest
  // wait for the nearest table ends.
  std::vector<zfold*> candidates, pending;
  if (bordering != nullptr) {
    candidates = *bordering;
  } else {
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (foldbordersface(f, face)) candidates.push_back(f);
  }
  for (zfold* f : candidates) {
    if (indexof(t, f) >= 0) continue;
    const std::vector<zjointentry> joints = design->joints != nullptr ? jointfoldtransforms(doc, design, face, f)
                                                                      : std::vector<zjointentry>();
    if (joints.empty()) {
      pending.push_back(f);
      continue;
    }
    // The joint's own transform acts first and the table transform of the fold it hangs on second,
    // giving the new fold's place in the space of the table.
    const zmatrix3d tf = followedby(joints[0].m, t->transforms[joints[0].e]);
    append(t, f, tf);
    // Further joints to the same fold rewrite the entries they refer to. Joint k followed by its
    // new entry gives tf again, so all the joints agree on where the fold lies, with the first one
    // deciding.
    for (size_t k = 1; k < joints.size(); ++k)
      t->transforms[joints[k].e] = followedby(inverse3d(joints[k].m), tf);
  }
  // Order counts here: each fold appended becomes a candidate for nearesttableend when the later
  // ones are placed.
  for (zfold* e : pending) {
    // The second lookup catches a fold that is listed twice or was added since the list was made.
    if (e->kind == 4 || indexof(t, e) >= 0) continue;
    zmatrix3d m = kIdentity3d;
    // With an empty table the first fold becomes the reference, and folds after it are measured
    // against it.
    if (t->nentries == 0 || same) {
      append(t, e, m);
      continue;
    }
    if (e->kind == 2) {
      zfold* master = nearestcurvefold(design, e);
      const int i = master != nullptr ? indexof(t, master) : -1;
      if (i >= 0) {
        append(t, e, t->transforms[i]);
        continue;
      }
    }
    const ztableend a = nearesttableend(face, e->start, nullptr);
    // The end found for e's start is passed as the one to avoid, since two equal points would give
    // frametransform no line to align.
    const ztableend b = nearesttableend(face, e->end, a.e);
    auto same2 = [](const float* p, const float* q) {
      return std::fabs(p[0] - q[0]) <= 0.005f && std::fabs(p[1] - q[1]) <= 0.005f;
    };
    // An end whose direction point coincides with it cannot orient a frame. This covers bend lines
    // of one point and a lookup that found nothing.
    if (same2(a.e, a.h) || same2(b.e, b.h)) {
      setfolderror(doc, design, face, 1);
      return static_cast<int>(pending.size());
    }
    m = frametransform(a.e, b.e, a.h, a.e3, b.e3, a.h3, b.h3);
    if (t->nentries > 1 && e->kind == 0 && curved) {
      zcoord_tag u{0, 0};
      float l = 0;
      unitvecdist({e->start[0], e->start[1]}, {e->end[0], e->end[1]}, &u, &l);
      // The axis runs along e's own line at z = 0 and the rotation is applied before m, so points
      // on that line end up exactly where m alone would put them.
      const float axis[3] = {u.x, u.y, 0}, at[3] = {e->start[0], e->start[1], 0};
      m = followedby(foldrotation3d(axis, at, 0), m);
    }
    append(t, e, m);
  }
  return static_cast<int>(pending.size());
}

namespace {

// Gives an end point of the bend line with a unit direction that leads outwards, away from its
// neighbour, in both spaces. The 3D values are still in the fold's own space, before the table
// transform. Points closer than 0.005 in the flat pattern give a zero flat direction.
void bendlineend(const zfold* f, bool atend, float* p2, float* d2, zpt3* p3, zpt3* d3) {
  const zbendstrip& s = atend ? lastline(f->bend) : f->bend->strips[0];
  const int n = s.npoints;
  const zbendpoint& e = atend ? s.points[n - 1] : s.points[0];
  const zbendpoint& nb = atend ? s.points[std::max(0, n - 2)] : s.points[std::min(1, n - 1)];
  p2[0] = e.x, p2[1] = e.y;
  zcoord_tag u{0, 0};
  float l = 0;
  unitvecdist({nb.x, nb.y}, {e.x, e.y}, &u, &l);
  if (!(l >= 0.005f)) u = {0, 0};
  d2[0] = u.x, d2[1] = u.y;
  *p3 = {e.p3[0], e.p3[1], e.p3[2]};
  *d3 = unitover(sub(*p3, {nb.p3[0], nb.p3[1], nb.p3[2]}), 1e-6f);
}

// Over the three table folds but one: the fold whose 3D end lies nearest X.
int nearestcornerend(const zfacebend* t, int skip, zpt3 x, zpt3* end3, int* endflag) {
  float best = 1e10f;
  int found = -1;
  for (int i = 0; i < 3; ++i) {
    if (i == skip) continue;
    zpt3 s, e;
    foldends3d(t, t->folds[i], false, &s, &e);
    const zpt3 c[2] = {s, e};
    for (int k = 0; k < 2; ++k) {
      const float d = len(sub(c[k], x));
      if (d < best) {
        best = d;
        *end3 = c[k];
        *endflag = k;
        found = i;
      }
    }
  }
  return found;
}

// Turns the transform at index i about the axis through w so that y moves
// towards target; y moves with it.
void turntowards(zfacebend* t, int i, zpt3 w, zpt3* y, zpt3 target) {
  // The turn is gap over radius, the small-angle arc: a gap of 0.5 at a distance of 50 from w
  // gives 0.01 radians. The point lands close to the target, not exactly on it, so the caller
  // repeats the step.
  const float lw = len(sub(target, w));
  const float gap = len(sub(target, *y));
  if (!(lw > 1e-6f)) return;
  const zpt3 axis = unitover(cross(unitover(sub(target, *y)), unitover(sub(target, w))));
  const float ax[3] = {axis.x, axis.y, axis.z}, at[3] = {w.x, w.y, w.z};
  const zmatrix3d r = foldrotation3d(ax, at, kPi - gap / lw);
  t->transforms[i] = followedby(t->transforms[i], r);
  // Repeated products let rounding creep into the rotation part, so it is made orthonormal again
  // after each turn.
  orthonormalise3d(&t->transforms[i]);
  *y = xformpt3d(*y, r);
}

}  // namespace

// Closes a face with three bent folds. For each fold the better-fitting end serves as a pivot, and
// the loose corner opposite is closed by turning the fold and its neighbour there. Nothing is
// changed unless all three folds have bend points and at least two on their last line, since
// bendlineend needs a neighbour for its direction.
void threefoldface(zfoldface* face) {
  zfacebend* t = face->facebend;
  if (t == nullptr || t->nentries < 3) return;
  for (int i = 0; i < 3; ++i)
    if (t->folds[i] == nullptr || !bentpoints(t->folds[i]) || lastline(t->folds[i]->bend).npoints < 2) return;
  for (int i = 0; i < 3; ++i)
    if (t->folds[i]->selmark == 0) t->folds[i]->selmark = 2;
  for (int i = 0; i < 3; ++i) {
    // The folds are taken in the order 2, 0, 1. Each turn changes the table that the next fold's
    // ends are computed from.
    const int fi = (i + 2) % 3;
    zfold* f = t->folds[fi];
    zpt3 s, e, ns, ne;
    int fs, fe;
    foldends3d(t, f, false, &s, &e);
    nearestcornerend(t, fi, s, &ns, &fs);
    nearestcornerend(t, fi, e, &ne, &fe);
    // The end with the smaller 3D gap to another fold is kept in place as w; the other end, o, is
    // the corner to close.
    const bool endwell = len(sub(e, ne)) <= len(sub(s, ns));
    const zpt3 w = endwell ? e : s, o = endwell ? s : e;
    const bool fatend = !endwell;
    zpt3 go;
    int gflag;
    const int gi = nearestcornerend(t, fi, o, &go, &gflag);
    if (gi < 0) continue;
    zfold* g = t->folds[gi];
    zpt3 gs, ge;
    foldends3d(t, g, false, &gs, &ge);
    const bool gatend = len(sub(ge, o)) < len(sub(gs, o));
    const zpt3 wg = gatend ? gs : ge;
    float pf[2], df[2], pg[2], dg[2];
    zpt3 xf, Df, xg, Dg;
    bendlineend(f, fatend, pf, df, &xf, &Df);
    bendlineend(g, gatend, pg, dg, &xg, &Dg);
    // Solves pf + sp * df = pg + tp * dg, the point where both bend lines meet when extended. With
    // pf (0,0), df (1,0), pg (3,2) and dg (0,-1), det is 1, sp 3 and tp 2, and both lines reach
    // (3,0). For parallel lines both lengths stay 0 and the end points themselves are used.
    const float det = df[0] * -dg[1] - df[1] * -dg[0];
    float sp = 0, tp = 0;
    if (det != 0) {
      const float rx = pg[0] - pf[0], ry = pg[1] - pf[1];
      sp = (rx * -dg[1] - ry * -dg[0]) / det;
      tp = (df[0] * ry - df[1] * rx) / det;
    }
    // The lengths found in the flat pattern are laid off along the 3D end directions, so yf and yg
    // are two 3D images of one flat corner and should coincide.
    zpt3 yf = xformpt3d(add(xf, mul(Df, sp)), t->transforms[fi]);
    zpt3 yg = xformpt3d(add(xg, mul(Dg, tp)), t->transforms[gi]);
    for (int it = 0; it < 2; ++it) {
      if (len(sub(yg, yf)) < 1e-7f) break;
      turntowards(t, fi, w, &yf, yg);
      // The neighbour turns about its own far end wg, and only while that end and the remaining
      // gap are both at least 0.005 away from yf; closer than that the axis would be ill defined.
      if (len(sub(yf, wg)) >= 0.005f && len(sub(yf, yg)) >= 0.005f) turntowards(t, gi, wg, &yg, yf);
    }
  }
}

// Rebuilds a face's table from scratch. The largest domain supplies the first one or two folds,
// the other domains pass transforms on from fold to fold, and the gap left around the ring is then
// spread over the folds. Folds that bound no domain are added last, because their frames are
// derived from the finished entries.
void getfoldbt(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const std::vector<zfold*>* bordering) {
  zfacebend* t = face->facebend;
  if (t == nullptr || t->ndomains <= 0) return;
  int base = 0;
  // In the first pass, domains touching a fold of shape 4 count as having no area. They are
  // considered in the second pass if nothing else had a positive area, and domain 0 is the
  // fallback when that fails too.
  for (int pass = 0; pass < 2; ++pass) {
    float best = 0;
    bool positive = false;
    for (int i = 0; i < t->ndomains; ++i) {
      const zfolddomain& d = t->domains[i];
      float area = d.outline != nullptr ? calcchainarea(d.outline) : 0.0f;
      if (pass == 0 && ((d.folda != nullptr && d.folda->shape == 4) || (d.foldb != nullptr && d.foldb->shape == 4)))
        area = 0;
      positive = positive || area > 0;
      if (area > best) {
        best = area;
        base = i;
      }
    }
    if (positive) break;
  }
  const zfolddomain& bd = t->domains[base];
  // Resets the count but keeps the arrays and their capacity for reuse.
  t->nentries = 0;
  bool same = false;
  if (bd.folda != nullptr) {
    append(t, bd.folda, kIdentity3d);
    if (bd.foldb != nullptr) {
      append(t, bd.foldb, kIdentity3d);
      if (face->kind == 4) return;
      // Two folds of one closure are placed together: the identity joins them.
      same = closuresharedfolds(doc, design, bd.folda, bd.foldb);
      zmatrix3d m;
      if (!same && bendtransform(doc, design, bd.folda, face, bd.foldb, &m) != 0) t->transforms[1] = m;
      if (folderrorset(doc)) return;
    }
  }
  // Shape 4 folds count as known from the start, so the loop below does not add them.
  auto known = [&](const zfold* f) { return indexof(t, f) >= 0 || f->shape == 4; };
  // Each round looks for a domain with exactly one known fold and adds the other, so the number of
  // such steps is bounded by the folds. Domains may be stored in any order, since the search
  // starts again from the first every time.
  for (;;) {
    const zfolddomain* next = nullptr;
    for (int i = 0; i < t->ndomains && next == nullptr; ++i) {
      const zfolddomain& d = t->domains[i];
      if (d.folda != nullptr && d.foldb != nullptr && known(d.folda) != known(d.foldb)) next = &d;
    }
    if (next == nullptr) break;
    zfold* k = known(next->folda) ? next->folda : next->foldb;
    zfold* u = k == next->folda ? next->foldb : next->folda;
    zmatrix3d m;
    bendtransform(doc, design, k, face, u, &m);
    if (folderrorset(doc)) return;
    const int j = indexof(t, k);
    limitcheck(j >= 0, "getfoldbt");
    // The step from u to k acts first, then k's own entry, so every fold is expressed relative to
    // the base domain.
    append(t, u, followedby(m, t->transforms[j]));
  }
  const int n = t->nentries;
  if (n < 3) {
    facefoldtransforms(doc, design, face, same, bordering);
    return;
  }
  std::vector<zfacefold> ring(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    ring[static_cast<size_t>(i)].fold = t->folds[i];
    ring[static_cast<size_t>(i)].line = facefoldline(t->folds[i], face);
  }
  bool lines = true;
  for (const zfacefold& e : ring) lines = lines && e.line != nullptr;
  if (lines) {
    makefacefoldentries(face, ring.data(), n);
    // Positions are sorted only if every fold has a line on this face; otherwise the ring keeps
    // the table's order.
    std::stable_sort(ring.begin(), ring.end(),
                     [](const zfacefold& a, const zfacefold& b) { return a.position < b.position; });
  }
  int start = -1;
  // Each tolerance is a limit on the flat distance between the end of one fold and the start of
  // the next, tried from strict to loose. A tolerance is accepted when all neighbours fit, and the
  // largest 3D gap then marks where the ring is opened. If the gap after entry 2 of 5 is largest,
  // found is 3 and the order becomes 3, 4, 0, 1, 2.
  for (float tolerance : {1.0f, 4.0f, 7.0f}) {
    float best = 0;
    bool fits = true;
    int found = -1;
    for (int j = 0; j < n && fits; ++j) {
      const zfacefold &a = ring[static_cast<size_t>(j)], &b = ring[static_cast<size_t>((j + 1) % n)];
      zpt3 as, ae, bs, be;
      foldends3d(t, a.fold, a.reversed != 0, &as, &ae);
      foldends3d(t, b.fold, b.reversed != 0, &bs, &be);
      float a0[2], a1[2], b0[2], b1[2];
      flatends(a.fold, a.reversed != 0, a0, a1);
      flatends(b.fold, b.reversed != 0, b0, b1);
      if (flatgap(a1, b0) > tolerance) fits = false;
      const float g = len(sub(ae, bs));
      if (g > best) {
        best = g;
        found = (j + 1) % n;
      }
    }
    if (fits && found >= 0) {
      start = found;
      break;
    }
  }
  if (n == 3) {
    threefoldface(face);
    return;
  }
  if (start < 0) return;
  std::rotate(ring.begin(), ring.begin() + start, ring.end());
  for (const zfacefold& e : ring)
    if (e.fold->selmark == 0) e.fold->selmark = 2;
  // Start and end of each fold in 3D, in ring order; at maps a ring position back to its table
  // index, as the table itself is not reordered.
  std::vector<zpt3> ps(static_cast<size_t>(n)), qs(static_cast<size_t>(n));
  std::vector<int> at(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    at[static_cast<size_t>(j)] = indexof(t, ring[static_cast<size_t>(j)].fold);
    foldends3d(t, ring[static_cast<size_t>(j)].fold, ring[static_cast<size_t>(j)].reversed != 0,
               &ps[static_cast<size_t>(j)], &qs[static_cast<size_t>(j)]);
  }
  float d1 = 0, d2 = 0;
  if (n == 4) {
    float s0[2], e0[2], s2[2], e2[2];
    flatends(ring[0].fold, ring[0].reversed != 0, s0, e0);
    flatends(ring[2].fold, ring[2].reversed != 0, s2, e2);
    // Flat distances between the opposite folds 0 and 2, at their starts and at their ends, used
    // below as the lengths the 3D distances are compared with.
    d1 = flatgap(s0, s2);
    d2 = flatgap(e0, e2);
  }
  // Fold 0 of the ring stays fixed while the later folds turn to bring the last end onto its
  // start. The turns are first-order estimates, hence the repetition, which stops after 15 rounds,
  // once the gap is below 0.005, or when no fold has a useful lever.
  for (int it = 0; it < 15 && !folderrorset(doc); ++it) {
    const zpt3 gap = sub(qs[static_cast<size_t>(n - 1)], ps[0]);
    const float G = len(gap);
    const zpt3 g = unitover(gap);
    float S = 0;
    for (int j = 1; j < n; ++j) {
      const zpt3 r = sub(ps[0], ps[static_cast<size_t>(j)]);
      // c is the sine between the lever and the gap. Folds at 0.2 or less are left out of S and
      // are skipped below by the same limit, as turning them would hardly shorten the gap.
      const float c = len(cross(unitover(r), g));
      if (c > 0.2f) S += c * len(r);
    }
    if (!(S >= 0.005f) || !(G >= 0.005f)) break;
    zpt3 X{0, 0, 0};
    float E = 0;
    if (n == 4 && d1 > 0 && d2 > 0) {
      const float q02 = len(sub(qs[2], qs[0]));
      // Compares the stretch at the starts with that at the ends. If the starts are 1.02 times
      // their flat distance apart and the ends 1.00, q is 1.02 and E is 0.01 radians, which fold 2
      // receives with the opposite sign to folds 1 and 3.
      const float q = q02 > 0 ? (len(sub(ps[2], ps[0])) / d1) / (q02 / d2) : 1.0f;
      X = unitover(cross(unitover(sub(ps[2], ps[0])), unitover(sub(qs[2], qs[0]))));
      E = (q - 1) / 2;
    }
    for (int j = 1; j < n && !folderrorset(doc); ++j) {
      const zpt3 w = cross(unitover(sub(ps[0], ps[static_cast<size_t>(j)])), g);
      const float lw = len(w);
      if (!(lw > 0.2f)) continue;
      const zpt3 axis = unitover(w);
      const zpt3 pj = ps[static_cast<size_t>(j)];
      const float ax[3] = {axis.x, axis.y, axis.z}, pv[3] = {pj.x, pj.y, pj.z};
      // Every fold gets a share of the gap. With G = 1, sines of 1 and levers of 30 and 20, S is
      // 50, each turn is 0.02 radians, and the end moves by 0.6 + 0.4 = 1.
      zmatrix3d r = foldrotation3d(ax, pv, kPi - lw * G / S);
      if (n == 4 && len(X) > 0) {
        const float xv[3] = {X.x, X.y, X.z};
        r = followedby(r, foldrotation3d(xv, pv, kPi + (j == 2 ? -E : E)));
      }
      // Turning fold j carries all folds after it along, so the joints already made further round
      // the ring are kept. Updating ps and qs here gives the next j its current pivot.
      for (int k = j; k < n; ++k) {
        const int i = at[static_cast<size_t>(k)];
        if (i < 0) {
          setfolderror(doc, design, face, 2);
          break;
        }
        t->transforms[i] = followedby(t->transforms[i], r);
        ps[static_cast<size_t>(k)] = xformpt3d(ps[static_cast<size_t>(k)], r);
        qs[static_cast<size_t>(k)] = xformpt3d(qs[static_cast<size_t>(k)], r);
      }
    }
  }
  facefoldtransforms(doc, design, face, same, bordering);
}

// ---- the bend pass

void markjointfaces(zfolddesign* design) {
  // Old links are cleared first, because computebends3d uses them to decide in which pass a face
  // is handled.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->facebend != nullptr) f->facebend->jointlink = nullptr;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 5 || j->nfolds < 3) continue;
    zfold *q = j->folds[1], *r = j->folds[2];
    if (q == nullptr || r == nullptr) continue;
    zfoldface* shared = nullptr;
    if (foldbordersface(r, q->firstface)) shared = q->firstface;
    else if (foldbordersface(r, q->secondface)) shared = q->secondface;
    // If several joints share a face, the last one in the list remains linked.
    if (shared != nullptr && shared->facebend != nullptr) shared->facebend->jointlink = j;
  }
}

void updatebendface(zdoc_tag* doc, zfolddesign* design, zfoldface* f) {
  if (f == nullptr) return;
  if (f->facebend != nullptr && f->facebend->bendface != 0) updatebendframe(design, f);
  // The shown vertices follow the new frame; the renderer's buffers stay.
  zfacenode* node = f->curnode;
  if (node == nullptr) return;
  // The renderer keeps the face's lists by its node: they showed the old
  // vertices.
  releasefacedisplaylist(node, 1);
  if (node->mesh != nullptr) facevertices(doc, design, f, node);
}

void updatebendfaces(zdoc_tag* doc, zfolddesign* design) {
  // A dimpling mechanism sets its faces up before their vertices follow.
  mechanismdimplesetup(design, 1);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->facebend != nullptr && f->facebend->bendface != 0) updatebendface(doc, design, f);
}

void setfaceorientations(zdoc_tag* doc, zfolddesign* design) {
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->facebend == nullptr) continue;
    float ref[2];
    zpt3 xt;
    facereferencenormal(doc, design, f, ref, &xt);
  }
}

// Finds the motion that lays the face's reference point back on its flat position. The normal
// there is turned to -z, the tangent to +x, and the point itself goes to (ref[0], ref[1], 0).
zmatrix3d faceplacementframe(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  zfacebend* t = face->facebend;
  float ref[2] = {0, 0};
  zpt3 tan{1, 0, 0};
  if (t != nullptr) {
    t->refnormal[0] = t->refnormal[1] = t->refnormal[2] = 0;
    facereferencenormal(doc, design, face, ref, &tan);
  }
  zpt3 p, n;
  ccgetfold(design, face, ref[0], ref[1], &p, &n);
  // The double cross product removes the part of the tangent along n, so the second rotation turns
  // about the normal and leaves the first alignment intact.
  const zpt3 u = unitover(cross(cross(n, tan), n));
  const zmatrix3d r1 = rotationbetween3d(n, {0, 0, -1});
  const zmatrix3d r2 = rotationbetween3d(rotateonly(u, r1), {1, 0, 0});
  zmatrix3d m = followedby(r1, r2);
  const zpt3 moved = rotateonly(p, m);
  m.m[9] = ref[0] - moved.x, m.m[10] = ref[1] - moved.y, m.m[11] = -moved.z;
  return m;
}

void placebendbaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* base) {
  zfacebend* t = base != nullptr ? base->facebend : nullptr;
  if (t == nullptr) return;
  const zmatrix3d m = faceplacementframe(doc, design, base);
  // The placement is applied after each entry's own transform, so the folds move as one body and
  // keep their positions relative to each other.
  for (int i = 0; i < t->nentries; ++i) t->transforms[i] = followedby(t->transforms[i], m);
}

// Runs the whole bend pass: tables first, then the frames and vertices drawn from them, and the
// base face's placement last. A recorded fold error stops it before any face is updated.
void computebends3d(zdoc_tag* doc, zfolddesign* design) {
  markjointfaces(design);
  resetclosures(design);
  // The folds bordering each bent face, found in one walk of the fold list
  // rather than one walk per face.
  std::unordered_map<const zfoldface*, std::vector<zfold*>> bordering;
  // Gives each face with a table an entry, even an empty one, so that the walk below can tell such
  // faces from the rest by a lookup.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->facebend != nullptr) bordering[f];
  for (zfold* g = design->foldlist; g != nullptr; g = g->masterlink)
    for (zfoldface* side : {g->sideface[0], g->sideface[1], g->firstface, g->secondface}) {
      auto it = side != nullptr ? bordering.find(side) : bordering.end();
      // A fold may name the same face in several of its four side slots. Its additions to a list
      // come one after another, so comparing with the last element is enough to prevent
      // duplicates.
      if (it != bordering.end() && foldbordersface(g, side) &&
          (it->second.empty() || it->second.back() != g))
        it->second.push_back(g);
    }
  for (int pass = 1; pass <= 2 && !folderrorset(doc); ++pass)
    for (zfoldface* f = design->facelist; f != nullptr && !folderrorset(doc); f = f->next) {
      const bool joint = f->facebend != nullptr && f->facebend->jointlink != nullptr;
      // Pass 1 takes the faces linked to a joint and pass 2 the others, so each face is built
      // once.
      if (f->facebend == nullptr || joint != (pass == 1)) continue;
      getfoldbt(doc, design, f, &bordering[f]);
    }
  if (folderrorset(doc)) return;
  updatebendfaces(doc, design);
  setfaceorientations(doc, design);
  if (design->basefacep != nullptr && design->basefacep->facebend != nullptr)
    placebendbaseface(doc, design, design->basefacep);
}
