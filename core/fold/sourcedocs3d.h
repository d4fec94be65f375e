// The flat source documents and embedded design names of a 3D document,
// the fold state written back into them and read again, the extent marks of
// designs and ranges, and how much 3D and animation data a save must write.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zimage;

// The second record of a 3D selection entry, filled by the 3D picking.
struct zselextra3d {
  int16_t printflag = 0;   // 0: the entry takes no print image
  int32_t group = 0;       // its group number ("G%d")
  void* graphics = nullptr;  // label graphics of the entry
};

struct zsourcedocentry {
  zdoc_tag* doc;
  zfolddesign* design;
};
std::vector<zsourcedocentry> distinctsourcedocs(zdoc_tag* doc);
void countsourcedocs(zdoc_tag* doc);
zfolddesign* nextcopywithname(zfolddesign* design);
std::vector<zfolddesign*> embeddednames(zdoc_tag* doc);
zfolddesign* findembeddesign(zdoc_tag* doc, const char* filename);
// Deletes "FOLDA.D%d." from n + 1 on until one is missing.
void deletefoldarecords(zdoc_tag* source, int n);
zfoldface* faceunderlayoutref(zdoc_tag* doc, zfolddesign* design);
int threedsavelevel(const zdoc_tag* doc);
int animsavelevel(const zdoc_tag* doc);

zfolddesign* designbynumber(zfolddesign* first, int n);
struct zdesignrange;
zdesignrange* finddesignrange(zdoc_tag* doc, int n);
void dropextendnodes(zdoc_tag* doc, zfolddesign* design);
