// An index of what a pick in the 3D view can hit: the outline lines of the
// faces of the folded designs, or the construction lines, each under a box
// in the scene, the boxes in a tree. A pick walks down to the boxes whose
// screen image holds the cursor instead of over everything, so a scene of
// many designs costs little more to pick in than a scene of a few. The
// index is taken while the scene stands still (a tool's hover picks) and
// must be built again once designs move or change.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

struct z3dcamera;
struct z3dconline;
struct z3dconlinelist;
struct zboxtree;
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

struct zpickentry {
  zfolddesign* design;
  zfoldface* face;
  const z3dconline* line;
  int16_t list;
};
struct zpickindex {
  zboxtree* root = nullptr;
  std::vector<zpickentry> entries;                   // in list order
  std::unordered_map<const zboxtree*, int32_t> leaf;  // a leaf's entry
};

// Over the faces with outlines of the shown folded designs: each face's
// box holds its outline lines' ends in the scene, grown by the caliper
// (picked lines stand off the face by at most half of it).
zpickindex* buildfacepickindex(zdoc_tag* doc);
// Over the construction lines of the three lists.
zpickindex* buildconlinepickindex(const z3dconlinelist lists[3]);
void freepickindex(zpickindex** index);
// The entries whose boxes, seen through the camera and grown by the
// tolerance (pixels), hold the cursor, in entry order. A box reaching
// behind the eye of a perspective view holds every point of the screen.
void pickcandidates(const zpickindex* index, z3dcamera* camera, float tolerance, float x, float y,
                    std::vector<int32_t>* out);
