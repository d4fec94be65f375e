// Exported loop records, gap lines, section duplication, division factors
// and the bridging settings of a document.
#pragma once

#include "core/geom/geomtypes.h"

struct zbridgedata;
struct zbritune;
struct zdoc_tag;
struct zholesec;
struct zitem;
struct zitemtree;
struct zseldata;
struct zview_tag;

// Frees every loop record of the list with its tree or items; the caller's
// pointer is cleared.
void CleanUpHoleSecStruct(zholesec** list);
// Returns the records to their pool without touching items or trees.
void ikillhseclist(zholesec** list);
// The lines that would close the gaps of the design's rule outlines.
zitem* igetgaplines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, float gap);
// After a section was duplicated, the sections right below it point at it.
void idupsection(zitemtree* node);
// The division factor of the point on the item (0 at its start, 1 at its end).
void icalcdivfac(zcoord_tag point, const zitem* item, float accuracy, float* fraction);
// The bridge record of a line or arc item; 1 for such an item, else 0 and
// an empty record.
int igetbridgedata(const zitem* item, zbridgedata* out);
// The document's bridging settings back to their defaults.
void iinitbridging(zdoc_tag* doc);
// The document's 112-byte bridging settings copied out and in.
void getbridgedefaults(zdoc_tag* doc, zbritune* out);
void setbridgedefaults(zdoc_tag* doc, const zbritune* in);
