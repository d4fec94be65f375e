// Exported record copies and the unit conversion of parametric variables.
#pragma once

struct zdoc_tag;

// 1 on success, 0 on failure (the message cleared).
int icopyirecvar(zdoc_tag* doc, const char* from, const char* to);
int icopyirecvar2doc(zdoc_tag* sourcedoc, zdoc_tag* destdoc, const char* from, const char* to);
// 1 success, 3 the file does not hold the source, 2 any other failure.
int icopyiwsrecvar(zdoc_tag* doc, const char* file, const char* from, const char* to);
void iconvvqvars(zdoc_tag* doc, float factor);
int igetvqvartype2(zdoc_tag* doc, const char* name);

// Placement records (core/ws/congruence.h): the record named by the text is
// defined and given the members of the transform, or of the congruence
// classes.
#include "core/geom/geomtypes.h"
struct zrepeatgroup;
void imaketransrec(zdoc_tag* doc, const ztransform_tag* transform, const char* record);
void imakecongrec(zdoc_tag* doc, const zrepeatgroup* classes, const char* record);
