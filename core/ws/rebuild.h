// The rebuild snapshot of a design and the overlays of a design set aside
// while a parametric standard builds its own.
#pragma once

struct zdoc_tag;
struct zview_tag;

// Copies the design's items into the section "REBUILD" (item 29,000, class
// 99) and restarts the log with the one command PASTEINIT, which copies the
// snapshot's layers back when the log is replayed.
void ienablerebuild_impl(zdoc_tag* doc, zview_tag* view);
void ienablerebuild(zdoc_tag* doc, zview_tag* view);
// Renames the overlays O1, O2, ... (up to the first gap) to TEMPO1, ...,
// keeps their names in "TMPOV." and sets "ZNOL" to 0; the number set aside.
int irenameoverlaysforvqstandard_impl(zdoc_tag* doc);
int irenameoverlaysforvqstandard(zdoc_tag* doc, zview_tag* view);
// Deletes the overlays the standard made and brings those set aside back
// under their old names; the number brought back.
int iresetoverlaysforvqstandard_impl(zdoc_tag* doc);
int iresetoverlaysforvqstandard(zdoc_tag* doc, zview_tag* view);
