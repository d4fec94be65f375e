// Moving the whole content of one section tree node into another by
// relinking, and pointing the section headers below a subtree at the node
// that now holds them.
#pragma once

struct zitemtree;

// The target's old content is freed (its items too); it takes over the
// source's children, extent and number range (a section keeps its own
// number), and the source is left empty with the empty extent.
void moveitemtree(zitemtree* source, zitemtree* target);
// The nearest section headers below the subtree get the node as the
// section that holds them.
void reparentsubtree(zitemtree* node, zitemtree* subtree);
