/*
 * Frames folded designs for a camera in two opposite ways. fitframebymovingscene leaves the
 * camera's target and distance alone, shifts the designs and what goes with them, and changes the
 * view angle; it sums the shifts of its passes so that the box and the current animation can
 * follow. foldedimage3d leaves the designs where they are, fits the view's camera to a picture,
 * draws that offscreen, and then puts back the camera, the fit state and the drawing backend.
 */
#include "3d/render/scenefit.h"

#include <cmath>

#include "3d/render/animtimeline.h"
#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "3d/render/dims3d.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/foldsave.h"
#include "3d/render/pipeline.h"
#include "3d/render/viewvars.h"
#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"

namespace {

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void movescene(zdoc_tag* doc, const float d[3], bool shadow) {
  shiftdesigns(doc, doc->foldmodel->designlist, d[0], d[1], d[2]);
  movedims3d(doc, d[0], d[1], d[2]);
  if (shadow) moveshadowgrid3d(doc, d[0], d[1], d[2]);
}

}  // namespace

void fitframebymovingscene(zdoc_tag* doc, z3dcamera* c, bool withshadow) {
  if (doc == nullptr || doc->foldmodel == nullptr || c == nullptr) return;
  z3dstate* s = doc->foldmodel;
  float box[6];
  if (!designsextent3d(doc, box)) return;
  // The negated middle of the box: a box from 2 to 6 along x gives a shift of -4. This first move
  // is not counted in total, which sums just the passes below.
  const float centre[3] = {-(box[0] + box[3]) / 2, -(box[1] + box[4]) / 2, -(box[2] + box[5]) / 2};
  if (!finite3(centre)) return;
  movescene(doc, centre, false);
  setviewmatrix(c);
  const bool shadow = withshadow && s->shadowmode == 1;
  if (shadow) {
    clearshadowgrid(doc);
    buildshadowgrid(doc);
  }
  const int width = c->words[0] > 0 ? c->words[0] : 100, height = c->words[1] > 0 ? c->words[1] : 100;
  float total[3] = {0, 0, 0};
  // In perspective a move changes depths and with them the projected extent, so more rounds are
  // run. Each pass measures under the angle and matrix left by the one before.
  const int passes = c->perspective != 0 ? 5 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    zsize_tag e;
    float nearest = 0.0f;
    if (!viewextent3d(doc, c, 3, &e, &nearest)) break;
    // The extent's middle, at the target's depth, goes onto the target.
    float v[3], p[3];
    // View coordinates keep depth in v[1], which stays the target's own; the extent's x and y
    // belong to v[0] and v[2].
    worldtoview3d(c, c->target, v);
    v[0] += (e.xmin + e.xmax) / 2;
    v[2] += (e.ymin + e.ymax) / 2;
    viewtoworld3d(c, v, p);
    const float d[3] = {c->target[0] - p[0], c->target[1] - p[1], c->target[2] - p[2]};
    if (!finite3(d)) break;
    movescene(doc, d, shadow);
    for (int k = 0; k < 3; ++k) total[k] += d[k];
    const double w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    if (w > 0 && h > 0 && c->distance > 0) {
      const double t = std::tan(c->viewangle / 2.0);
      // o is the share of the view height the extent takes at the target's distance, r the same
      // for the width. With t = 0.5, distance 100 and h = 50, o is 0.5; if r is smaller the new
      // half-angle tangent is 0.5 x 1.006 x 0.5 = 0.2515.
      const double o = h / (c->distance * 2.0 * t);
      const double r = (w / h) * o * height / width;
      const double fov = 2.0 * std::atan(std::fmax(o, r) * 100.6 / 100.0 * t);
      if (std::isfinite(fov) && fov > 0) c->viewangle = c->viewangleinuse = static_cast<float>(fov);
    }
    setviewmatrix(c);
  }
  movebbox3d(doc, total[0], total[1], total[2]);
  s->bboxpending = 0;
  if (z3danimation* a = s->curanim; a != nullptr) {
    for (int k = 0; k < 3; ++k) a->curoffset[k] += total[k];
    spreadframeoffset(a, total, false);
    spreadframeoffset(a, total, true);
  }
}

zimageitem* foldedimage3d(zdoc_tag* doc, zview_tag* view, bool keep, bool useopengl) {
  if (doc == nullptr || view == nullptr || doc->foldmodel == nullptr) return nullptr;
  z3dstate* s = doc->foldmodel;
  if (doc->rootsection != nullptr) {
    deletedocsection(doc, "FOLDED");
    clearmsg();
  }
  readviewsettings3d(doc, doc, &view->camera);
  setperspective(doc, view, view->camera.perspective, 0.5f);
  view->winwidth = view->winheight = 1000;
  setcamera3d(doc, view, 1000, 1000, 1, 0.3f);
  float aw = 0, ah = 0;
  iget3dviewaspect_impl(doc, view, &aw, &ah);
  clearmsg();
  int w = 0, h = 0;
  foldedpicturesize(aw, ah, &w, &h);
  // The view is lent to the picture with its camera narrowed to the
  // picture's shape and fitted without margin, then given back.
  const z3dcamera kept = view->camera;
  const int16_t keptfit = view->fitstate;
  view->camera.words[0] = view->camera.words[1] = 1000;
  narrowfovtoaspect(&view->camera, w, h);
  view->winwidth = w;
  view->winheight = h;
  fitcamera3d(doc, &view->camera, w, h, 1, 0.0f);
  s->viewmode = 2;
  s->alternateedges = static_cast<int16_t>(useopengl ? 1 : 0);
  // The backend is a global setting, so it is read before the switch and put back after the
  // drawing.
  const int backend = getuseopengl();
  setuseopengl(useopengl ? 1 : 0);
  zimageitem* image = offscreen3dimage(doc, view, w, h, nullptr, kRenderImage);
  setuseopengl(backend);
  view->camera = kept;
  view->fitstate = keptfit;
  // The size returns to the 1000 set above, not to that on entry; viewmode and alternateedges keep
  // the values set here.
  view->winwidth = view->winheight = 1000;
  // With keep the caller takes over the image. Without it null comes back whether or not the
  // drawing succeeded.
  if (keep) return image;
  destroyimageitem(&image);
  return nullptr;
}
