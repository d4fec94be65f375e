// Sheet layout services that documents and undo call.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;

// Releases the manufacturing layout of a document and returns it to its pool.
void freedoclayout(zdoc_tag* doc);
// Returns the document's layout list to its pool.
void freedoclayoutlist(zdoc_tag* doc);
// Resets the layout state of a document (workspace clear).
void resetdoclayoutstate(zdoc_tag* doc);
// Extent of the one-up layer "L1" of a layout document.
void igetl1size_impl(zdoc_tag* doc, zsize_tag* extent);
// Brings the layout of the document's one-ups up to date for the view.
void updateoneuplayout(zdoc_tag* doc, zview_tag* view);
// Layouts of the document's one-ups that follow its changes.
int oneuplayoutcount(const zdoc_tag* doc);
