// A mate label without a partner label mated with a plain part nearby: a
// 3D design of no folds and no labels whose surface comes within reach.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldmate;
struct zpt3;

// 1 when the label was mated with a design (its state 2, the design its
// partner design, its placement carrying the face frame onto the design).
int rehomematelabel(zdoc_tag* doc3d, bool widened, zfoldmate* label);
// Distance from the 3D point to the design's surface; 1e10 when it has
// nothing to measure. A design placed as render meshes is measured on its
// polygons (the first three corners, and the first, third and fourth of a
// longer one), answering only the distance beyond its bounding sphere when
// that exceeds the limit; any other on its first face's mesh.
float pointdesigndist(zdoc_tag* doc3d, const zpt3& point, float limit, const zfolddesign* design);
// Distance from the point to the triangle abd, or to its plane alone when
// that exceeds the limit.
float pointtriangledist(const zpt3& p, const zpt3& a, const zpt3& b, const zpt3& d, float limit);
