// A copy of a design's faces and folds kept by a 3D undo step, so that an
// edit which re-forms the design's faces can be taken back and done again.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct z3dundostep;

struct zdesignsnapshot {
  zfolddesign* design = nullptr;  // the live design (not owned)
  zfoldface* faces = nullptr;     // owned copies, meshes and display data cleared
  zfold* folds = nullptr;         // owned copies, chained through the master link
  int16_t baseface = 0;           // the base face's number among the copies, from 1
  std::string filename;
  zdesignsnapshot* next = nullptr;
  ~zdesignsnapshot();
};

// A copy of the design's faces (with their outlines, holes and inside
// lines) and folds (re-pointed at the copied faces by place, with their
// bends); none without a design.
zdesignsnapshot* makedesignsnapshot(zfolddesign* design);
// The open step takes a snapshot of the design unless it holds one of the
// design already, and only while the step records designs (state 1 or 2).
// True when the step holds one afterwards.
bool recorddesignsnapshot(zdoc_tag* doc, zfolddesign* design);
// The live design and the snapshot trade faces and folds, so that applying
// it again goes back the other way; the design's glue flaps, con-lines and
// links (and the links of other designs glued along its folds) find their
// faces and folds again by number or place, and the design is folded once
// more with its copies. False when the design is no longer listed.
bool swapdesignsnapshot(zdoc_tag* doc, zdesignsnapshot* snapshot);
