// Picking folds in the 3D view: the fold nearest a window point, selecting
// a fold by a point or by a window rectangle.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfold;
struct z3dcamera;

// Whether b belongs with a: to the same curved fold when a is a piece of
// one, else to a's fold group; false when a has no group.
bool samefoldgroup(const zfolddesign* design, zfold* a, zfold* b);
// Whether the fold can be picked; with bentok a bent fold can whatever its
// kind, faces and flags.
bool foldselectable(const zfolddesign* design, const zfold* fold, bool bentok);
// The window distance from (x, y) to the fold's line (a bent fold's bend
// line on its first face), its depth and (below 100 pixels) that distance
// in scene units at the depth, else 1000.
float folddistance(z3dcamera* camera, float x, float y, zfolddesign* design, const zfold* fold, float* depth,
                   float* world);
// The fold nearest the point within the tolerance (or within 0.7 calipers,
// 1.15 for a bent fold); a depth limit between 0 and 1e10 also bounds its
// depth. None when no fold qualifies.
zfold* nearestfold(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, float depthlimit, bool bentok,
                   zfolddesign** design);
// Selects the fold under the point (mode 0 the fold with its group, else
// every fold of its class); the selection's result, 0 when none.
int selectfoldat(zdoc_tag* doc, zview_tag* view, int x, int y, float tol, int mode);
// Selects every fold crossing the rectangle; with similar only the first of
// a design with its group, and then all folds of the classes met. The last
// selection's result, 0 when nothing was selected.
int selectwindowfolds(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, bool similar);
