// The live animations of a 3D document as the workspace file keeps them, and
// back. The file holds, per animation, its name, first-frame time, one stop
// flag and title a frame, and its frame records (those behind the current
// frame, then those ahead), each with its fold, bend and pose entries; the
// entries name designs, folds and faces by number.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfolddesign;

// Replaces the scene's animation records by those of the live animations.
// A document without live designs or animations keeps the records it holds
// (read from a file and never restored, they are still its animations).
void storeanimationrecords(zdoc_tag* doc);

// Rebuilds the live animations from the scene's records, the designs they
// number being the given ones (in file order); entries of designs that are
// gone (nullptr or no longer in the design list) or of folds and faces the
// designs lack are dropped. Does nothing when the document already has live
// animations. The records are taken: the scene keeps none afterwards.
// Returns the number of animations made.
int restoreanimationrecords(zdoc_tag* doc, const std::vector<zfolddesign*>& designs);
