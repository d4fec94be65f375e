// Probe segments laid across faces, for testing where boards touch: three
// lines each way over every board surface of a face, and single segments
// along a scene line.
#pragma once

#include <cstdint>
#include <vector>

struct zfacesolid;
struct zfolddesign;
struct zfoldface;

struct zprobesegment {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  zfoldface* other = nullptr;
  float start[3] = {0, 0, 0};
  float end[3] = {0, 0, 0};
  int16_t flags = 0;
  zprobesegment* next = nullptr;
};

// Appends, for the first count face solids and both board surfaces (half a
// caliper below and above the face), three segments across the surface's
// outline extent in x (at its least, middle and greatest y) and three in y;
// returns the number appended.
int facecontactsegments(const std::vector<zfacesolid>& solids, int count, zprobesegment** list);
// Appends the segment from p + t1 s to p + t2 s (flags 8).
zprobesegment* addsegment(zprobesegment** list, const float p[3], const float s[3], float t1, float t2,
                          zfolddesign* design, zfoldface* face, zfoldface* other);
void freeprobesegments(zprobesegment** list);
