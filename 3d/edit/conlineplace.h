// Placing 3D construction lines from the edge the line tool started on, and
// where the line through that edge meets what else lies on its face.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct z3dconlinetool;
struct z3dconlinerec;

// A point where the line through the tool's edge meets an outline item of
// the face or a construction line drawn on it.
struct zconlinecrossing {
  float point[2];                    // on the face
  float along;                       // from the line's start, in face units
  const zitem* item;                 // the outline item crossed, or none
  const z3dconlinerec* conline;      // the construction line crossed, or none
};

// The line through the tool's current edge, reaching the face's width plus
// height beyond both ends (given to line when asked; the caller frees it),
// and the points where the face's other outline items and the construction
// lines on the same face cross it (0.005), in order along it. Items lying
// along the line cross it nowhere. Returns their number; 0 without a
// started edge.
int placeconlinehit(zdoc_tag* doc, const z3dconlinetool* tool, zitem** line, std::vector<zconlinecrossing>* out);
