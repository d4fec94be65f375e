// The drag of stretch by window: every step moves the stretch points by
// the distance dragged and rebuilds the flat outlines and folds of the
// stretched designs from the unstretched geometry kept at the set-up, then
// folds the designs again.
#pragma once

struct zdoc_tag;
struct zstretchset;

// The unstretched flat geometry of the stretched designs' faces and folds.
void savestretchgeometry(zstretchset* s);
// The flat geometry as kept at the set-up, or as the stretch amount maps
// it (faces walked from each base face, a face's corners inside the window
// moving by the amount along the stretch direction in its plane).
void applystretchgeometry(zstretchset* s, float amount);
