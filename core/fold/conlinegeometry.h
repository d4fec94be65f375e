// Where a construction line drawn on a face lies in the scene, the way a
// new line on a face runs, and snapping picked points to a face's points.
#pragma once

struct z3dcamera;
struct zfolddesign;
struct zfoldface;
struct z3dconlinerec;

// The scene ends of the line, lifted off its face towards the eye so that
// the face does not hide them; the normal is the face's at the start.
// Returns the lift used: half the caliper for a face drawn with both
// surfaces, else 0.0001, negative when the eye is behind the face. A line
// of kind 99 keeps both ends on the face.
float conlineends(z3dcamera* camera, const z3dconlinerec* line, float start[3], float end[3], float normal[3]);
// As conlineends, both ends moved a further lift towards the eye.
void conlineendslifted(z3dcamera* camera, const z3dconlinerec* line, float lift, float start[3], float end[3],
                       float normal[3]);
// The flat direction of a new line on the face: along the face's cut with
// the reference plane of the given normal, or the face's level line when
// there is no plane or the face lies in it.
void conlinedirection(const float* planenormal, zfolddesign* design, zfoldface* face, float direction[2]);
// The flat direction of the face's horizontal line at its middle; (1, 0)
// for a face within 10 degrees of level.
void facelevelline(zfolddesign* design, zfoldface* face, float direction[2]);
// The first of the face's nearest flat mesh points within 0.02 of the flat
// point, or -1.
int nearestflatpoint(const zfoldface* face, const float p[2]);
// The first of the face's nearest mesh points within 0.02 of the scene
// point (mesh points through the face's placement), or -1.
int nearestmeshpoint(const zfoldface* face, const float q[3]);
