// One picture laid over the outside or inside print of a 3D design, cut to
// each of its faces.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zimageitem;
struct zselnode3d;

// What the front end is told of the print image of the selected design.
struct z3dimageproperties {
  int32_t status;   // 0 no image, 1 without a file name, 2 with one
  char name[260];
  float width, height;
  float centrex, centrey;
};

// 0 nothing, 1 a covering image, 2 a partial one (or the reboard band),
// 3 other graphics, 4 print graphics of the flat design not on the faces.
int classifyfaceprint(zdoc_tag* doc, zfolddesign* design, int strict, bool back, zfoldface* face,
                      zimageitem** image);
zfoldface* largestprintface(zdoc_tag* doc, zfolddesign* design, bool back, int required, zimageitem** image,
                            int* pending);
// The covering picture of the side's largest printed face (side 0 the
// outside, 1 the inside), or none; unusable is set when print graphics of
// the flat design wait that the faces do not carry yet.
zimageitem* getsideprint(zdoc_tag* doc, zfolddesign* design, int side, bool* unusable);
struct zitem;
struct zitemtree;
// The item of that number directly in the section, none for a subsection
// or a number not taken; leaves no code.
zitem* itemnumbered(zitemtree* section, int number);
// The area of the bounding box of the picture's four corners.
float imagecornerarea(const zimageitem* image);
