#include "core/fold/foldtransform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <utility>
#include <vector>

#include "core/fold/closures.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/facebends.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldseams.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/release3d.h"
#include "core/model/doc.h"

namespace {

// The second face of a plain fold placed from the first: the fold's axis
// where the first face lays it, the turn about it by the fold's angle (c =
// -cos, s = sin of it), the second face's transform the turn after the
// first's with the fold's start kept in place.
inline void plainfoldturn(zfold* fold, const zmatrix3d& t1, float c, float s, zmatrix3d* out) {
  const float* m = t1.m;
  const float n[3] = {m[0] * fold->direction[0] + m[3] * fold->direction[1],
                      m[1] * fold->direction[0] + m[4] * fold->direction[1],
                      m[2] * fold->direction[0] + m[5] * fold->direction[1]};
  const zpt3 p = xformflatpt(fold->start[0], fold->start[1], t1);
  float r[9];
  axisturn3d(n[0], n[1], n[2], c, s, r);
  float* t2 = out->m;
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row)
      t2[col * 3 + row] = r[0 * 3 + row] * m[col * 3 + 0] + r[1 * 3 + row] * m[col * 3 + 1] + r[2 * 3 + row] * m[col * 3 + 2];
  const float sx = fold->start[0], sy = fold->start[1];
  const float qx = t2[0] * sx + t2[3] * sy + t2[6] * 0.0f + 0.0f;
  const float qy = t2[1] * sx + t2[4] * sy + t2[7] * 0.0f + 0.0f;
  const float qz = t2[2] * sx + t2[5] * sy + t2[8] * 0.0f + 0.0f;
  t2[9] = p.x - qx;
  t2[10] = p.y - qy;
  t2[11] = p.z - qz;
}

}  // namespace

zmatrix3d foldrotation3d(const float axis[3], const float point[3], float angle) {
  const zvec3d k{axis[0], axis[1], axis[2]};
  ztrans3d turn;
  axisrotmatrix3d(&k, angle, &turn);
  zmatrix3d r = asmatrix3d(turn);
  const zpt3 rp = xformpt3d({point[0], point[1], point[2]}, r);
  r.m[9] = point[0] - rp.x;
  r.m[10] = point[1] - rp.y;
  r.m[11] = point[2] - rp.z;
  return r;
}

void plainfoldtransform(zfold* fold) {
  fold->frame = fold->firstface->facetransform;
  plainfoldturn(fold, fold->frame, -std::cos(fold->angle), std::sin(fold->angle), &fold->secondface->facetransform);
}

void cyclecolumns3d(int direction, zmatrix3d* t) {
  float c[3][3];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) c[k][i] = t->m[3 * k + i];
  for (int k = 0; k < 3; ++k) {
    const int from = direction == 1 ? (k + 1) % 3 : (k + 2) % 3;
    for (int i = 0; i < 3; ++i) t->m[3 * k + i] = c[from][i];
  }
}

void orthonormalise3d(zmatrix3d* t) {
  // The axis images are taken in a cycled order (the best-conditioned one
  // first): column k of the cycled transform is column from[k] of the
  // stored one. The work is done on locals read once and written once.
  float* s = t->m;
  int from0 = 0, from1 = 1, from2 = 2;
  const float a = std::fabs(s[0]), b = std::fabs(s[3]), c = std::fabs(s[6]);
  if (c > std::fmin(a, b)) {
    if (a < b) from0 = 1, from1 = 2, from2 = 0;
    else from0 = 2, from1 = 0, from2 = 1;
  }
  float* k0 = s + 3 * from0;
  float* k1 = s + 3 * from1;
  float* k2 = s + 3 * from2;
  // at(0), at(3), at(6): row 0 of the three cycled columns; at(7), at(8)
  // rows 1 and 2 of the third.
  const float u0 = k0[0], u3 = k1[0], u6 = k2[0];
  const float l = std::sqrt(u0 * u0 + u3 * u3 + u6 * u6);
  if (!(l >= 1e-12f)) return;
  const float il = 1.0f / l;
  const float x = u0 * il, y = u3 * il, z = u6 * il;
  const float tt = std::sqrt(x * x + y * y);
  if (!(tt >= 1e-12f)) return;
  float p7 = k2[1], p8 = k2[2];
  const float l78 = std::sqrt(p7 * p7 + p8 * p8);
  if (l78 > 1e-12f) {
    const float f = tt / l78;
    p7 *= f;
    p8 *= f;
  }
  const float it = 1.0f / tt;
  const float xs = x * it, ys = y * it, p = p7 * it, q = p8 * it;
  k0[0] = x;
  k1[0] = y;
  k2[0] = z;
  k2[1] = p7;
  k2[2] = p8;
  k0[1] = -p * z * xs - q * ys;
  k1[1] = q * xs - p * z * ys;
  k0[2] = p * ys - q * z * xs;
  k1[2] = -q * z * ys - p * xs;
}

namespace {

int tableindex(const zfacebend* b, const zfold* f) {
  for (int i = 0; b != nullptr && b->folds != nullptr && i < b->nentries; ++i)
    if (b->folds[i] == f) return i;
  return -1;
}

// The turn about the fold's line where the frame q lays it.
zmatrix3d turnalong(const zfold* f, const zmatrix3d& q) {
  const zpt3 s = xformflatpt(f->start[0], f->start[1], q);
  const zpt3 e = xformflatpt(f->end[0], f->end[1], q);
  const zvec3d from{s.x, s.y, s.z}, to{e.x, e.y, e.z};
  zvec3d n;
  unitvector3d(&from, &to, &n);
  const float axis[3] = {n.x, n.y, n.z}, point[3] = {s.x, s.y, s.z};
  return foldrotation3d(axis, point, f->angle);
}

zmatrix3d frameon(zfolddesign* design, zfoldface* face, zfold* f) {
  zmatrix3d m = kIdentity3d;
  curvefoldframe(design, face, f, &m);
  return m;
}

}  // namespace

// The second face of a fold between faces of which one or both bend: the
// fold's frame on each bent face (from its fold-transform table, or on its
// surface at the fold's middle) carries the flat fold line into place.
void bentfoldtransform(zfolddesign* design, zfold* f, zfoldface* f1, zfoldface* f2, int closure, bool asked) {
  const zfacebend* b1 = f1->facebend;
  const zfacebend* b2 = f2->facebend;
  const zmatrix3d t1 = f1->facetransform;
  zmatrix3d t2 = f2->facetransform;
  const bool special = asked && f->kind > 0 && f->kind != 3;
  if (b1 != nullptr && b2 != nullptr && f->shape == 2 && !special) {
    const int h = tableindex(b1, f), m = tableindex(b2, f);
    limitcheck(h >= 0 && m >= 0, "calcft");
    const zmatrix3d q = followedby(b1->transforms[h], t1);
    f->frame = q;
    t2 = followedby(inverse3d(b2->transforms[m]), q);
  } else if (b1 != nullptr && b2 != nullptr) {
    const zmatrix3d q = followedby(frameon(design, f1, f), t1);
    f->frame = q;
    t2 = followedby(inverse3d(frameon(design, f2, f)), followedby(q, turnalong(f, q)));
  } else if (b1 != nullptr) {
    const zmatrix3d q = followedby(frameon(design, f1, f), t1);
    if (closure != 4) f->frame = q;
    t2 = followedby(q, turnalong(f, q));
  } else {
    f->frame = t1;
    t2 = followedby(inverse3d(frameon(design, f2, f)), followedby(t1, turnalong(f, t1)));
  }
  f2->facetransform = t2;
}

int workingfoldposition(const zfolddesign* design, const zfold* fold) {
  int n = 1;
  for (const zfold* f = design->workingfolds; f != nullptr; f = f->working, ++n)
    if (f == fold) return n;
  return 0;
}

int calcft(zdoc_tag* doc, zfolddesign* design, zfold* f0, bool) {
  zfoldface* f1 = f0->firstface;
  zfoldface* f2 = f0->secondface;
  if (f2 == nullptr || f1 == nullptr) {
    f0->excluded = 1;
    return 1;
  }
  // A fold of a posed mechanism places its faces through the mechanism.
  if (design != nullptr && mechanismposeall(doc, design, f0) != 0) return 1;
  if (f1->kind == 4 && f1->standsfor != nullptr) f1 = f1->standsfor;
  if (f2->kind == 4 && f2->standsfor != nullptr) f2 = f2->standsfor;
  limitcheck(std::isfinite(f0->angle) && std::isfinite(f0->start[0]) && std::isfinite(f0->start[1]) &&
                 std::isfinite(f0->direction[0]) && std::isfinite(f0->direction[1]),
             "calcft");
  // A fold whose ends meet has no line to turn about.
  limitcheck(std::fabs(f0->direction[0]) + std::fabs(f0->direction[1]) > 0.5f, "calcft");
  // A further segment of a curved fold beside a curved panel turns with its
  // master: the master's frame places the faces, and when the master came
  // first in the working order from another face, its faces are the ones
  // placed.
  zfold* f = f0;
  if (design != nullptr && f0->kind == 4) {
    f = nearestcurvefold(design, f0);
    const int at = workingfoldposition(design, f);
    if (f1 != f->firstface && at > 0 && at < workingfoldposition(design, f0) && f->firstface != nullptr &&
        f->secondface != nullptr) {
      f1 = f->firstface;
      f2 = f->secondface;
    }
  }
  const int closure = design != nullptr && design->closure != nullptr ? closurestate(doc, design, f) : 0;
  const zfacebend* b1 = design != nullptr ? f1->facebend : nullptr;
  const zfacebend* b2 = design != nullptr ? f2->facebend : nullptr;
  if (closure >= 1 && closure <= 3) {
    // The closure places the second face.
  } else if (b1 != nullptr || b2 != nullptr) {
    bentfoldtransform(design, f, f1, f2, closure, f == f0);
  } else if (doc != nullptr && doc->foldmodel != nullptr) {
    zfoldface* keep1 = f->firstface;
    zfoldface* keep2 = f->secondface;
    f->firstface = f1;
    f->secondface = f2;
    plainfoldtransform(f);
    f->firstface = keep1;
    f->secondface = keep2;
  }
  orthonormalise3d(&f2->facetransform);
  if (f2->kind == 3) {
    for (zfoldface* g = design->facelist; g != nullptr; g = g->next)
      if (g->kind == 4 && g->standsfor == f2) g->facetransform = f2->facetransform;
  }
  // Rounding and faces placed from different sides leave a gap at the fold
  // once both faces are shown.
  if (design != nullptr && doc != nullptr && doc->foldmodel != nullptr && f0->firstface != nullptr &&
      f0->secondface != nullptr && f0->firstface->curnode != nullptr && f0->secondface->curnode != nullptr)
    closefoldseam(design, doc, f0);
  return 1;
}

namespace {

// A face transform in double as a pose pass carries it down the fold tree:
// four columns of four, the fourth row 0, so that a column is read and
// written whole.
struct zpose3d {
  double m[16];
};

uint32_t nextposestamp() {
  static uint32_t stamp = 0;
  if (++stamp == 0) ++stamp;
  return stamp;
}

// The float transform in double; false for one that mirrors (whose turns
// the re-orthonormalising of calcft makes turns of a rotation).
bool promotepose(const zmatrix3d& t, zpose3d* p) {
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 3; ++row) p->m[4 * col + row] = t.m[3 * col + row];
    p->m[4 * col + 3] = 0.0;
  }
  const float* m = t.m;
  const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
  return m0 * (m4 * m8 - m5 * m7) - m3 * (m1 * m8 - m2 * m7) + m6 * (m1 * m5 - m2 * m4) > 0;
}

// The turn by angle - pi about the fold's line in the first face's own
// (flat) frame, by columns: (r0 r1 sy), (r1 r4 -sx), (-sy sx c) with
// sx = s dx, sy = s dy, c = -cos, s = sin of the fold's angle, each value
// spread over the lanes of V. It depends on the fold's angle and direction
// alone, so folds of one angle along parallel lines (most creases of a
// carton dragged to one angle, like folds of repeated parts) share it.
template <class V>
struct zturnaxis {
  V r0, r1, r4, sx, sy, c;
};

// The axes a pass has made, by the bits of the angle and the direction,
// which calcft's checks depend on alone as well: an axis is made only for
// values that passed them. Two to a set, the newer first; the angle's key
// is wider than an angle so that an empty place matches no fold.
template <class V>
struct zturnaxes {
  static constexpr int kSets = 16;
  // A set a power of two long: its place is one shift.
  struct alignas(std::bit_ceil(4 * sizeof(uint64_t) + 2 * sizeof(zturnaxis<V>))) zset {
    uint64_t angle[2] = {uint64_t{1} << 32, uint64_t{1} << 32};
    uint64_t direction[2] = {0, 0};
    zturnaxis<V> axes[2];
  };
  zset sets[kSets];
  zset* setof(uint64_t angle, uint64_t direction) {
    return &sets[((angle ^ direction) * 0x9e3779b97f4a7c15ull) >> 60];
  }
};

template <class V>
[[gnu::always_inline]] inline void spread(double x, V* v) {
  for (size_t i = 0; i < sizeof(V) / sizeof(double); ++i) (*v)[i] = x;
}

template <class V>
[[gnu::always_inline]] inline void setturnaxis(const zfold* f, double c, double s, zturnaxis<V>* t) {
  // The unit direction is made exact here, off the chain of faces, so the
  // turns stay rotations however deep the tree.
  double dx = f->direction[0], dy = f->direction[1];
  const double l2 = dx * dx + dy * dy;
  if (l2 != 1.0) {
    const double l = std::sqrt(l2);
    dx /= l;
    dy /= l;
  }
  const double k = 1.0 - c;
  spread(dx * dx * k + c, &t->r0);
  spread(dx * dy * k, &t->r1);
  spread(dy * dy * k + c, &t->r4);
  spread(s * dx, &t->sx);
  spread(s * dy, &t->sy);
  spread(c, &t->c);
}

using pair2 = double __attribute__((vector_size(16)));
using quad = double __attribute__((vector_size(32)));

// How the turn moves the origin so that the fold's start p stays in place.
template <class V>
struct zturnshift {
  V u0, u1, u2;
};

template <class V>
[[gnu::always_inline]] inline void turnshift(const zturnaxis<V>& t, pair2 p, zturnshift<V>* u) {
  V px, py;
  if constexpr (sizeof(V) == sizeof(quad)) {
    px = __builtin_shufflevector(p, p, 0, 0, 0, 0);
    py = __builtin_shufflevector(p, p, 1, 1, 1, 1);
  } else {
    px = __builtin_shufflevector(p, p, 0, 0);
    py = __builtin_shufflevector(p, p, 1, 1);
  }
  u->u0 = px - (t.r0 * px + t.r1 * py);
  u->u1 = py - (t.r1 * px + t.r4 * py);
  u->u2 = -(t.sy * px - t.sx * py);
}

// The second face's pose from the first's: the turn, then the first face's
// transform. The pose goes straight to its place and to the face's float
// transform: no copy of it is stored and read back whole.
[[gnu::always_inline]] inline void turnpose(const zturnaxis<pair2>& r, const zturnshift<pair2>& u, const zpose3d& t1,
                                            double* __restrict out, float* __restrict outf) {
  const double* m = t1.m;
  // Rows 0 and 1 side by side in pairs of doubles: each lane does the
  // same operations in the same order as the row alone would.
  auto load = [](const double* p) {
    pair2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  using floats2 = float __attribute__((vector_size(8)));
  auto store = [](double* p, pair2 v, float* q) {
    std::memcpy(p, &v, sizeof v);
    // Both lanes rounded to float in one conversion: each as on its own.
    const floats2 f = __builtin_convertvector(v, floats2);
    std::memcpy(q, &f, sizeof f);
  };
  {
    const pair2 a = load(m), b = load(m + 4), e = load(m + 8), t = load(m + 12);
    store(out, a * r.r0 + b * r.r1 + e * r.sy, outf);
    store(out + 4, a * r.r1 + b * r.r4 - e * r.sx, outf + 3);
    store(out + 8, -a * r.sy + b * r.sx + e * r.c, outf + 6);
    store(out + 12, t + a * u.u0 + b * u.u1 + e * u.u2, outf + 9);
  }
  {
    const double r0 = r.r0[0], r1 = r.r1[0], r4 = r.r4[0], sx = r.sx[0], sy = r.sy[0], c = r.c[0];
    const double u0 = u.u0[0], u1 = u.u1[0], u2 = u.u2[0];
    const double a = m[2], b = m[6], e = m[10];
    const double x = a * r0 + b * r1 + e * sy;
    const double y = a * r1 + b * r4 - e * sx;
    const double z = -a * sy + b * sx + e * c;
    const double w = m[14] + a * u0 + b * u1 + e * u2;
    out[2] = x;
    out[6] = y;
    out[10] = z;
    out[14] = w;
    out[3] = out[7] = out[11] = out[15] = 0.0;
    outf[2] = static_cast<float>(x);
    outf[5] = static_cast<float>(y);
    outf[8] = static_cast<float>(z);
    outf[11] = static_cast<float>(w);
  }
}

// The same turn with the rows of a column side by side in one register of
// four doubles (the fourth row stays 0): each lane does the operations of
// its row in the same order, so the pose is the same to the bit. Made for
// processors with 256-bit vectors, in the pass compiled for them.
[[gnu::always_inline]] inline void turnpose(const zturnaxis<quad>& r, const zturnshift<quad>& u, const zpose3d& t1,
                                            double* __restrict out, float* __restrict outf) {
  using floats4 = float __attribute__((vector_size(16)));
  const double* m = t1.m;
  quad a, b, e, t;
  std::memcpy(&a, m, sizeof a);
  std::memcpy(&b, m + 4, sizeof b);
  std::memcpy(&e, m + 8, sizeof e);
  std::memcpy(&t, m + 12, sizeof t);
  const quad x = a * r.r0 + b * r.r1 + e * r.sy;
  const quad y = a * r.r1 + b * r.r4 - e * r.sx;
  const quad z = -a * r.sy + b * r.sx + e * r.c;
  const quad w = t + a * u.u0 + b * u.u1 + e * u.u2;
  std::memcpy(out, &x, sizeof x);
  std::memcpy(out + 4, &y, sizeof y);
  std::memcpy(out + 8, &z, sizeof z);
  std::memcpy(out + 12, &w, sizeof w);
  // The float transform has three rows a column: each column's fourth
  // lane lands on the next column's first place before that is written,
  // and the last column goes with the third row of the one before it.
  const floats4 xf = __builtin_convertvector(x, floats4), yf = __builtin_convertvector(y, floats4),
                zf = __builtin_convertvector(z, floats4), wf = __builtin_convertvector(w, floats4);
  // The last column moved up a lane, the third row of the one before it
  // put into the lane it left: shuffles on the registers, no table read.
  floats4 tail = __builtin_shufflevector(wf, wf, -1, 0, 1, 2);
  tail[0] = zf[2];
  std::memcpy(outf, &xf, sizeof xf);
  std::memcpy(outf + 3, &yf, sizeof yf);
  std::memcpy(outf + 6, &zf, sizeof zf);
  std::memcpy(outf + 8, &tail, sizeof tail);
}

// The pass's poses: kept from pass to pass, so a drag allocates nothing.
std::vector<zpose3d>& passposes() {
  static std::vector<zpose3d> poses;
  return poses;
}

// The sines and cosines of the pass's last two angles: a fold of another
// angle between folds of one (a double crease, a tube's solved fold) then
// costs no new sine and cosine for the folds after it.
struct zposeangles {
  uint32_t last = 0x7fc00001u;  // a NaN: no angle that passes the check
  uint32_t other = 0x7fc00001u;
  double c = 0.0, s = 0.0, otherc = 0.0, others = 0.0;
};

// The axis of a fold whose angle and direction the pass has not met, made
// in the first place of its set after calcft's checks, which it calls only
// to throw: the walk stays a loop.
template <class V>
[[gnu::noinline]] const zturnaxis<V>* newturnaxis(const zfold* f, zposeangles* angles,
                                                  typename zturnaxes<V>::zset* set) {
  // v - v is 0 for a finite v and NaN for an infinite or NaN one, so the
  // sum is 0 exactly when all three are finite (the start is checked for
  // every fold, axis made or found).
  const float finite = (f->angle - f->angle) + (f->direction[0] - f->direction[0]) + (f->direction[1] - f->direction[1]);
  if (!(finite == 0.0f)) limitcheck(false, "calcft");
  if (!(std::fabs(f->direction[0]) + std::fabs(f->direction[1]) > 0.5f)) limitcheck(false, "calcft");
  const uint32_t bits = std::bit_cast<uint32_t>(f->angle);
  if (bits != angles->last) {
    std::swap(angles->last, angles->other);
    std::swap(angles->c, angles->otherc);
    std::swap(angles->s, angles->others);
    if (bits != angles->last) {
      angles->last = bits;
      angles->c = -std::cos(static_cast<double>(f->angle));
      angles->s = std::sin(static_cast<double>(f->angle));
    }
  }
  set->angle[1] = set->angle[0];
  set->direction[1] = set->direction[0];
  set->axes[1] = set->axes[0];
  setturnaxis(f, angles->c, angles->s, &set->axes[0]);
  set->angle[0] = bits;
  std::memcpy(&set->direction[0], f->direction, sizeof set->direction[0]);
  return &set->axes[0];
}

// A fold the pass cannot turn itself placed by calcft; the face below it
// starts again from its float transform. One call out of the loop for all
// such folds: fewer moves round the calls on the loop's own path.
[[gnu::noinline]] void placebycalcft(zdoc_tag* doc, zfolddesign* design, zfold* f, zfoldface* b) {
  calcft(doc, design, f, false);
  b->posestamp = 0;
}

template <class V>
[[gnu::always_inline]] inline void posefolds(zdoc_tag* doc, zfolddesign* design) {
  // A plain fold between flat faces is turned here, in double along the
  // tree; closures, segments that turn with their curved fold's master, bent
  // or stand-in faces and faces with seams to close go through calcft, and the faces below them start again from their float
  // transforms. Folds of one angle and direction share the turn's axis.
  if (design->closure != nullptr) {
    // A design with closures places every face through calcft.
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->excluded == 1 || f->order != 0 || f->firstface == nullptr || f->secondface == nullptr) continue;
      calcft(doc, design, f, false);
      f->secondface->posestamp = 0;
    }
    return;
  }
  zposeangles angles;
  zturnaxes<V> table;
  std::vector<zpose3d>& poses = passposes();
  char* room = reinterpret_cast<char*>(poses.data());
  // A face's place in the pass's poses is kept in bytes from the first
  // pose: finding a pose is then one add, not a scale as well.
  uint32_t roombytes = static_cast<uint32_t>(poses.size() * sizeof(zpose3d));
  const uint32_t pass = nextposestamp();
  uint32_t used = 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->excluded == 1 || f->order != 0) continue;
    zfoldface* a = f->firstface;
    zfoldface* b = f->secondface;
    if (a == nullptr || b == nullptr) continue;
    if (((a->facebend != nullptr) | (b->facebend != nullptr)) || f->kind == 4 || a->kind == 4 ||
        static_cast<uint16_t>(b->kind - 3) <= 1 || (a->curnode != nullptr && b->curnode != nullptr)) {
      placebycalcft(doc, design, f, b);
      continue;
    }
    const uint64_t anglebits = std::bit_cast<uint32_t>(f->angle);
    uint64_t directionbits;
    std::memcpy(&directionbits, f->direction, sizeof directionbits);
    typename zturnaxes<V>::zset* set = table.setof(anglebits, directionbits);
    const zturnaxis<V>* axis = &set->axes[0];
    if (set->angle[0] != anglebits || set->direction[0] != directionbits) {
      if (set->angle[1] == anglebits && set->direction[1] == directionbits) axis = &set->axes[1];
      else axis = newturnaxis<V>(f, &angles, set);
    }
    // The angle and direction passed with the axis; the start is the
    // fold's own, both its values at once: v - v is 0 for a finite v.
    const __m128 start = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f->start)));
    if (_mm_cvtsi128_si64(_mm_castps_si128(_mm_sub_ps(start, start))) != 0) limitcheck(false, "calcft");
    zpose3d promoted;
    const zpose3d* t1 = &promoted;
    const bool posed = a->posestamp == pass;
    if (!posed && !promotepose(a->facetransform, &promoted)) {
      placebycalcft(doc, design, f, b);
      continue;
    }
    f->frame = a->facetransform;
    uint32_t place = static_cast<uint32_t>(b->poseslot);
    if (b->posestamp != pass) {
      place = used;
      used += sizeof(zpose3d);
      if (place >= roombytes) {
        poses.resize(std::max<size_t>(64, 2 * poses.size()));
        room = reinterpret_cast<char*>(poses.data());
        roombytes = static_cast<uint32_t>(poses.size() * sizeof(zpose3d));
      }
    }
    zpose3d* t2 = reinterpret_cast<zpose3d*>(room + place);
    if (posed) [[likely]] {
      // The first face's pose from this pass. Places are one to a face in
      // a pass, so the poses meet only when the fold turns a face against
      // itself; the turn then reads a copy.
      t1 = reinterpret_cast<const zpose3d*>(room + static_cast<uint32_t>(a->poseslot));
      if (a == b) [[unlikely]] {
        promoted = *t1;
        t1 = &promoted;
      }
    }
    zturnshift<V> shift;
    turnshift(*axis, static_cast<pair2>(_mm_cvtps_pd(start)), &shift);
    turnpose(*axis, shift, *t1, t2->m, b->facetransform.m);
    b->posestamp = pass;
    b->poseslot = static_cast<int32_t>(place);
  }
}

// The pass compiled for processors with 256-bit vectors (asked once).
__attribute__((target("avx2"))) void posefoldswide(zdoc_tag* doc, zfolddesign* design) {
  posefolds<quad>(doc, design);
}

}  // namespace

void posetreefolds(zdoc_tag* doc, zfolddesign* design) {
  // Asked once; the processor's features are read first in case a pose
  // comes before the run time's own start-up has read them.
  static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  if (wide) posefoldswide(doc, design);
  else posefolds<pair2>(doc, design);
}

int calcftfolds(zdoc_tag* doc, zfolddesign* design, zfold* list) {
  int r = 0;
  for (zfold* f = list; f != nullptr; f = f->masterlink)
    if (f->excluded != 1) r = calcft(doc, design, f, true);
  return r;
}

void refolddesignfaces(zdoc_tag* doc, zfolddesign* design) {
  releasedesignfaces(doc, design);
  calcftfolds(doc, design, design->foldlist);
}

void refoldall(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (f->excluded != 1) calcft(doc, d, f, true);
}

void markfoldfaceschanged(zfold* fold) {
  if (fold->firstface != nullptr) fold->firstface->changed = 1;
  if (fold->secondface != nullptr) fold->secondface->changed = 1;
  if (fold->bend != nullptr) fold->bend->changed = 1;
}

void recalcdesignfolds(zdoc_tag* doc, zfolddesign* design) {
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded != 1) calcft(doc, design, f, false);
  solverfollowup(doc, design);
  updatepointgroups(doc, design);
}

void refreshdesign3d(zdoc_tag* doc, zfolddesign* design) {
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) makeref(doc, design, f, 1);
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded != 1) calcft(doc, design, f, false);
  if (design->bentmode == 1) addpointgroups(doc, design);
  else if (design->bentmode == 2) updatepointgroups(doc, design);
}

void rebuilddesign3d(zdoc_tag* doc, zfolddesign* design) {
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) releasefacenode(doc, design, f);
  refreshdesign3d(doc, design);
}

void rebuildandrefoldall(zdoc_tag* doc) {
  rebuildall3d(doc, true);
  refoldall(doc);
}

void refreshall3d(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  rebuildall3d(doc, true);
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) markfoldfaceschanged(f);
    // The solver's point groups belong to the nodes released here; the
    // refresh makes them again from the new ones.
    freesharedgroups(d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
    refreshdesign3d(doc, d);
    leaveposebuffers(doc, d, false);
  }
}

void collectmated(zfolddesign* design, bool withvertex, zfolddesign** out, zfoldmate** mates, int* count,
                  int capacity) {
  for (zfoldmate* m = design->mates; m != nullptr; m = m->next) {
    if (m->engaged <= 0) continue;
    zfolddesign* partner = m->partner != nullptr ? m->partner->design : m->partnerdesign;
    if (partner == nullptr || partner == design) continue;
    if (partner->vertexdata != nullptr && !withvertex) continue;
    bool seen = false;
    for (int i = 0; i < *count && !seen; ++i) seen = out[i] == partner;
    if (seen || *count >= capacity) continue;
    if (mates != nullptr) mates[*count] = m;
    out[(*count)++] = partner;
    collectmated(partner, withvertex, out, mates, count, capacity);
  }
}

namespace {

// Whether a design of the lists has mates: without any, every group is its
// design alone and led by it.
bool listsmated(zselnode3d* const* lists, int nlists) {
  for (int l = 0; l < nlists; ++l)
    for (const zselnode3d* n = lists[l]; n != nullptr; n = n->next)
      if (n->design != nullptr && n->design->mates != nullptr) return true;
  return false;
}

}  // namespace

int mategroups(zdoc_tag* doc, zselnode3d* const* lists, int nlists, bool withvertex, zfolddesign** result,
               int capacity, zfoldmate** mates) {
  if (!listsmated(lists, nlists)) {
    // The designs in list order, each once: what the groups below come to
    // when no design has mates, without their tables (a drag step asks
    // this at every step).
    int out = 0;
    for (int l = 0; l < nlists; ++l)
      for (zselnode3d* n = lists[l]; n != nullptr; n = n->next) {
        zfolddesign* d = n->design;
        if (d == nullptr || (d->vertexdata != nullptr && !withvertex)) continue;
        if (std::find(result, result + out, d) != result + out) continue;
        if (out < capacity) {
          if (mates != nullptr) mates[out] = nullptr;
          result[out++] = d;
        }
      }
    return out;
  }
  std::vector<zfolddesign*> all;
  auto known = [&](const zfolddesign* d) {
    for (const zfolddesign* k : all)
      if (k == d) return true;
    return false;
  };
  for (int l = 0; l < nlists; ++l)
    for (zselnode3d* n = lists[l]; n != nullptr; n = n->next) {
      zfolddesign* d = n->design;
      if (d == nullptr || known(d) || (d->vertexdata != nullptr && !withvertex)) continue;
      all.push_back(d);
      std::vector<zfolddesign*> group(static_cast<size_t>(capacity) + 1);
      int count = 0;
      collectmated(d, withvertex, group.data(), nullptr, &count, capacity);
      for (int i = 0; i < count; ++i)
        if (!known(group[i])) all.push_back(group[i]);
    }
  int out = 0;
  std::vector<bool> grouped(all.size(), false);
  for (size_t i = 0; i < all.size(); ++i) {
    if (grouped[i]) continue;
    std::vector<zfolddesign*> group{all[i]};
    std::vector<zfolddesign*> more(all.size() + 1);
    int count = 0;
    collectmated(all[i], withvertex, more.data(), nullptr, &count, static_cast<int>(all.size()));
    for (int k = 0; k < count; ++k) group.push_back(more[k]);
    zfolddesign* lead = group.size() > 1 ? leadingdesign(doc, group.data(), static_cast<int>(group.size())) : group[0];
    auto put = [&](zfolddesign* d, zfoldmate* joining) {
      for (int k = 0; k < out; ++k)
        if (result[k] == d) return;
      if (out < capacity) {
        if (mates != nullptr) mates[out] = joining;
        result[out++] = d;
      }
      for (size_t k = 0; k < all.size(); ++k)
        if (all[k] == d) grouped[k] = true;
    };
    put(lead, nullptr);
    // The group walked again from its leader: each design comes with the
    // mate by which a design before it reaches it, so that placing them in
    // order never moves the leader.
    std::vector<zfolddesign*> led(all.size() + 1);
    std::vector<zfoldmate*> joins(all.size() + 1);
    count = 0;
    collectmated(lead, withvertex, led.data(), joins.data(), &count, static_cast<int>(all.size()));
    for (int k = 0; k < count; ++k) put(led[k], joins[k]);
    for (zfolddesign* d : group) put(d, nullptr);
  }
  return out;
}

void refoldmatedgroups(zdoc_tag* doc, zselnode3d* first, zselnode3d* second) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  zselnode3d* const lists[2] = {first, second};
  // Without mates no design joins another: nothing to resolve.
  if (!listsmated(lists, 2)) return;
  int capacity = 1;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) ++capacity;
  std::vector<zfolddesign*> designs(static_cast<size_t>(capacity));
  std::vector<zfoldmate*> joining(static_cast<size_t>(capacity));
  const int n = mategroups(doc, lists, 2, true, designs.data(), capacity, joining.data());
  // Only the joining mates: a mate that closes a loop back to a design
  // already placed would move it off the leader's pose.
  for (int i = 0; i < n; ++i)
    if (joining[static_cast<size_t>(i)] != nullptr) resolvemate(doc, joining[static_cast<size_t>(i)]);
}

void refoldselectedgroups(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  refoldmatedgroups(doc, doc->foldmodel->foldselection, doc->foldmodel->designselection);
}

void refoldnodegroups(zdoc_tag* doc, const zselnode3d* nodes) {
  // Temporary selection nodes from the pool, returned afterwards.
  zselnode3d* list = nullptr;
  zselnode3d** tail = &list;
  for (const zselnode3d* n = nodes; n != nullptr; n = n->next) {
    zselnode3d* s = newselnode();
    s->design = n->design;
    *tail = s;
    tail = &s->next;
  }
  refoldmatedgroups(doc, list, nullptr);
  freesellist(&list);
}

std::vector<zfolddesign*> selectedmatedesigns(zdoc_tag* doc) {
  int capacity = 1;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) ++capacity;
  std::vector<zfolddesign*> designs(static_cast<size_t>(capacity));
  zselnode3d* const lists[1] = {doc->foldmodel->foldselection};
  designs.resize(static_cast<size_t>(mategroups(doc, lists, 1, false, designs.data(), capacity)));
  return designs;
}

void refoldselection(zdoc_tag* doc, bool full) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d : selectedmatedesigns(doc)) {
    solverdesignrefresh(doc, d);
    if (!full) continue;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (f->excluded != 1) calcft(doc, d, f, false);
    solverfollowup(doc, d);
    updatepointgroups(doc, d);
    leaveposebuffers(doc, d, false);
  }
  refoldselectedgroups(doc);
}
