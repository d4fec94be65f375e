// The design sections "D%d" under "UNFOLDED" of a 3D document, moved in
// from another document and renumbered.
#pragma once

struct zdoc_tag;

// The sections D(b) .. D(c) of the source's UNFOLDED become D(a + 1), ...
// of the document's, numbered by its step (an empty section stands in for
// one the source lacks); their rule types are merged into the document.
void adddesignsecs(zdoc_tag* doc, zdoc_tag* source, int a, int b, int c);
// Every section under UNFOLDED added again, in number order, as 1, 2, 3 ...
void renumberdesignsecs(zdoc_tag* doc);
