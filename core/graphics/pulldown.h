// The pull-down of a geometry tool: the printed graphics of the current
// design taken into the tool before its rebuild, and applied to the tool's
// items at their placement.
#pragma once

struct zdoc_tag;
struct ztransform_tag;

// The pull-down record of the current document for the tool: copies of its
// print area panels, dynamic artwork, raster images and graphics objects
// (included designs keep theirs); out receives the record (none when there
// is nothing to pull down). A record never applied is released by the next
// pull-down.
void pulldownref(zdoc_tag* doc, zdoc_tag* tool, void** out);
// Puts the record's graphics into the tool's dynamic artwork layer (made
// when the tool has none) under the inverse of the placement transform, so
// that the placed tool shows them where they stood; takes the record.
void pulldownapply(zdoc_tag* tool, void* record, const ztransform_tag* transform);
