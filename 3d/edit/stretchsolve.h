// The drag of stretch by window: every step moves the stretch points by
// the distance dragged and rebuilds the flat outlines and folds of the
// stretched designs from the unstretched geometry kept at the set-up, then
// folds the designs again.
#pragma once

#include <cstddef>

struct zdoc_tag;
struct zstretchset;

// The unstretched flat geometry of the stretched designs' faces and folds.
void savestretchgeometry(zstretchset* s);
// The flat geometry as kept at the set-up (amount 0), or as the stretch
// law maps it over each face's stretch lines: faces walked from each base
// face, an end inside the window moving by the amount along the stretch
// direction in the face's plane, outlines, holes and fold lines mapped
// along the stretched lines, cut-outs across a fold made again about the
// stretched fold line, link anchors and their partners' placements (turned
// with the fold a partner is glued along) following their faces, and the
// angles of folds between panels that turned recomputed from the panels'
// normals.
void applystretchgeometry(zstretchset* s, float amount);
// The base face of the design at the index, when its panel group is a
// deformed one that turned in the last step, takes its set-up placement
// turned by the design's stretch angle about the group's hinge; a group
// that did not turn gives back the set-up placement. Other groups leave
// the base face alone.
void turnstretchpanel(zstretchset* s, size_t index);
// The bend entries of the design (those of its links glued along one of
// its folds) find their fold and face again by their numbers; an entry its
// link still refers to takes a new copy of the fold's crease placed by the
// link's placement, with its ends, length and direction, and the link
// points to the fold. Answers how many were bound to their links.
struct zfolddesign;
int rebindbendentries(zstretchset* s, zfolddesign* design);
// After the designs were folded again, the designs glued to a stretched
// design (its glue links, unless the partner is a closure link) are placed
// on its stretched faces again and drawn anew.
void stretchfoldlinks(zdoc_tag* doc, zstretchset* s);
// One solve: the links' bend entries bound to their folds, the geometry
// for the amount, then the designs folded again and the entries bound to
// the refolded folds; mode 2 (the commit) also resolves the cut-out loops
// that came to overlap.
void stretchsolve(zdoc_tag* doc, zstretchset* s, int mode = 0);
// Before a committed stretch: an undo step holding each stretched design
// as it was at the set-up. False when no step could be opened.
bool recordstretchundo(zdoc_tag* doc, zstretchset* s);
// After a committed stretch: of two cut-out loops of a stretched design
// (its faces' holes and the loops along its folds' sides) whose extents
// overlap, the one that reaches into more of the stretch's faces of that
// design (by the faces' flat extents), or on a tie the smaller, loses what
// the other covers. The kept geometry of a trimmed loop is dropped from the
// record with its items. Answers how many loops were trimmed.
int stretchoverlaps(zdoc_tag* doc, zstretchset* s);
