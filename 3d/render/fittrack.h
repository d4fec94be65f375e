// The view angle an animation shows at each frame when it is fitted to the
// scene: fitted at the key frames, carried between them in frame time.
#pragma once

#include <functional>
#include <vector>

#include "core/fold/foldscene.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct z3danimation;

// The current animation's track filled when it is not yet (its state 0, or
// a key frame without a value): each key frame fitted, the other frames
// interpolated; state 3 when there is nothing to fit. True when the key
// values were recomputed. The document ends at the frame it was at.
bool framefittrack(zdoc_tag* doc, zview_tag* view, int fit);
// The view's camera fitted at each of the first count frames that is a key
// frame; the camera of the one standing farthest from the scene is kept.
void fitkeyframes(zdoc_tag* doc, z3danimation* anim, zview_tag* view, int count);
// Frames 1 .. count - 1 visited in turn, the faces placed for each and the
// collector called; the document ends at frame 1.
void visitframes(zdoc_tag* doc, const std::function<void(zdoc_tag*, int)>& collect);
// A bend entry (face, design) appended at the end of a bend list such as
// the bend selection; the entry, valid until the list grows again.
z3dstate::zbendsel* addbendentry(zfolddesign* design, zfoldface* face, std::vector<z3dstate::zbendsel>* list);
