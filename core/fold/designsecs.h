// The design sections "D%d" under "UNFOLDED" of a 3D document, moved in
// from another document and renumbered.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitemtree;

// The sections D(b) .. D(c) of the source's UNFOLDED become D(a + 1), ...
// of the document's, numbered by its step (an empty section stands in for
// one the source lacks); their rule types are merged into the document.
void adddesignsecs(zdoc_tag* doc, zdoc_tag* source, int a, int b, int c);
// Every section under UNFOLDED added again, in number order, as 1, 2, 3 ...
void renumberdesignsecs(zdoc_tag* doc);
// The sections D(n + 1), D(n + 2) ... that hold nothing go; sections with
// items stay (their designs may come back). The sections dropped, for
// their designs to forget them.
std::vector<zitemtree*> dropemptydesignsecs(zdoc_tag* doc, int n);
// Designs n + 1 to last that have no section D(k) get an empty one.
void ensuredesignsecs(zdoc_tag* doc, int n, int last);
