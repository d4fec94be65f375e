// Drawing glued bodies: the designs of a glue group are drawn as one body,
// each face in its own look, by the group's leading design.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct z3dcamera;
struct zfoldmaterial;

// Whether the design is drawn as part of its group's body in this view
// mode: solid modes only (the wire frame and edge pictures keep their
// faces' outlines), and only while the body has faces to show.
bool drawnasgluebody(zdoc_tag* doc, const zfolddesign* design, int kind);
// Draws the body of the group the design leads (nothing for the other
// designs of the group). factor scales every face's own opacity (a
// see-through view); the faces of hidden designs are left out, or with
// ghosts drawn faint grey; drag moves the body whole. textured lays each
// face's print over it, taken from its own design's print pictures.
void drawgluebody(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, float factor, bool ghosts,
                  const zmatrix3d* drag, bool textured = false);
// The print pictures of the glued designs made again at the document's
// texture level (each master that had one).
void rebuildgluedprints(zdoc_tag* doc);
// The look of a polygon of a glued face: the face's own look outside; inside
// the design's inside, or the face's own look too when the group is seen
// the same from both sides; the magenta of the selection on a face
// selected alone or a design selected whole; alpha from the face's own
// transparency.
void gluefacelook(const zdoc_tag* doc, const zfolddesign* design, int record, int side, zfoldmaterial* look,
                  float* alpha);
