// Services of the 3D model editing that documents, saves and the front end
// call.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitemtree;

// A section holding a rendered picture of the 3D view (item "G3DIMAGE",
// section ":FOLDED"); *mode receives the 3D view mode. The caller frees it.
void make3dimagesec(zdoc_tag* doc, zview_tag* view, int flag, zitemtree** section, int* mode);
