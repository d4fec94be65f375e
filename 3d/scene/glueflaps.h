// Glue flaps of the 3D scene: the flap under a window point, and gluing the
// picked flap to its partner face as one undo step.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct zcoord_tag;
struct zfoldmate;
struct z3dcamera;

// The flat points of an outline: each item's start, an arc's inner points
// every 10 units or less (4,096 points at most).
void flatoutlinepoints(const zitem* items, std::vector<zcoord_tag>* out);
// The outline of the flap in scene coordinates as the view shows it: the
// points of its shape (curved items cut into pieces of at most 10 units),
// each lifted off its face by half the caliper, to the outside for a flap
// of side 1 and to the inside otherwise; x, y, z per point.
int glueflappoints(const zfoldmate* flap, float* out, int capacity);
// The scene points of a ribbon label's band (its ribbon vertices, lifted
// like its outline); none when one cannot be placed.
int glueflapribbon(const zfoldmate* flap, std::vector<float>* points);
// The flap's own point in the scene, lifted off its face as its outline.
bool glueflapsnappoint(const zfoldmate* flap, float out[3]);
// The flap nearest the eye among those of shown designs whose outline lies
// under the pixel (inside, or within the tolerance of its edge; seen from
// either side). distance receives the winner's window distance (1e10 when
// none). None for a tolerance that is not above 0 or a point that is not a
// number.
zfoldmate* pickglueflap(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance, float* distance);
// Glues the flap to its partner, the fold angles of every design the glue
// can turn noted in the open step with the pair: 1 glued, else the code of
// the mates (3 no partner, 4 nothing to drive, 5 the angle not reached).
int glueflap(zdoc_tag* doc, zfoldmate* flap);
