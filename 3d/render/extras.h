// What a 3D frame draws over its designs: fold lines and the selected
// folds, then the queue of thick lines the extras filled.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct z3dcamera;

// mode: 1 a window, 2 off screen; extrasarg above 0 asks an off-screen
// picture for its dimensions. sortflag is clear in edge passes and while
// the shadow setting leaves visibility to the hidden flags: then nothing.
void draw3dextras(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zwnddata_tag* wnd, int mode, int kind,
                  int extrasarg, bool sortflag, bool dropped, bool zoomed, bool playing);
// Queues the fold lines of every shown design, skipping the selected
// folds when asked.
void queuefoldlines(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, bool skipselected);

struct z3dstate;
// The construction lines of both lists over the scene (hidden by faces):
// selected ones magenta, the first list's in their rule type's plot
// colour, the second's orange.
void queueconlines(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera);
// The previews of the editing tools over the scene, in their order: the
// new or copied panel, the stretch's reference line, the construction line
// being placed, the drag plane, the array and collision guides, the glue
// flaps, the chosen tab and slot and the move's guides.
void queuetoolpreviews(zdoc_tag* doc, const z3dcamera* camera);
