// A face of a 3D design given new outlines after a cut: the first outline
// stays the face, each further one becomes a face of its own with its
// section in the document, and the folds along the face follow the parts
// that hold them.
#pragma once

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zholesec;

// The face's "PRINT" and "BACKPRINT" sections found under its face section
// and stored in it; their "CLIP" sections take the face's outline again.
void findprintsections(zdoc_tag* doc, zfoldface* face);

// A copy of the fold with its geometry but no links, text or number; its
// reference to the old face (the first face, else the second) names the
// new face. Appended to the design's fold list and its working list.
zfold* appendfoldcopy(zfolddesign* design, zfold* fold, zfoldface* oldface, zfoldface* newface);

// The loops (consumed) replace the face's outline: counter-clockwise
// loops are outlines, clockwise ones holes of the outline around them.
// The largest outline stays the face; each other becomes a new face at the
// end of the design's list with a "FACE%d" section holding its "OUTSIDE".
// A fold of the face held only by a new face moves to it; one held by
// both is copied to the new face. The faces made; -1 (face untouched) when
// no loop is an outline.
int replacefaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zholesec* loops);
