// Design files opened into documents of their own, shown in no window, and
// the comparison of a design's outline with a saved one.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zfileiofns_tag;

// True for a name holding ".Q3D" or ".q3d" after its first character.
bool is3dfilename(const char* name);
// A new document holding the restored file, with a 3D state when it is a
// 3D file or restores as one; none (the message code cleared) when the
// restore failed. The current document and view are put back and the
// current 3D state left empty. The caller frees it with destroydoc and
// then the memory itself.
zdoc_tag* opendesigndoc(zview_tag* view, const char* file, const zfileiofns_tag* channel);
// 1 when the line items of the two trees match under the transform that
// carries b's extent onto a's (within a tolerance from a's size: 0.25 %
// for 3D documents, else 0.03 %), 2 when they differ.
int comparedesigntrees(zitemtree* a, zdoc_tag* adoc, zitemtree* b, zdoc_tag* bdoc, bool threed);
