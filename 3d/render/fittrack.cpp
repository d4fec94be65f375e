/*
 * Fills in the view angle of an animation's frames from fits made at its key frames, and steps a
 * document through its frames. framefittrack first settles how far back the camera has to stand,
 * then fits an angle at each key frame and lastly interpolates by frame durations. Fitting needs
 * the document moved to the frame and refolded, so these functions share its current frame:
 * framefittrack returns to the one it started at, visitframes ends at the first.
 */
#include "3d/render/fittrack.h"

#include <vector>

#include "3d/render/basefaceplot.h"
#include "3d/render/scenefit.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

constexpr float kFitMargin = 0.3f;
// A stored angle at or below this counts as not yet computed.
constexpr float kNoValue = 1e-5f;

int viewwidth(const zview_tag* v) { return v->winwidth > 0 ? v->winwidth : 640; }
int viewheight(const zview_tag* v) { return v->winheight > 0 ? v->winheight : 480; }

z3danimation* current(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return nullptr;
  if (s->curanim == nullptr) s->curanim = findanimation(doc, 0);
  return s->curanim;
}

// durations[j]: the time from frame j to frame j + 1. The records behind
// the current frame lead back (nearest first), those ahead lead on.
std::vector<float> framedurations(const z3danimation* a) {
  // Frames count from 1, so slot 0 stays unused; a frame without a record keeps the duration 0.
  std::vector<float> d(static_cast<size_t>(a->framecount) + 2, 0.0f);
  std::vector<float> behind;
  for (const z3dchange* r = a->behind; r != nullptr; r = r->next) behind.push_back(r->duration);
  int j = 1;
  // Reversed to get back to frame order: at frame 3, with 5 and 4 behind and 7 ahead, d[1] = 4,
  // d[2] = 5 and d[3] = 7.
  for (auto it = behind.rbegin(); it != behind.rend() && j <= a->framecount; ++it) d[static_cast<size_t>(j++)] = *it;
  for (const z3dchange* r = a->ahead; r != nullptr && j <= a->framecount; r = r->next) d[static_cast<size_t>(j++)] = r->duration;
  return d;
}

}  // namespace

void fitkeyframes(zdoc_tag* doc, z3danimation* a, zview_tag* view, int count) {
  if (doc == nullptr || a == nullptr || view == nullptr || a->frametable == nullptr) return;
  bool found = false;
  z3dcamera kept{};
  for (int k = 1; k <= count && k <= a->framecount; ++k) {
    if (a->frametable[k].scaletofit == 0) continue;
    gotoframe(doc, k);
    // The faces have to stand as in frame k before the fit, or the camera would be fitted to the
    // pose before it.
    refoldall(doc);
    setcamera3d(doc, view, viewwidth(view), viewheight(view), 1, kFitMargin);
    if (!found || view->camera.distance > kept.distance) kept = view->camera;
    found = true;
  }
  if (found) view->camera = kept;
}

bool framefittrack(zdoc_tag* doc, zview_tag* view, int fit) {
  z3danimation* a = current(doc);
  // State 1 means the track is filled, 3 that there is nothing to fit; the track is worked out
  // again once the state has been set to something else.
  if (a == nullptr || view == nullptr || a->viewstate == 1 || a->viewstate == 3) return false;
  const int count = a->framecount;
  zframeinfo* t = frametable(a);
  if (t == nullptr) return false;
  bool anykey = false, recompute = a->viewstate == 0;
  for (int k = 1; k <= count; ++k)
    if (t[k].scaletofit != 0) {
      anykey = true;
      // One key frame without an angle is enough to have all key frames fitted again.
      recompute = recompute || t[k].viewangle <= kNoValue;
    }
  if (!anykey || count <= 1) {
    a->viewstate = 3;
    return false;
  }
  const int here = currentframe(a);
  if (recompute) {
    // Comes before the angles, since with fit 0 they are found for the camera place that this call
    // leaves in the view.
    fitkeyframes(doc, a, view, count);
    for (int k = 1; k <= count; ++k) {
      if (t[k].scaletofit == 0) continue;
      gotoframe(doc, k);
      refoldall(doc);
      // A view that keeps its place during playback is fitted by moving
      // the scene under it; only its opening angle changes.
      if (fit != 0) {
        setcamera3d(doc, view, viewwidth(view), viewheight(view), 1, kFitMargin);
      } else {
        fitframebymovingscene(doc, &view->camera, true);
      }
      t[k].viewangle = view->camera.viewangle;
    }
    gotoframe(doc, here);
  }
  std::vector<zfitentry> track(static_cast<size_t>(count) + 1);
  for (int k = 1; k <= count; ++k) track[static_cast<size_t>(k)] = {t[k].scaletofit, t[k].viewangle};
  const std::vector<float> durations = framedurations(a);
  interpolatefittrack(track.data(), durations.data(), count);
  for (int k = 1; k <= count; ++k) t[k].viewangle = track[static_cast<size_t>(k)].angle;
  a->viewstate = 1;
  view->fitstate = 0;
  return recompute;
}

void prepareframeviews(zdoc_tag* doc, zview_tag* view, int use) { framefittrack(doc, view, use); }

void visitframes(zdoc_tag* doc, const std::function<void(zdoc_tag*, int)>& collect) {
  z3danimation* a = current(doc);
  if (a == nullptr) return;
  for (int k = 1; k < a->framecount; ++k) {
    gotoframe(doc, k);
    refoldall(doc);
    if (collect) collect(doc, k);
  }
  gotoframe(doc, 1);
}

z3dstate::zbendsel* addbendentry(zfolddesign* design, zfoldface* face, std::vector<z3dstate::zbendsel>* list) {
  if (list == nullptr) return nullptr;
  z3dstate::zbendsel e;
  e.face = face;
  e.design = design;
  list->push_back(e);
  return &list->back();
}
