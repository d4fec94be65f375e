// The 3D designs of a document hold sections of its tree by address: their
// own "D%d" section, the UNFOLDED section and, for every face, its face,
// outline and print sections. The tree moves a section's record to another
// node when it splits or closes up a level around it; these references then
// follow it as the view's and the document's do.
#pragma once

struct zdoc_tag;
struct zitemtree;

void movefoldsectionrefs(zdoc_tag* doc, const zitemtree* from, zitemtree* to);
