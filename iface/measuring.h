// Exported measurements: best-fit transforms between point sets, rule
// lengths of designs, sections and selections, and the extent of a design's
// rules.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zselection;

// 1 and the transform and mean error of the fit; 0 for no points or more
// than 10 (the message code in the interface buffer).
int igettrans(const zcoord_tag* from, const zcoord_tag* to, int n, float scale, ztransform_tag* out,
              float* error);
float icalclinelength(zdoc_tag* doc, zview_tag* view, const char* typeset);
float icalcmfglength(zdoc_tag* doc, zview_tag* view, const char* sections, const char* typeset, int options);
// The length of the line and Bezier items of the selection (the document is
// current for the call).
float icalcsellength(zdoc_tag* doc, const zselection* selection);
int icalcextent(zdoc_tag* doc, zview_tag* view, const char* typeset, zsize_tag* extent);
