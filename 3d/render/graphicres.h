// The texture detail level (0 to 4) the printed graphics of a 3D document
// need, from the pixel size of their images.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zimageitem;
struct zsize_tag;

// Design units per texel of an extent drawn at a level.
float extenttexelsize(const zsize_tag& extent, int level);
// Design units per pixel of an image: its extent's width plus height over
// its pixel width plus height; 0 without pixels.
float imagepixelsize(const zimageitem* image);
// Whether the image is linked to a file found on the search path.
bool imagefilefound(zdoc_tag* doc, const zimageitem* image);
// The texel size of a texture of the level over an extent of width x
// height: the texel budget of the level shared out, the smaller side first.
float budgettexelsize(float width, float height, int level);
// The texel size of one side (0 outside, 1 inside) of a design at a level;
// *used tells whether the image itself is the texture.
float texelsize(zdoc_tag* doc, zfolddesign* design, const zimageitem* image, int level, bool* used);
