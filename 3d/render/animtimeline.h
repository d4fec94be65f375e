// The timeline of a 3D animation: adding frames, playing and positioning
// between them, reversing, the frame queries, and the release of the
// renderer's animation context.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zplayrec;
struct z3dchange;
struct z3danimation;
struct zfolddesign;

// Adds a frame to the document's plain animation: 2 when the present state
// became the start frame, 1 when the pending edits became the frame, 0 for
// an empty frame; -1 without a 3D state.
int addframe3d(zdoc_tag* doc);
// One step of a play: the time t in seconds from the start, or below 0 for
// real time from the view's stamp. Without a view the result is 1 while a
// frame is under way and 0 when one was completed; with a view it is the
// position (frames, fractional while under way). No frame to go to: the
// target.
float playstep3d(zdoc_tag* doc, zplayrec* play, float t);
// The designs between the start record (the state at the frame reached)
// and the next frame's record at the fraction f (0 to 1).
void interpolateframe3d(zdoc_tag* doc, const z3dchange* start, const z3dchange* next, float f);
// Frees what a play record holds (the designs stay where the play left them).
void endplay3d(zplayrec* play);
// The renderer calls this when a frame is finished: a release of the
// animation context asked for while it drew is done now.
void finishpendingcontextrelease();

// A translation the fit of an animation put on the scene, spread over the
// frames after the current one (before it with forward false): the k-th
// takes the share of the run's time still to come after it, up to the
// next frame marked for fitting, where it has faded to nothing; with no
// mark in the run every frame takes all of it. The frames' own offsets
// grow by their shares.
void spreadframeoffset(z3danimation* anim, const float translation[3], bool forward);

// The design the animation moves least (the fewest frames turning it;
// among those the largest, each fold change counting a little against it;
// the first on ties); every
// frame's offset and the animation's own point become the move of that
// design's centre from the start frame, so that a design added later can
// be carried along with it. None without designs.
zfolddesign* choosestilldesign(zdoc_tag* doc, z3danimation* anim);
