// Extents of design items by kind, of item lists and of item lists under a
// transform; the test whether an item meets a window; transforms of whole
// item lists; tangent points of a Bezier; and the reader of one named text
// variable of a workspace file.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zitemtree;

// A transform with the arc handling of `transitemlistbymode`.
struct zmodetrans {
  ztransform_tag trans;
  float tolerance;        // ellipse tolerance of the arc steps
  float axisa;            // semi-axes of the image of a unit circle
  float axisb;
  float dircos, dirsin;   // direction of mode 2
  int32_t mode;           // 0 plain, 1 arcs stepped, 2 arcs flattened along the direction
};

void itemextent(zdoc_tag* doc, const zitem* item, int fullcell, zsize_tag* dest);
void iitemextent_impl(const zitem* item, zsize_tag* dest);
void itemlistextent(const zitem* list, zsize_tag* dest);
void transformedlistextent(const zitem* list, const ztransform_tag* t, zsize_tag* dest);
void sectionpaintextent(const zitemtree* node, zsize_tag* dest);

// Extents by kind.
void textcellextent(const ztextcell* cell, int justify, int fullcell, zsize_tag* dest);
void arrowextent(const zarrowitem* arrow, zsize_tag* dest);
void dimensionextent(const zdimitem* dim, zsize_tag* dest);
void bezierextent(const zcoord_tag p[4], zsize_tag* dest);
void imageextent(const zimageitem* image, zsize_tag* dest);
void filewindowextent(const zfilewinitem* win, zsize_tag* dest);

bool icrossitem_impl(const zitem* item, const zsize_tag* window);
bool arrowinextent(const zarrowitem* arrow, const zsize_tag* e);
bool bezierinextent(const zitem* bezier, const zsize_tag* e);

zitem* itransitemlist_impl(const ztransform_tag* t, zitem* list);
void invtransitemlist(const ztransform_tag* t, zitem* list);
void transitemlistbymode(const zmodetrans* t, zitem** list);

// Inserts t into the ascending list of n parameters (after equal ones).
void insertbezierparam(float t, float* params, int* n);
int igetBezierInflectC_impl(const zcoord_tag p[4], zcoord_tag* out);

int igetiwstextvar_impl(const char* path, const char* name, char* out);

// Services of neighbouring code that the item extents call (the dimension
// text direction in core/lang/dimtext.cpp, the Bezier expansion into arcs
// and lines in core/geom/bezierexpand.cpp).
// Justification (0 to 8) of a dimension's text from the dimension's direction.
int textjustbyangle(const zdimitem* dim);
// Replaces the Bezier items of a list by lines and arcs (with the Bezier
// expansion, core/geom/bezierexpand.h).
void expandbeziers(zdoc_tag* doc, zitem** list);
