// Fitting an animation frame by moving the scene under a fixed camera, and
// the picture of the folded designs that the conversion check looks at
// (foldedimage3d, one of the renderer's services the core declares).
#pragma once

#include "core/fold/render3d.h"

struct zdoc_tag;
struct zview_tag;
struct zimageitem;
struct z3dcamera;

// The scene is centred on the origin and then moved under the camera until
// its middle stands at the target; the field of view widens or narrows to
// take it in with a small margin, distance and target staying. With
// withshadow (and a floor shadow shown) the shadow is made again and goes
// along. The move is handed on to the current animation and its frames.
void fitframebymovingscene(zdoc_tag* doc, z3dcamera* camera, bool withshadow);
