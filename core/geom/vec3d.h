// 3D points, vectors and rigid transforms in single precision for the fold
// and 3D code, and the material colours derived from one colour.
//
// Points are row vectors: p' = p M + t, so x' = m0 x + m3 y + m6 z + t.x.
#pragma once

#include <cstdint>

struct zvec3d {
  float x, y, z;
};

// A 3x3 matrix row by row (m0 m1 m2 / m3 m4 m5 / m6 m7 m8), then the
// translation. A plain matrix is the nine floats alone.
struct ztrans3d {
  float m[9];
  zvec3d t;
};

// Colours are 0x00BBGGRR.
struct zmaterialcolours {
  uint32_t diffuse;
  uint32_t ambient;
  uint32_t specular;
  uint32_t fourth;
  float percent;
};

void identitymatrix3d(ztrans3d* t);
// v M, without the translation.
void rotpoint3d(const zvec3d* v, const ztrans3d* t, zvec3d* out);
// M v, the plain matrix read row by row.
void matvec3d(const zvec3d* v, const float m[9], zvec3d* out);
// A, then B: M = MA MB, t = tA MB + tB.
void multmatrix3d(const ztrans3d* a, const ztrans3d* b, ztrans3d* out);
// MA B.
void multmatrix3x3(const ztrans3d* a, const float b[9], float out[9]);
void transpose3x3(const float m[9], float out[9]);
// The inverse of a rigid transform: matrix transposed, translation -(t MT).
void rigidinverse3d(const ztrans3d* t, ztrans3d* out);
void invertrigid3d(const ztrans3d* t, ztrans3d* out);
// Each row (r0, r1, r2) becomes (r0, s r2 + c r1, c r2 - s r1), c negated
// when negate is set; the out translation is left as it was.
void rotframe3d(const float m[9], float angle, bool negate, ztrans3d* out);
// The rotation by angle - pi about the unit axis (so pi, two panels lying
// flat, gives the identity); zero translation.
void axisrotmatrix3d(const zvec3d* axis, float angle, ztrans3d* out);
// The matrix of axisrotmatrix3d from c = -cos(angle) and s = sin(angle),
// for the fold loops that have both at hand already: k kT + c (I - k kT)
// - s [k]x, for row vectors.
inline void axisturn3d(float x, float y, float z, float c, float s, float m[9]) {
  const float k = 1.0f - c;
  m[0] = x * x * k + c;
  m[1] = y * x * k - s * z;
  m[2] = z * x * k + s * y;
  m[3] = x * y * k + s * z;
  m[4] = y * y * k + c;
  m[5] = z * y * k - s * x;
  m[6] = x * z * k - s * y;
  m[7] = y * z * k + s * x;
  m[8] = z * z * k + c;
}

void negate3d(zvec3d* v);
// The length; the vector is divided by it only above 1e-7.
float normalise3d(zvec3d* v);
// The distance; out is the unit vector from `from` to `to`, or the raw
// difference when they are closer than 1e-6.
float unitvector3d(const zvec3d* from, const zvec3d* to, zvec3d* out);
void vector3d(const zvec3d* from, const zvec3d* to, zvec3d* out);
// Inline: the fold solvers call these in their innermost loops.
inline void cross3d(const zvec3d* a, const zvec3d* b, zvec3d* out) {
  *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}
inline float dot3d(const zvec3d* a, const zvec3d* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
void pointalong3d(const zvec3d* p, const zvec3d* v, float factor, zvec3d* out);
// The length of a x b; out is a x b, made unit only above 1e-7.
float unitcross3d(const zvec3d* a, const zvec3d* b, zvec3d* out);
// u along P to Q, v a unit perpendicular taken from the x axis (the y axis
// when u lies near x).
void frame3d(const zvec3d* p, const zvec3d* q, zvec3d* u, zvec3d* v);
// The transform that puts the 2D point p (z = 0) on P and the 2D direction
// (c, s) along u; v is the frame's perpendicular.
void frametrans3d(float px, float py, float c, float s, const zvec3d* at, const zvec3d* u,
                  const zvec3d* v, ztrans3d* out);
// The rigid transform that carries the segment P1 Q1 onto P2 Q2, P1 exactly
// onto P2.
void segtoseg3d(const zvec3d* p1, const zvec3d* q1, const zvec3d* p2, const zvec3d* q2,
                ztrans3d* out);

// Diffuse, ambient (each channel 0.3 of the colour's) and a specular grey of
// the record's percentage; the fourth value 0.
void setmaterialcolors(uint32_t colour, zmaterialcolours* rec);
// Diffuse and ambient; specular and the fourth value 0.
void setambientcolor(uint32_t colour, zmaterialcolours* rec);
// The percentage from the brightest channel of the specular colour.
void colourpercent(zmaterialcolours* rec);
