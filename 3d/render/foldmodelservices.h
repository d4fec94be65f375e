// Services of the 3D code for the fold model and the editing commands: the
// view defaults of a new 3D document, the board pictures of a design,
// interval lists along an axis and the squaring of near-axis rotations.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;

constexpr int kMaxIntervals = 20;

void setfoldviewdefaults(zdoc_tag* doc);
// The outside, inside and edge pictures named by "BRD.OIMG$", "BRD.IIMG$"
// and "BRD.EIMG$" of the design document; 1, or the last failed load's
// result.
int loadboardpictures(zdoc_tag* doc, zdoc_tag* designdoc, zfolddesign* design);
// Loads the picture (1 outside, 2 inside, 3 edge) from the file.
int loadboardpicture(zdoc_tag* doc, zfolddesign* design, int which, const char* path);
// Merges (a, b) into the sorted list of at most kMaxIntervals intervals.
void insertinterval(float a, float b, float (*list)[2], int* count);
// The largest gap between consecutive intervals: the end of the one before
// and the start of the one after (the first pair when none is positive).
void largestgap(const float (*list)[2], int count, float* gapstart, float* gapend);
// Snaps the three components to the nearest axis within 3.1 degrees; 0 when
// none is near enough.
int snaprowtoaxis(float v[3]);
// 1 with the turn from the matrix to its squared form when every row of
// its 3 x 3 part lies near an axis, else 0.
int squarerotation(const zmatrix3d& m, zmatrix3d* out);
// The 1-based place of the design in the list, 0 when it is not there.
int16_t designposition(const zfolddesign* list, const zfolddesign* design);
int brightestchannel(uint32_t colour);

struct zview_tag;
// The point beside the designs of the document, on the side the view's
// horizontal angle faces, where added designs are placed; false without
// designs.
bool designsreferencepoint(zdoc_tag* doc, zview_tag* view, float point[3]);
// The face sections of the designs from design on are found again and,
// unless keep is set, the run is moved so that its own near side comes to
// the point: the designs then stand beside those before them.
void placedesignsfrom(zdoc_tag* doc, zview_tag* view, zfolddesign* design, const float point[3], bool keep);
// The designs after design are placed beside the designs up to it.
void placedesignsafter(zdoc_tag* doc, zfolddesign* design);
