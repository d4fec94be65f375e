// The background picture of a 3D document (the image of its section
// "BACKGRD") and the paint of a view that edits it as a flat picture.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct zimageitem;
struct zitemtree;

// The image of the highest item number in the section "BACKGRD", or none.
// The first leaves its pixels loaded; the second lets them go first (they
// come back from the image's own data when drawn).
zimageitem* peekbackgroundimage(zdoc_tag* doc);
zimageitem* getbackgroundimage(zdoc_tag* doc);
// A temporary section "BACKGRD" holding the background image alone, with
// the image's extent; none without a picture. The image is only lent to
// it: free it with freebackgroundsection, never with the tree calls.
zitemtree* makebackgroundsection(zdoc_tag* doc);
void freebackgroundsection(zitemtree** section);
// A view of background mode 2 paints only the picture, over the camera's
// background colour; without a picture nothing is drawn (false).
bool paintbackgroundonly(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd);
