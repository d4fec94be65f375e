// Preparation of face graphics for 3D: thinning of very long outlines,
// removal of graphics that only repeat the face outline, arrow sizes.
#pragma once

struct zitem;

// Runs of connected items thinned when the list holds 500 items or more;
// true when it was thinned.
bool thinlongoutline(zitem** graphics);
// Consecutive items merged into their chord while the middle joint lies
// close to it; repeated until a pass merges nothing.
void thinrun(zitem** run);
// Connected groups of graphics whose every item midpoint lies within 0.2
// of the outline are removed; true when any was.
bool dropoutlinegraphics(zitem** graphics, const zitem* outline);
// The size an arrow is drawn with: 0.2 at least.
float arrowdrawsize(float size);
