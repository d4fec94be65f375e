// Small geometry services of the 3D editing tools: shrink factors of a
// gutter, box tests, rounding of drag distances and the sizes of pallet
// cases by orientation.
#pragma once

struct zitem;
struct ztransform_tag;
struct z3dcamera;

// The factors that shrink a box of the width and height by the gutter on
// each side: 1 - 2g / size, at least 0.1 (1 for a size of nothing).
void guttershrinkfactors(float gutter, float width, float height, float* fx, float* fy);
// A rotation by the angle, keeping the centre fixed when one is given.
void rotation2d(float angle, const float* centre, ztransform_tag* out);
// Boxes as minimum x, y, z then maximum x, y, z.
bool boxesoverlap(const float a[6], const float b[6]);
bool boxesnear(const float a[6], const float b[6], float margin);
// The drag value rounded to a whole multiple of the step (halves away from
// 0); false, and the value kept, for a step of nothing or a value of 0.
bool roundtostep(float step, float* value);
// A drag distance v along the direction from the point (the point at v)
// taken to the step's nearest multiple, kept only when the point moved
// there projects within the tolerance (pixels) of the window point; true
// when it snapped.
bool snapdragstep(z3dcamera* camera, float step, float tol, float x, float y, const float direction[3],
                  const float point[3], float* v);
// The case size (x, y, z) turned by a pallet orientation code.
void palletcasesize(int code, const float size[3], float out[3]);
