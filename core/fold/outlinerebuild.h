// Face outlines around a save: each face carries the outline it had when
// it was first built (its initial outline) with its folds' edge pieces laid
// in, and gets its present outline back afterwards. Also the helpers of the
// outline rebuild.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

struct zfaceoutlineentry {
  zfoldface* face;
  zfolddesign* design;
  zitem* items;            // the outline before the call, owned by the entry
};
struct zoutlinerec {
  int32_t count;
  zfaceoutlineentry* entries;  // malloc'ed; freed by iresetFaceOutlines_impl
};

// Lays the pieces (item lists, freed or taken) into a closed outline of
// straight items: a piece whose end lies more than 0.5 from the outline is
// dropped, one within 0.5 is snapped onto it, and each piece replaces the
// part of the outline between its ends. The new outline.
zitem* attachfoldedges(std::vector<zitem*> pieces, zitem* outline);
// The tolerances the arc segmentation of the rebuilt graphics goes through
// to stay within 10,000 segments: 0.5 first, then 0.5, 1, 2 and 4 while
// still above. The last one is returned; tried receives them in order.
float segmentbudget(const std::vector<const zitem*>& groups, std::vector<float>* tried);
// A graphics group whose ends lie closer than 0.1 and than 0.1 of its length.
bool closedgroup(const zitem* group);
// The face's outline items replaced (the outline section refilled from
// 29900) and passed to the copies of its design's master.
void setfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items);
// Every other design with the same master: the face at the master face's
// place takes its outline section and marker, or its outline items.
void setcopiesfacesection(zdoc_tag* doc, zfolddesign* master, zfoldface* face);
void setcopiesfaceoutline(zdoc_tag* doc, zfolddesign* master, zfoldface* face);
