// The render states and matrices set around a drawing pass of a 3D view:
// the axes' state and the identities a pass starts from. The Direct3D
// setting draws through the same context, so one form serves both.
#pragma once

#include "core/fold/camera3d.h"

// The state of the passes that draw axis handles, markers and thick lines
// in the scene: the world matrix the identity, depth testing as asked, 2D
// texturing off, lighting on. The camera lives in the model-view here (the
// lights are placed through it), so an identity world leaves the camera's
// view of the scene; without a camera the model-view is the plain identity,
// for geometry already in eye space.
void setaxesdrawmode(const z3dcamera* camera, bool depthtest);
// The model-view (world) matrix, or the matrix of the current mode, made
// the identity.
void identitymodelview();
void identitycurrent();
// The model-view matrix becomes the camera's view of the scene, for
// points in the rendering frame (y up).
void identitythencamera(const z3dcamera* camera);
// That matrix, column-major as OpenGL takes it.
void cameraglmatrix(const z3dcamera* camera, float out[16]);
