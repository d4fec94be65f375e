// The piece finder of a converted design: the pieces its tear lines part
// it into handed to the piece builder as lists of face entries.
#pragma once

#include <utility>
#include <vector>

#include "core/fold/tearpieces.h"

struct zdoc_tag;
struct zfolddesign;
struct zitem;

// The design's pieces (its tear count set: the number of pieces when there
// are two or more, else 0) as face entries for the piece builder, and the
// design's tear lines (copies of its tear groups' items, owned by the
// caller). A design the conversion has not parted yet is cut along the
// tear list first.
std::vector<std::vector<ztearpiecefaceentry>> findtearpieces(zdoc_tag* doc3d, zfolddesign* design,
                                                            const zitem* tearlist, zitem** tearlines);
// Frees what the entries still own.
void freetearpieces(std::vector<std::vector<ztearpiecefaceentry>>* pieces);

// After a conversion: the designs from the first on that tear apart along
// their tear lists get their piece designs. The flat source document holds
// their saved state. The tear lists are freed.
void addtearpieces(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* first,
                   std::vector<std::pair<zfolddesign*, zitem*>>* tearlists);
