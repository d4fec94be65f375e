// Poses of designs in the frames of a 3D document's current animation:
// designs added to a scene whose frames move the scene get a pose in every
// frame, and designs pasted in lose theirs again.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct z3danimation;
struct z3dundostep;

// The animation frames are walked in: the current one, else the document's
// ordinary animation.
z3danimation* currentanimation(zdoc_tag* doc);
// When some frame of the current animation moves the scene away from where
// it stands now (by more than 0.01), the design gets a pose in every frame
// (its entry there, or a new one): its base face, visibility and present
// placement, its anchor moved by that frame's offset, marked as filled by
// an offset update.
void posenewdesign(zdoc_tag* doc, zfolddesign* design);
// The design and every one after it join the open step's added designs and
// are posed in the frames; the cached scene extent no longer holds.
void recordaddeddesigns(zdoc_tag* doc, zfolddesign* first, z3dundostep* undo);
// Every frame of the current animation forgets the design entries of the
// designs after the first count ones, and the edits pending since the
// current frame are let go.
void dropframeposes(zdoc_tag* doc, int count);
