// Texts of an output turned into cutting geometry.
#pragma once

struct zdoc_tag;
struct zitem;

// The geometry of the text item for cutting, of the rule type (the text is
// only read; the list is the caller's). keep: the text's own outline is kept
// as it is drawn.
zitem* texttopaths(zdoc_tag* doc, const zitem* text, int mode, int ruletype, bool keep, int flags);
