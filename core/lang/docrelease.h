// Emptying a document before it is used again or destroyed: its undo
// history, and when it holds a workspace its variables and rule types.
#pragma once

struct zdoc_tag;

// Ends congruent editing, frees both undo lists, and for a loaded document
// clears the loaded flag and frees its variables (slot blocks, counters back
// to their start values) and rule types; the use count goes down by one and
// the document's environment returns to its top with the default transform.
// A document that holds no workspace keeps its variable table.
void releasedoccontents(zdoc_tag* doc);
