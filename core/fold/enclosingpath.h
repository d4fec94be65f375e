// The closed path round a tree's items, as the 3D outline of a design is
// traced: the outer walk round the items, with gaps bridged more and more
// loosely until the path encloses enough area.
#pragma once

struct zitem;
struct zitemtree;

// A new closed chain: the walk round the tree's items at gap tolerance
// 0.01, else 0.1, else 0.25, the first whose absolute area reaches the
// limit; none when none does. The tree is only read.
zitem* enclosingpath(float arealimit, zitemtree* tree);
