// The law by which stretching a window over designs maps positions along
// the edges of a face, and a face's points through its stretched edges.
#pragma once

#include <vector>

#include "core/fold/stretchedges.h"

// The stretched position of position p along an edge whose unstretched
// length is b and stretched length a. kind 0 stretches plainly; any other
// kind applies the window rules (ends that move, cut positions, repeats);
// amount is the stretch's drag amount.
float stretchposition(const zstretchedge& edge, int kind, float amount, float p, float a, float b);
// A flat point of a face through the stretch: along the face's stretch
// direction between the two outermost crossings of its edges, else by its
// nearest edge.
void stretchmappoint(const std::vector<zstretchedge>& edges, const float direction[2], int kind, float amount,
                     const float p[2], float out[2]);
// A copy of a chain of lines and arcs through the stretch: every end
// mapped, an arc rebuilt through its mapped ends and its mapped middle set
// off the new chord by the bulge it had; items that collapse are dropped.
struct zitem;
struct zgeomline;
zitem* stretchoutline(const std::vector<zstretchedge>& edges, const float direction[2], int kind, float amount,
                      const zitem* chain);
// A line's or arc's geometry taken through the stretch in place, as an
// item of stretchoutline is (nothing is dropped).
void stretchgeom(const std::vector<zstretchedge>& edges, const float direction[2], int kind, float amount,
                 zgeomline* g);
// A line's or arc's geometry carried from one line to another: each point
// keeps its side and distance off the line, and its position along it goes
// by the stretch law of the edge (whose unstretched length is the first
// line's) onto the second.
void mapgeomalong(const zstretchedge& edge, int kind, float amount, const float from[4], const float to[4],
                  zgeomline* g);
