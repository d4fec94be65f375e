// Frames of a 3D document's animation built by hand: the tear-away
// animation composes them frame by frame (fold angles, bends of bent faces,
// design poses), and the frame table keeps one entry per frame in step.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct z3danimation;
struct z3dchange;
struct z3dchangecurve;
struct z3dchangedesign;

// A new empty frame (duration 0) at the end of the list, which is one of
// the animation's two frame lists; the frame table is dropped (it no longer
// matches). The caller counts the frame.
z3dchange* newanimframe(z3danimation* anim, z3dchange** list);
// The frame count: 1 and the frames of both lists.
void countanimframes(z3danimation* anim);
// A table of n frames gets a new entry at k (1-based) that takes the view
// angle of the entry before it; the later entries move up. Nothing without
// a table.
void insertkeyentry(z3danimation* anim, int n, int k);
// The bend of a bent face in the frame: positions e1, e2 and the angles
// stored from their fold angles (x - pi into (-pi, pi]); with reverse the
// bend is seen from the other end of a bend of width w. None (nothing
// added) for a face without bend data.
z3dchangecurve* addbendchange(zfolddesign* design, zfoldface* face, float w, z3dchange* frame, float b1, float b2,
                              float b3, float e1, float e2, bool reverse);
// The design turned about the axis through p along u by pi - a, then moved
// by s along v: t is carried along and becomes the design's pose in the
// frame.
z3dchangedesign* framedesignpose(zdoc_tag* doc, zfolddesign* design, const float u[3], const float p[3], float a,
                                 const float v[3], float s, z3dchange* frame, zmatrix3d* t);
// A fold angle x as a bend angle: x - pi brought into (-pi, pi].
float bendangleof(float x);
