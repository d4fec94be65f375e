/*
 * Keeps one copy of a 3D window's pixels in the shared render state and decides, frame by frame,
 * whether it can stand in for drawing the scene. The document's dragoverlay carries the request: 1
 * asks for a picture, 2 says one is held, 3 asks for a drop. dragbitmapframe acts on it and on
 * dragtimer, which must be 0 for a grab; when it returns true, blitdragbitmap can copy the picture
 * back. Small helpers fill the background and reset the camera's lens.
 */
#include "3d/render/dragbitmap.h"

#include <chrono>
#include <new>

#include "3d/render/camera.h"
#include "3d/render/overlays.h"
#include "3d/render/renderstate.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"
#include "platform/base/rasterdc.h"

namespace {

uint32_t steadymilliseconds() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days; compare two times by
  // unsigned subtraction.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

qb::RasterDC* heldpicture() { return static_cast<qb::RasterDC*>(renderstate().dragbitmap); }

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

}  // namespace

uint32_t (*gdragclock)() = steadymilliseconds;

void freedragbitmap3d(zdoc_tag* doc) {
  zglrenderstate& s = renderstate();
  delete heldpicture();
  s.dragbitmap = nullptr;
  s.dragwnd = nullptr;
  if (z3dstate* st = stateof(doc)) {
    if (st->dragoverlay <= 2) st->dragoverlay = 0;
  }
}

// After a view change the picture no longer shows the view: it goes, and
// the next paint draws the scene.
void dropdragbitmap(zdoc_tag* doc) {
  freedragbitmap3d(doc);
  renderstate().dragtimer = 3;
  if (z3dstate* st = stateof(doc)) st->dragoverlay = 3;
}

// A drop that only happens when a picture was held, so that an edit made
// while nothing is dragged leaves the next paint as it was.
void dropdragbitmapifany3d(zdoc_tag* doc) {
  if (renderstate().dragbitmap != nullptr) dropdragbitmap(doc);
}

// Unlike dropdragbitmap this leaves dragtimer alone, so a timer at 0 still allows a new picture
// once dragoverlay is 1 again.
int iClearDragBitmap_impl(zdoc_tag* doc) {
  freedragbitmap3d(doc);
  if (z3dstate* st = stateof(doc)) st->dragoverlay = 3;
  return 1;
}

int iClear3DBitmapDrag_impl() {
  zglrenderstate& s = renderstate();
  s.dragtimer = 2;
  s.dragtime = gdragclock();
  return 1;
}

bool grabdragbitmap(zdoc_tag* doc, zwnddata_tag* wnd) {
  if (wnd == nullptr || wnd->dc == nullptr || wnd->width <= 0 || wnd->height <= 0) return false;
  freedragbitmap3d(doc);
  // A width of 101 gives 104; the blit below fills the first 101 columns.
  const int width = (wnd->width + 3) / 4 * 4;
  auto* picture = new (std::nothrow) qb::RasterDC(width, wnd->height);
  if (picture == nullptr) return false;
  picture->bitblt(0, 0, wnd->width, wnd->height, wnd->dc, 0, 0, qb::kBlitSrcCopy);
  zglrenderstate& s = renderstate();
  s.dragbitmap = picture;
  s.dragwnd = wnd;
  if (z3dstate* st = stateof(doc)) st->dragoverlay = 2;
  return true;
}

void blitdragbitmap(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int width, int height) {
  qb::RasterDC* picture = heldpicture();
  if (picture == nullptr || wnd == nullptr || wnd->dc == nullptr) return;
  wnd->dc->bitblt(0, 0, width, height, picture, 0, 0, qb::kBlitSrcCopy);
  drawdragoverlays(wnd->dc, doc, view, wnd);
}

void dragbitmapsize(int* width, int* height) {
  const qb::RasterDC* picture = heldpicture();
  *width = picture != nullptr ? picture->width() : 0;
  *height = picture != nullptr ? picture->height() : 0;
}

bool dragbitmapframe(zdoc_tag* doc, zwnddata_tag* wnd, int mode, bool reset, bool* dropped) {
  zglrenderstate& s = renderstate();
  z3dstate* st = stateof(doc);
  *dropped = false;
  const bool zoomed = mode == 1 && wnd != nullptr && wnd->zoom > 0;
  if (zoomed && s.dragtimer == 0) s.dragtimer = 1;
  if (reset) {
    freedragbitmap3d(doc);
    if (s.dragtimer == 2) s.dragtimer = 0;
  } else if (st != nullptr && st->dragoverlay == 3) {
    freedragbitmap3d(doc);
    // freedragbitmap3d leaves a 3 standing, so it is cleared here; otherwise each later frame
    // would drop again.
    st->dragoverlay = 0;
    st->snaplineon = 0;
    *dropped = true;
  } else if (s.dragtimer == 2) {
    *dropped = true;
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFF00 to 0x100 is 512 ms, within
    // the 600, so the picture goes. After that it is kept and the timer moves to 3.
    if (gdragclock() - s.dragtime <= kDragRedrawWindow) {
      freedragbitmap3d(doc);
    } else {
      s.dragtimer = 3;
    }
  } else if (mode == 1 && st != nullptr && st->dragoverlay == 1 && s.dragtimer == 0 && !zoomed) {
    grabdragbitmap(doc, wnd);
  }
  // A grab just made above has set dragoverlay to 2, so the same frame already copies the picture
  // back.
  if (mode == 1 && st != nullptr && st->dragoverlay == 2 && !zoomed && s.dragbitmap != nullptr) {
    if (s.dragwnd == wnd) return true;
    freedragbitmap3d(doc);
  }
  return false;
}

void fillbackground(const z3dcamera* camera, qb::DeviceContext* dc) {
  if (camera == nullptr || dc == nullptr) return;
  // The lowest byte is red: 0x336699 fills with red 0x99, green 0x66, blue 0x33.
  const uint32_t c = camera->background;
  dc->fillrect(qb::dcrect{0, 0, camera->words[0], camera->words[1]},
               qb::rgbcolor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  dc->flush();
}

void resetcameralens(z3dcamera* camera) {
  if (camera == nullptr) return;
  camera->roll = 0.0f;
  camera->viewangle = camera->viewangleinuse = kDefaultViewAngle;
  camera->fixedfov = kDefaultViewAngle;
  placeeye(camera);
}

void resetcameralens(zview_tag* view) {
  if (view != nullptr) resetcameralens(&view->camera);
}
