// Bent faces exported as flat strips: where a bend is cut into strips, how
// its cross-section runs, and the fold angle each strip fold takes for a
// bend shape.
#pragma once

// A bend shape: positions p1 and p2 along the bend, then the angles of its
// three zones (pi is flat).
struct zbendshape {
  float p1, p2;
  float angles[3];
};

// The cut plan of a bend of length w on board of the caliper.
struct zstripplan {
  int count;      // strips, 3 to 30
  float margin;   // from the bend's start to the first cut
  float pitch;    // between cuts
};
zstripplan stripplan(float w, float caliper);
// The number of sub-frames a frame of the duration is cut into when its
// bends are cut into at most maxstrips strips.
int stripsubframes(float duration, int maxstrips);
// An angle as a sweep: the angle minus pi, in (-pi, pi].
float bendsweep(float angle);
// The point at distance s along the cross-section of the shape over the
// length (starting at the origin along +x), and its heading there.
void bendprofilepoint(const zbendshape& shape, float length, float s, float point[2], float* heading);
// The fold angles of the strip folds: angles[0] is pi, angles[i] for cut i
// (1 .. count - 1) the turn of the cross-section there.
void stripangles(const zbendshape& shape, float length, const zstripplan& plan, float* angles);
