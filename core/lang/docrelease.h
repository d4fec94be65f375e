// Emptying a document before it is used again or destroyed: its undo
// history, and when it holds a workspace its variables and rule types.
#pragma once

struct zdoc_tag;

// Deletes the temporary points, ends congruent editing and returns the
// dimension lines of a drawing pass; frees both undo lists and the chain of
// small records, and for a loaded document
// clears the loaded flag and frees its variables (slot blocks, counters back
// to their start values) and rule types; the use count goes down by one and
// the document's environment returns to its top with the default transform.
// A document that holds no workspace keeps its variable table.
void releasedoccontents(zdoc_tag* doc);

// Frees the document's chain of small records (one by one, std::free).
void freedocnodes(zdoc_tag* doc);
