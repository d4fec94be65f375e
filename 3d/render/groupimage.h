// The image a printed group of a placed model is textured with: its
// artwork rendered at the texel size of the document's 3D graphic
// resolution, or its one picture used as it is when that already does.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zmodelgroup;
struct zimageitem;
struct zitem;

// A new image item of the group's section over the outline's extent (the
// section's own extent without one), its sides powers of two. mode above
// 0 is the resolution setting to use (1 to 4), else the document's; force
// renders a picture that could be used as it is. None when there is nothing to render or rendering failed.
zimageitem* makegroupimage(zdoc_tag* doc, zfolddesign* design, zmodelgroup* group, const zitem* outline, int force,
                           int mode);
