// Faces of a new 3D design tidied before folding: hole faces become holes
// of the face around them, faces that fold with nothing are purged, fold
// lines that wander are dropped and thin strip faces removed while their
// neighbours stay connected.
#pragma once

#include "core/geom/geomtypes.h"

struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;

// The face without the hole mark whose outline holds the point and has the
// smallest signed area; none when no face holds it.
zfoldface* smallestfaceat(zfoldface* faces, zcoord_tag p, const zfoldface* skip = nullptr);
// Hole faces go into the face around them (kind 1, several loops), their
// folds moving with them; a hole more than three times the other faces
// together is the outer face. Ends with the purge. True when a hole went.
bool absorbholes(zfolddesign* d);
// Faces that fold with nothing are removed with the last fold naming them:
// in a design of 4 folds and 5 faces or more, also pairs of faces that
// border only their one shared fold. Faces of kinds 1 to 9 stay. Without
// folds only the largest face stays.
void purgefaces(zfolddesign* d);
// 0 good, 1 unusable (wanders, turns sharply, a tight arc of rule 3), 2
// trimmed shorter to the part running along the fold.
int checkfoldline(zfold* f);
// Folds whose check gives 0 < r <= limit leave the design.
void dropbadfolds(zfolddesign* d, int limit);
// Strip faces (half the outline length above the area) are removed with
// the folds along them, at most 20 a design, unless their neighbours would
// part.
void dropthinfaces(zfolddesign* d);
// Each rule-99 item with a later rule-99 item ending at its start: both are
// deleted and the items between them cut out of the list; the cut-out items
// are returned.
zitem* cutretracedloops(zitem** list);
// Curved creases (fold kind 2, of rule 2, 8, 223 or 224) that are barely
// curved or make a single segment are straightened: the fold and the face
// outlines along it take the straight line between its ends; a barely
// curved one is a straight crease (kind 0) from then on. True when any
// was.
bool straightencurvedfolds(zfolddesign* d);
// Curved creases that are straightened as above, or else get a trapezoid
// tab cut out of each face they border: the tab is a face of its own
// folding against the face along its top edge (first in the face list, its
// fold last in the fold list). A tab that would cross the face's outline
// straightens the crease instead, which then stops being curved.
bool curvedcreasetabs(zfolddesign* d);
