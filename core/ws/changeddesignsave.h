// The designs a manufacturing command changed in their included form (the
// double knives taken out of them, a bridge path localised) saved back to
// their own files as part of saving the layout.
#pragma once

// Each design still open is saved to the file its entry names, through a
// temporary file that replaces the target only when complete; a design that
// has closed is passed over. Saved entries leave the list, failed ones stay.
// The message code is that of the first save that failed ("UFANEX" for an
// entry whose file is unknown), blank when all went well. Returns the number
// of designs saved.
// A design whose entry asks for it (its layout has a "SIDE") is first given
// the layout's "SIDE" times the side it is placed on (`placementside`).
int savechangeddesigns();

struct zdoc_tag;
struct zitemtree;
// The section reference of the tree that places the embedded document (the
// left subtree searched first); none when the tree does not place it.
const zitemtree* findsectionref(const zitemtree* tree, const zdoc_tag* doc);
// +1 when the document's placement in the layout layer ":L1" of the layout
// keeps its sides (positive determinant), -1 when it mirrors them, 0 when
// the layer does not place it.
int placementside(zdoc_tag* layout, const zdoc_tag* doc);
