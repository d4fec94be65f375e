// The bounding box of a 3D document's designs that the user shows, picks by
// a side or an edge and resizes, and the floor shadow grid built from the
// lights under the designs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct zdoc_tag;
struct z3dcamera;
struct zshadowgrid;

// Makes sure the box is computed: it stands when computed, else it becomes
// the designs' extent. False with no design.
bool ensurebbox(zdoc_tag* doc);
// The window extent (minimum x, y, maximum x, y) of a box's eight corners
// seen through the camera.
void projectedbox(z3dcamera* camera, const float box[6], float out[4]);
// The side of a projected box (minimum x, y, maximum x, y) the cursor is
// nearest to within the tolerance: 1 left, 2 right, 3 maximum y, 4
// minimum y, 0 none.
int boxsideat(const float window[4], float x, float y, float tolerance);
// The twenty handle points of a box: the bottom ring of corners and edge
// middles from (minimum x, minimum y), the verticals at mid height, the
// top ring.
void boxhandles3d(const float box[6], float points[20][3]);

// The floor shadow grid of the scene from its lights; none without designs.
// The picture maker renders the scene as a light's camera sees it and
// tells, for a pixel of its 1000 x 1000 picture, whether something was
// drawn there; without one the scene is rendered off screen.
using zinkedpixel = std::function<bool(int row, int column)>;
using zlightpicture = std::function<bool(zdoc_tag* doc, z3dcamera* camera, zinkedpixel* inked)>;
zshadowgrid* buildshadowgrid(zdoc_tag* doc, const zlightpicture& picture = nullptr);
// One light's pass over the grid: every cell whose line to the light's eye
// meets something drawn in the picture is lowered by the darkening.
void shadowlightpass(const float eye[3], float azimuth, float elevation, float fov,
                     const std::function<bool(int row, int column)>& inked, zshadowgrid* grid, int darkening);
// The elevation a light casts its shadow from: at least 60 degrees.
float shadowelevation(float elevation);
// Box blur of every row, then every column, by the given radii in cells;
// cells beyond the grid count as unshaded.
void blurshadowgrid(zshadowgrid* grid, int horizontal, int vertical);
// Drops the document's floor shadow.
void clearshadowgrid(zdoc_tag* doc);
// Move the bounding box (when computed; it then no longer counts as the
// designs' measured extent), the shadow grid's rectangle and floor, and all
// of them with the 3D dimensions, by a vector.
void movebbox3d(zdoc_tag* doc, float dx, float dy, float dz);
void moveshadowgrid3d(zdoc_tag* doc, float dx, float dy, float dz);
void moveother3dobjects(zdoc_tag* doc, float dx, float dy, float dz);
// Marks the box as no longer the designs' measured extent; when the poses
// name every design and all of them have moved by one rigid transform to
// where they stand now, the box and the 3D dimensions follow it (true).
struct zundopose;
bool carrybox3d(zdoc_tag* doc, const std::vector<zundopose>& poses);
// Queues the outline boxes the extras draw: extended designs and (in a
// window, mode 1) marked design groups in orange, the shown bounding box in
// red; true when any was queued.
bool drawselectionboxes(zdoc_tag* doc, const z3dcamera* camera, int mode);
