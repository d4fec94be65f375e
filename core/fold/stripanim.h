// The animation that drives the strips a bent face was cut into: every
// frame that bends a face becomes sub-frames in which each strip fold
// takes the turn the bend's cross-section has at its cut.
#pragma once

#include <utility>
#include <vector>

#include "core/fold/stripcuts.h"

struct z3danimation;
struct z3dchange;
struct z3dchangedesign;
struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zstriprecord;

using zdesignmap = std::vector<std::pair<zfolddesign*, zfolddesign*>>;

// A design's pose in a frame: where it stands when the frame starts and
// where the frame takes it.
struct zframepose {
  const z3dchangedesign* entry;
  float from[3];
  float to[3];
};

// A converted copy of the source animation, appended to the document's
// animations, its frames the source's frames from its start (the records
// ahead of it): designs stood in for by their substitutes, folds by the
// substitutes' folds at the same place (an entry without one is dropped),
// and each frame that bends faces cut into sub-frames (one per 0.13 s, at
// most the largest strip count of its bends) that turn the strip folds.
// The frame data goes to the converted frame starting where the source
// frame did. None without a source or a state.
z3danimation* copyanimationforstrips(zdoc_tag* doc, const z3danimation* source, const zdesignmap& map,
                                     const std::vector<zstriprecord>& strips);

// The poses of the frame's entries: from the latest earlier frame of the
// list (up to the frame) posing the design, else its base face's or its own
// placement; to the entry's own.
void collectposes(const z3dchange* first, const z3dchange* frame, std::vector<zframepose>* table);

// A bend shape from an animation angle record (positions, then the three
// angles), and the blend of two shapes at t, angles blended as sweeps.
zbendshape bendshapeof(const float record[5]);
zbendshape blendshapes(const zbendshape& a, const zbendshape& b, float t);
