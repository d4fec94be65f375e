// Contact segments: the 3D segments along which faces of a design touch,
// merged where they overlap, split or extended where three of them meet at
// a corner, and thinned of the pieces too short to matter.
#pragma once

#include <cstdint>

struct zfolddesign;
struct zfoldface;

struct zcontactseg {
  zcontactseg* next;
  zfoldface* face;
  zfoldface* face2;
  float start[3];
  float end[3];
  float startext;     // the start moves by this along the segment at the end
  float endext;
  // 1 the start meets a corner, 2 the end does, 4 a short piece, 8 kept.
  int16_t flags;
};

zcontactseg* newcontactseg(const float start[3], const float end[3], zfoldface* face);
void freecontacts(zcontactseg** list);
// Merges, splits at corners, drops and extends the list in place; gap is
// the design's gap between touching faces, face none when the segments are
// of the whole design.
void mergecontacts(zfolddesign* design, float gap, zfoldface* face, zcontactseg** list);
// Splits the segment at the point a along it (of length b) when both pieces
// are longer than c, else marks the near end as meeting a corner; returns
// the segment's flags.
int splitcontactat(zcontactseg* segment, float a, float b, float c, const float point[3]);
// Shorter than 0.6 of its face's smaller side (its larger one for a long
// narrow face); true without a face.
bool contacttooshort(const zcontactseg* segment);
