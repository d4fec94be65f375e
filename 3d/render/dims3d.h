// 3D dimensions: made from two picked features of the scene (points or
// edges) and the cursor, selected, moved along their offset, deleted with
// undo, and their text and line style read back for the property page.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct z3dcamera;
struct z3ddim;
struct zmatrix3d;
struct zitem;
struct zitemtree;

// The property record the 3D dimension page exchanges: the values of the
// first selected dimension and, per value, whether every selected one has
// it (in the order font, size, format, decimals, position type, head size,
// head width, line width, automatic rotation, text).
struct zdimrec3d {
  char fontname[31];
  char fontweight[21];
  float size;
  int16_t format;  // the format letter in the low byte
  int16_t ndec;
  int16_t postyp;
  int16_t hsize;
  int16_t hwidth;
  int16_t width;
  int16_t autor;
  char text[132];
  uint8_t same[10];
};

// Adds the dimension to the selection (1) or takes it out (2).
int toggledimselection(zdoc_tag* doc, z3ddim* dim);
// The dimension whose text (or anchor) is nearest the cursor within its
// reach, or none.
z3ddim* dimensionatpoint(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance);
// Where a dimension's text is anchored.
void dimanchor(const z3ddim* dim, float out[3]);
// The dimension line through the cursor: from the first pick offset along
// n, running L along m; out the line's ends, the text point and the text's
// fraction along the line.
void placedimensionline(z3dcamera* camera, const float pick[3], const float n[3], const float m[3], float L,
                        float cx, float cy, float start[3], float end[3], float textpoint[3], float* fraction);
// One more than the highest dimension number of the document and of its
// undo and redo steps.
int16_t nextdimnumber(zdoc_tag* doc);
// Moves every 3D dimension of the document by a vector.
void movedims3d(zdoc_tag* doc, float dx, float dy, float dz);
// Carries every 3D dimension of the document with a transform of the whole
// model (a turn as well as a move).
void transformdims3d(zdoc_tag* doc, const zmatrix3d& t);

// The 2D drawing of the dimensions and the shown bounding box as the camera
// sees them. Dimensions too short, too long or without a direction are
// taken out of the document first.
void prune3ddims(zdoc_tag* doc);
// The text a dimension shows: its own, else its value in its format; the
// length is returned, the buffer terminated (it holds kDimTextSize bytes).
int16_t dim3dtext(const z3ddim* dim, char* buffer);
// Appends the projected segment a-b as a line of rule type 208.
void addprojectededge(z3dcamera* camera, const float a[3], const float b[3], int flip, zitem** head, zitem** tail);
// A section "DIMS" with a sub-section "D1", "D2" ... (numbered 10, 20 ...)
// of five items per dimension and, when the box is shown, one "BBOX" of
// its twelve edges; none with neither. Pixel y is negated when flip is set.
zitemtree* make3ddimssection(zdoc_tag* doc, z3dcamera* camera, int flip);
