// Board settings of 3D designs: the texture placement of a side.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zimageitem;

// The design whose texture settings a design uses: its master (itself
// without one), or with a texture group the first design of the list in
// that group that is its own master.
zfolddesign* textureowner(zfolddesign* design);
// A texture group's first member passes its board, sides and looks to the
// other designs of its group (not the caliper), whose display data goes.
// Returns how many took them; 0 for a design that is no leading member.
int groupfollows(zdoc_tag* doc, zfolddesign* design);

// Lays the texture image of a side (1 outside, 2 inside, 3 edge) of the
// design as one tile: its size from the tile counts and heights of the
// board and the flute pitch (the image's proportions where a size is not
// given), mirrored as the side is seen (the outside in x, the edge in y),
// turned a quarter for grain 2, its extent starting at the origin. False
// for an image without pixels.
bool placeboardtexture(const zfolddesign* design, int side, zimageitem* image);
// The texture image a side of the design shows (its master's), or none.
zimageitem* boardsideimage(zfolddesign* design, int side);
// The same only while the side's texture is switched on (1 outside, 2
// inside, 3 edge).
zimageitem* boardtextureimage(zfolddesign* design, int side);
