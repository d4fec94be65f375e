// Fitting an animation frame by moving the scene under a fixed camera, and
// the picture of the folded designs that the conversion check looks at.
#pragma once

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

// The folded designs drawn off screen as wire frames, seen as the document
// keeps its view, within 1000 by 1000 pixels. With keep the image (the
// caller's); otherwise it is freed and the result is none. useopengl sets
// the back end for the call.
zimageitem* foldedimage3d(zdoc_tag* doc, zview_tag* view, bool keep, bool useopengl);
