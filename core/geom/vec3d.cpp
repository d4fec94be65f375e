/*
 * Does the row-vector arithmetic behind 3D placement: matrices are composed, transposed and
 * inverted, and a segment is turned into a frame from which whole transforms are built. segtoseg3d
 * ties these together, going from two segments through frame3d and frametrans3d to an inverse and
 * a product. The matrix routines collect their result in a local before storing it, so an output
 * may be one of the inputs. The colour routines at the end are independent of the geometry and
 * work on packed channels.
 */
#include "core/geom/vec3d.h"

#include <algorithm>
#include <cmath>


namespace {

float dlength(double x, double y, double z) { return static_cast<float>(std::sqrt(x * x + y * y + z * z)); }

// Scales the three low bytes separately and truncates: 0xFF at 0.3 gives 76.5, stored as 76
// (0x4C). The top byte is dropped.
uint32_t scaledchannels(uint32_t colour, float factor) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float c = static_cast<float>((colour >> shift) & 0xffu) * factor;
    out |= (static_cast<uint32_t>(c) & 0xffu) << shift;
  }
  return out;
}

}  // namespace

void identitymatrix3d(ztrans3d* t) {
  for (int i = 0; i < 9; ++i) t->m[i] = i % 4 == 0 ? 1.0f : 0.0f;
  t->t = {0.0f, 0.0f, 0.0f};
}

void rotpoint3d(const zvec3d* v, const ztrans3d* t, zvec3d* out) {
  const float* m = t->m;
  const zvec3d p = *v;
  out->x = p.x * m[0] + p.y * m[3] + p.z * m[6];
  out->y = p.x * m[1] + p.y * m[4] + p.z * m[7];
  out->z = p.x * m[2] + p.y * m[5] + p.z * m[8];
}

void matvec3d(const zvec3d* v, const float m[9], zvec3d* out) {
  const zvec3d p = *v;
  out->x = m[0] * p.x + m[1] * p.y + m[2] * p.z;
  out->y = m[3] * p.x + m[4] * p.y + m[5] * p.z;
  out->z = m[6] * p.x + m[7] * p.y + m[8] * p.z;
}

void multmatrix3x3(const ztrans3d* a, const float b[9], float out[9]) {
  float r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      r[3 * i + j] = a->m[3 * i] * b[j] + a->m[3 * i + 1] * b[3 + j] + a->m[3 * i + 2] * b[6 + j];
  }
  std::copy(r, r + 9, out);
}

void multmatrix3d(const ztrans3d* a, const ztrans3d* b, ztrans3d* out) {
  ztrans3d r;
  multmatrix3x3(a, b->m, r.m);
  // A's translation has to pass through B's matrix before B's own is added, since p goes to (p MA
  // + tA) MB + tB.
  rotpoint3d(&a->t, b, &r.t);
  r.t.x += b->t.x;
  r.t.y += b->t.y;
  r.t.z += b->t.z;
  *out = r;
}

void transpose3x3(const float m[9], float out[9]) {
  float r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[3 * i + j] = m[3 * j + i];
  }
  std::copy(r, r + 9, out);
}

void rigidinverse3d(const ztrans3d* t, ztrans3d* out) {
  ztrans3d r;
  transpose3x3(t->m, r.m);
  // Reads only r.m, which is already the transpose, so r.t need not be set yet. The transpose is
  // the inverse only while the rows are orthonormal; a scaled matrix does not come back.
  rotpoint3d(&t->t, &r, &r.t);
  negate3d(&r.t);
  *out = r;
}

void invertrigid3d(const ztrans3d* t, ztrans3d* out) { rigidinverse3d(t, out); }

// Multiplies from the right, so column 0 stays and columns 1 and 2 are mixed. With negate set, an
// angle of pi gives c = 1 and s = 0 up to rounding, which leaves m unchanged.
void rotframe3d(const float m[9], float angle, bool negate, ztrans3d* out) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  if (negate) c = -c;
  float r[9];
  for (int i = 0; i < 3; ++i) {
    const float r0 = m[3 * i], r1 = m[3 * i + 1], r2 = m[3 * i + 2];
    r[3 * i] = r0;
    r[3 * i + 1] = s * r2 + c * r1;
    r[3 * i + 2] = c * r2 - s * r1;
  }
  std::copy(r, r + 9, out->m);
}

void axisrotmatrix3d(const zvec3d* axis, float angle, ztrans3d* out) {
  // cos(angle - pi) = -cos(angle) and sin(angle - pi) = -sin(angle).
  axisturn3d(axis->x, axis->y, axis->z, -std::cos(angle), std::sin(angle), out->m);
  out->t = {0.0f, 0.0f, 0.0f};
}

void negate3d(zvec3d* v) {
  v->x = -v->x;
  v->y = -v->y;
  v->z = -v->z;
}

float normalise3d(zvec3d* v) {
  // The squares are summed in double, so they cannot overflow for finite floats. The value
  // returned is the length before the division.
  const float len = dlength(v->x, v->y, v->z);
  if (len > 1e-7f) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  }
  return len;
}

float unitvector3d(const zvec3d* from, const zvec3d* to, zvec3d* out) {
  zvec3d d;
  vector3d(from, to, &d);
  const float len = dlength(d.x, d.y, d.z);
  if (len >= 1e-6f) {
    d.x /= len;
    d.y /= len;
    d.z /= len;
  }
  *out = d;
  return len;
}

void vector3d(const zvec3d* from, const zvec3d* to, zvec3d* out) {
  *out = {to->x - from->x, to->y - from->y, to->z - from->z};
}

void pointalong3d(const zvec3d* p, const zvec3d* v, float factor, zvec3d* out) {
  *out = {p->x + factor * v->x, p->y + factor * v->y, p->z + factor * v->z};
}

float unitcross3d(const zvec3d* a, const zvec3d* b, zvec3d* out) {
  cross3d(a, b, out);
  return normalise3d(out);
}

void frame3d(const zvec3d* p, const zvec3d* q, zvec3d* u, zvec3d* v) {
  unitvector3d(p, q, u);
  const zvec3d xaxis{1.0f, 0.0f, 0.0f};
  const zvec3d yaxis{0.0f, 1.0f, 0.0f};
  zvec3d w;
  cross3d(&xaxis, u, &w);
  // For a unit u this length is the sine of its angle to the x axis, so the y axis takes over
  // below about 5.7 degrees, where the first product would be poorly conditioned. If P equals Q,
  // both u and v end up zero.
  if (dlength(w.x, w.y, w.z) < 0.1f) cross3d(&yaxis, u, &w);
  normalise3d(&w);
  *v = w;
}

void frametrans3d(float px, float py, float c, float s, const zvec3d* at, const zvec3d* u,
                  const zvec3d* v, ztrans3d* out) {
  zvec3d w;
  cross3d(v, u, &w);
  // With w = v x u, c r1 + s r2 reduces to u, which is how the direction (c, s) lands on u. r3
  // equals r1 x r2 for perpendicular unit u and v, so the matrix is a rotation without a mirror.
  const zvec3d r1{c * u->x + s * w.x, c * u->y + s * w.y, c * u->z + s * w.z};
  const zvec3d r2{s * u->x - c * w.x, s * u->y - c * w.y, s * u->z - c * w.z};
  const zvec3d r3{-v->x, -v->y, -v->z};
  out->m[0] = r1.x, out->m[1] = r1.y, out->m[2] = r1.z;
  out->m[3] = r2.x, out->m[4] = r2.y, out->m[5] = r2.z;
  out->m[6] = r3.x, out->m[7] = r3.y, out->m[8] = r3.z;
  out->t = {at->x - (px * r1.x + py * r2.x), at->y - (px * r1.y + py * r2.y),
            at->z - (px * r1.z + py * r2.z)};
}

void segtoseg3d(const zvec3d* p1, const zvec3d* q1, const zvec3d* p2, const zvec3d* q2,
                ztrans3d* out) {
  zvec3d u, v;
  ztrans3d t1, t2, inv;
  frame3d(p1, q1, &u, &v);
  frametrans3d(0.0f, 0.0f, 1.0f, 0.0f, p1, &u, &v, &t1);
  frame3d(p2, q2, &u, &v);
  frametrans3d(0.0f, 0.0f, 1.0f, 0.0f, p2, &u, &v, &t2);
  // Goes back from segment 1 to the common plane, then out to segment 2. Lengths are not matched:
  // Q1 lands on the line through P2 and Q2 at segment 1's own length.
  rigidinverse3d(&t1, &inv);
  multmatrix3d(&inv, &t2, out);
  zvec3d image;
  rotpoint3d(p1, out, &image);
  // The translation is taken afresh from P1's rotated image, which removes the rounding gathered
  // in the inverse and the product.
  out->t = {p2->x - image.x, p2->y - image.y, p2->z - image.z};
}

void setmaterialcolors(uint32_t colour, zmaterialcolours* rec) {
  rec->diffuse = colour;
  rec->ambient = scaledchannels(colour, 0.3f);
  const float level = rec->percent / 100.0f * 255.0f;
  // The guard keeps the conversion to int within range and turns a NaN into 0. The remainder wraps
  // instead of clamping: 50 percent gives 127, 120 percent gives 306 and so 50.
  const int grey = std::fabs(level) < 1e9f ? static_cast<int>(level) % 256 : 0;
  const uint32_t g = static_cast<uint32_t>(grey < 0 ? grey + 256 : grey);
  rec->specular = g | g << 8 | g << 16;
  rec->fourth = 0;
}

void setambientcolor(uint32_t colour, zmaterialcolours* rec) {
  rec->diffuse = colour;
  rec->ambient = scaledchannels(colour, 0.3f);
  rec->specular = 0;
  rec->fourth = 0;
}

void colourpercent(zmaterialcolours* rec) {
  const uint32_t c = rec->specular;
  const uint32_t top = std::max({c & 0xffu, (c >> 8) & 0xffu, (c >> 16) & 0xffu});
  // Undoes the percentage step of setmaterialcolors apart from its truncation: 255 gives 100, but
  // 127 gives about 49.8.
  rec->percent = static_cast<float>(top) / 2.55f;
}
