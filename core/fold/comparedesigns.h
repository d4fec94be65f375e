// Placements of one flat design in a 3D document: found equal, they share
// one set of face sections as copies of the first; designs re-linked after
// their 3D data was restored.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct ztransform_tag;
struct zsize_tag;
struct zimageitem;

bool comparedesigns(zdoc_tag* doc, zfolddesign* a, zfolddesign* b);
// Two images of one size and kind holding the same picture (their stored
// data, else their pixels).
bool sameimagedata(const zimageitem* a, const zimageitem* b);
bool comparedesignboards(zdoc_tag* doc, zfolddesign* a, zfolddesign* b, const ztransform_tag* t);
// The union of the flat extents of the design's faces.
void flatorigin(const zfolddesign* design, zsize_tag* box);
void sharefacesections(zdoc_tag* doc, zfolddesign* list);
// The state's failure when the refold failed, else the closures' result.
int relinkdesigns(zdoc_tag* doc, zfolddesign* list);
