// A placed worksheet element's stripping components renumbered from the
// worksheet's component table into the document's.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;

// Every section of the element's tree (the element itself included) of
// class 701..799 takes the document's class of the file the worksheet
// names for its class ("STCOM.C<k>.W$"); a class the worksheet does not
// name, or one for which the document has no free class, is left as it
// is. The number of sections recoded.
int recodestripcomponents(zdoc_tag* doc, zdoc_tag* worksheetdoc, const char* name, const ztransform_tag* transform,
                          int mode, zitemtree* section);
