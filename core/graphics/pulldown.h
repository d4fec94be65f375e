// The pull-down of a geometry tool: the printed graphics of the current
// design taken into the tool before its rebuild, and applied to the tool's
// items at their placement.
#pragma once

struct zdoc_tag;
struct ztransform_tag;

// The pull-down record of the current document for the tool; out receives
// the record (none when there is nothing to pull down).
void pulldownref(zdoc_tag* doc, zdoc_tag* tool, void** out);
// Applies the record to the tool's items under the placement transform.
void pulldownapply(zdoc_tag* tool, void* record, const ztransform_tag* transform);
