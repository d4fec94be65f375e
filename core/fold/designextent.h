// The 3D extent of a run of folded designs, the camera distance it gives,
// and a point just beside it in the viewing direction.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// The extent of the designs from first through last (to the end of the
// list when last is none or not met); all takes hidden designs too. The
// transform (a 3x3 matrix by rows, then a centre) may be none. No design:
// six zeros.
void designextent3d(zdoc_tag* doc, zfolddesign* first, zfolddesign* last, bool all, const float* transform,
                    float* minx, float* miny, float* minz, float* maxx, float* maxy, float* maxz);
// 1.4 times the diagonal of the extent of every design of the document.
float designsdiagonal(zdoc_tag* doc);
// A point beside the extent of the designs for the view's turn angle.
void designsidepoint(zdoc_tag* doc, float turnangle, zfolddesign* design, zfolddesign* last, bool flip,
                     float point[3]);
// The side point of every design of the document, the view's flip set.
void alldesignssidepoint(zdoc_tag* doc, float turnangle, float point[3]);
struct zview_tag;
// The view's turn about the upright: 0 without a view or for a value that is
// not a number.
float viewturnangle(const zview_tag* view);
// Designs added to a scene that has some are set down beside them: the side
// of the run from first on that faces away from the view meets the point
// beside the scene, so the new designs stand clear of the old ones and in
// sight. The run's face sections must be found first.
void placedesignsbeside(zdoc_tag* doc, const zview_tag* view, zfolddesign* first, const float point[3]);
struct zsize_tag;
// The flat extent of a face: its outline section's when that has one, else
// its outline's; empty (1e11, -1e11) when neither has any.
zsize_tag faceflatextent(const zfoldface* face);
// The flat extent of the design's faces (their outline sections, or their
// outlines); empty (1e11, -1e11) without faces.
void designfaceextent(const zfolddesign* design, zsize_tag* extent);
// True when the face counts for the extent by its outline: more than 100
// mesh vertices and no bend data; the outline is cached in the mesh.
bool simplifiedoutline(zfoldface* face);
