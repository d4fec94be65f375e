// The one-up flags of a manufacturing document: a flagged one-up's layer is
// left out of output selections.
#pragma once

struct zdoc_tag;

// Whether the document's one-up of that index (0-based) is flagged.
bool oneupflagged(zdoc_tag* doc, int index);
