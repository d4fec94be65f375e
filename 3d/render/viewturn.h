// Turning, panning and zooming the 3D view. A view change spanning several
// pointer moves keeps its start in the view's drag record, and every move
// is computed from that start.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct z3dcamera;

void startviewdrag3d(zdoc_tag* doc, zview_tag* view, int x, int y);
// A drag (key 0, pointer at x, y) or an arrow key (1 left, 2 right, 3 down,
// 4 up) turns the view.
void rotateview3d(zdoc_tag* doc, zview_tag* view, int width, int height, int mode, int key, int x, int y);
// The rotation turned by the rows of n (row-major 3 x 3), then fitted.
void turnview90(zdoc_tag* doc, zview_tag* view, const double n[3][3]);
void panview3d(zdoc_tag* doc, zview_tag* view, int height, int dx, int dy);
// Whether the zoom to the half-angle tangent t moved the eye; the field of
// view takes the tangent in any case.
bool zoomrule3d(zdoc_tag* doc, zview_tag* view, double t, bool withdrag);
void zoomaboutpoint3d(zview_tag* view, bool squared, double factor);
void zoomdrag3d(zdoc_tag* doc, zview_tag* view, bool squared, int height, int y);
// Zooms by the factor about the start of the view change (one is started
// at the window centre when none is under way).
void zoomview3d(zdoc_tag* doc, zview_tag* view, float factor);
// The camera turned (perspective) or moved (parallel) toward the window
// point (cx, cy) of its own size and its field of view narrowed by g.
void zoomtorect3d(z3dcamera* camera, double cx, double cy, double g);
// Zooms to a window rectangle; a rectangle of no size zooms by 1.
// The rectangle is read in the camera the window shows: its own, while it
// magnifies part of the view, else the view's. The result is the view's.
void zoomrect3d(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, const zwnddata_tag* wnd = nullptr);
// Rows snapped to the nearest axes, each keeping the sign of the element
// it replaces.
void snapmatrixtoaxes(double rows[3][3]);
// Milliseconds since the view's last turn step: 1 for none or a long pause.
uint32_t millisecondssincelast(zview_tag* view);
