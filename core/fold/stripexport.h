// Before an animation is written with flat faces only, every design whose
// bent faces animate is stood in for by a copy whose bent faces are cut
// into strips (stripfaces.h); afterwards the copies go again.
#pragma once

#include <utility>
#include <vector>

#include "core/fold/stripfaces.h"

struct z3danimation;
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// Set while copies stand in for the animated designs.
extern bool gstripexport;

struct zstripexport {
  z3danimation* previous = nullptr;   // the animation that was current
  z3danimation* converted = nullptr;  // the one driving the strip folds
  int previousframe = 0;              // the frame the old one stood at
  zfolddesign* firstcopy = nullptr;   // the copies follow it in the design list
  std::vector<zfolddesign*> listed;   // animated designs taken off stage
  int ncopied = 0;                    // master designs copied
  // What the animation bends, however much of it there is: one strip
  // record per bent face of a master, the distinct faces the frames'
  // bend entries name, and the designs they belong to.
  std::vector<zstriprecord> strips;
  std::vector<zfoldface*> bendentries;
  std::vector<zfolddesign*> animated;
  // Each animated design and the copy standing in for it.
  std::vector<std::pair<zfolddesign*, zfolddesign*>> substitutes;
};

// Gathers the bend entries of every frame of the current animation into
// the record (the masters' faces they stand for, the designs animated),
// then has the masters copied and their faces cut, and stands a copy of
// its own in for every animated design, which goes off stage. The
// animation, wound back to its start, is converted into one that turns
// the strip folds, which becomes current. The number of master designs
// copied; 0 without an animation, frames or bend entries.
int preparestripexport(zdoc_tag* doc, zstripexport* record);
// The face of the master that a bend entry's face stands for: the one
// sharing its face section, or the face itself in its own master.
zfoldface* stripmasterface(zfolddesign* master, zfoldface* face);
// The copy's faces get duplicates of the master's face sections under a
// design section of the copy's own place; the copy becomes its own master.
void copyfacesecs(zdoc_tag* doc, zfolddesign* master, zfolddesign* copy);
// Takes the converted animation and the copies away again, makes the old
// animation current at the frame it stood at, puts the designs back on stage, frees the
// record's strips and clears the flag.
void restorestripexport(zdoc_tag* doc, zstripexport* record);
// Every design one of whose folds a frame of the animation turns more than
// half a degree off its present angle is marked, and its face meshes and
// face points are made again. The number of designs marked.
int markanimateddesigns(zdoc_tag* doc, const z3danimation* anim);
// The marks taken off again, each marked design's face meshes made anew.
void rebuildmarkedmeshes(zdoc_tag* doc);
