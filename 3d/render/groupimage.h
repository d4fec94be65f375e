// The image a printed group of a placed model is textured with: its
// artwork rendered at the texel size of the document's 3D graphic
// resolution, or its one picture used as it is when that already does.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zmodelgroup;
struct zimageitem;
struct zitem;
struct zitemtree;
struct zsize_tag;

// A new image item of the group's section over the outline's extent (the
// section's own extent without one), its sides powers of two. mode above
// 0 is the resolution setting to use (1 to 4), else the document's; force
// renders a picture that could be used as it is. None when there is nothing to render or rendering failed.
zimageitem* makegroupimage(zdoc_tag* doc, zfolddesign* design, zmodelgroup* group, const zitem* outline, int force,
                           int mode);
// The section's items plotted flat over the extent into a picture of w x h
// pixels on the background colour (0x00BBGGRR); none when the plot fails.
zimageitem* plotsectionflat(zdoc_tag* doc, zitemtree* section, const zsize_tag& extent, int w, int h,
                            uint32_t background);
