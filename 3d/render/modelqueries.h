// Small queries of the 3D model for the interface and the animation code.
#pragma once

struct z3dundostep;

// Updates one animation frame by a pose change: each design's pose in the
// frame is carried by the change's placement and takes its base face and
// hidden state; fold values the frame lacks are added at its head.
void applyposechange(const z3dundostep* change, z3dundostep* frame);
