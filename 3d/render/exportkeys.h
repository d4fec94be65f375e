// What a 3D export writes of a document's animation: per design the motion
// from frame to frame (a rotation about an axis, or a plain move), the key
// times and values of positions, visibility and fold angles, and the
// removal of keys that add nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fold/matrix3d.h"

struct z3dchange;
struct zdoc_tag;
struct zfolddesign;
struct zfold;

// The motion of one design from one frame to the next.
struct zmotionsegment {
  zmatrix3d relative = kIdentity3d;  // from the previous placement to the new one
  float anchorprev[3] = {0, 0, 0};   // the anchor placed by the previous placement
  float anchornew[3] = {0, 0, 0};    // and by the new one
  float axis[3] = {0, 0, 0};
  int16_t rotates = 0;
  float angle = 0.0f;
  float start = 0.0f, end = 0.0f;    // in the animation's time unit
};

// The frames are given in time order; a frame stands at the sum of the
// durations before it, and the segment into a frame runs from the frame
// before it to it. A design without a pose in a frame stands where it
// stood in the frame before (in the first, at its current placement:
// its base face's transform, else its own) and never rotates there.
// Newest first when asked.
std::vector<zmotionsegment> motionsegments(const std::vector<const z3dchange*>& frames, const zfolddesign* design,
                                           bool newestfirst);

// Position keys of the run of segments from `first` (in time order): two
// keys for a rotating segment, else one key per non-rotating segment of
// the run after a key at its start with the point (0, 0, 0). Returns the
// number of keys after the first.
int positionkeys(const std::vector<zmotionsegment>& segments, size_t first, float total, float offset,
                 std::vector<float>* times, std::vector<float>* points);

// Visibility keys (1 shown, 0 hidden) where the design's shown state
// changes between frames, as a pair of keys 0.00005 apart. 0 when the
// design is hidden now and in every frame.
int visibilitykeys(const std::vector<const z3dchange*>& frames, float offset, float total, const zfolddesign* design,
                   std::vector<float>* times, std::vector<float>* values);

// Fold-angle keys relative to the base angle, both in 0 .. 2 pi; a jump of
// half a turn or more between two keys gets a middle key. Returns the
// number of keys.
int foldanglekeys(const zfold* fold, float baseangle, const std::vector<const z3dchange*>& frames, float total,
                  float offset, std::vector<float>* times, std::vector<float>* values);

// Removes keys too close in time to the one before, or whose value lies
// within 0.0001 of both neighbours' values; returns the new count.
int compactkeys(std::vector<float>* times, std::vector<float>* values);

// The frames of the current animation as the export writes them, newest
// first (the caller frees them with freechangelist). Each step ahead of
// the current frame, in order, gives a frame of its duration holding, for
// every design and fold the step changes, the pose and values they had
// before it, and of those the step before changed and this one leaves, the
// values that step gave them; a last frame of duration 0 holds every
// design's and fold's values after the last step. A design's pose is its placed model's
// placement or its base face's transform, its hidden flag and its anchor.
// The export goes to the first frame before it asks, so that every step
// lies ahead. None without an animation.
z3dchange* buildexportframes(zdoc_tag* doc);
// The frames of such a list in time order.
std::vector<const z3dchange*> framesintimeorder(const z3dchange* newestfirst);
