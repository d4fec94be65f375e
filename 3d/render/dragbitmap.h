// The picture of a 3D window kept while the user drags over it, so that a
// paint during the drag copies it back instead of drawing the scene, and
// the plain background helpers.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct z3dcamera;
namespace qb {
class DeviceContext;
}

// The millisecond clock the drag timer reads; tests may set their own.
extern uint32_t (*gdragclock)();
constexpr uint32_t kDragRedrawWindow = 600;

// Run at the start of a frame of mode 1 (a window) or 2: whether the frame
// only copies the held picture back; *dropped tells whether the extras must
// know that the picture was just dropped.
bool dragbitmapframe(zdoc_tag* doc, zwnddata_tag* wnd, int mode, bool reset, bool* dropped);
// Takes the window's picture: width rounded up to a multiple of 4.
bool grabdragbitmap(zdoc_tag* doc, zwnddata_tag* wnd);
void blitdragbitmap(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int width, int height);
// The held picture's size, 0 x 0 when none.
void dragbitmapsize(int* width, int* height);
// Drops the picture; the overlay flag goes back to none unless a drop is
// already asked for.
void freedragbitmap3d(zdoc_tag* doc);
// Drops the picture as a view change does (the next paint draws the scene),
// but only when one is held.
void dropdragbitmapifany3d(zdoc_tag* doc);

// Fills the camera's size of the device with its background colour.
void fillbackground(const z3dcamera* camera, qb::DeviceContext* dc);
// Roll 0, a 30 degree field of view, the eye placed again.
void resetcameralens(zview_tag* view);
void resetcameralens(z3dcamera* camera);
