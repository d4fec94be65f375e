#include "3d/render/extras.h"

#include <algorithm>
#include <cmath>

#include "3d/render/axes3d.h"
#include "3d/render/widgets3d.h"
#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "3d/render/dimsolids.h"
#include "3d/render/edgeoverlay.h"
#include "3d/render/overlays.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "3d/render/toolpreviews.h"
#include "3d/scene/snap3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/conlinegeometry.h"
#include "core/fold/conlines3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/toolrecords.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/geom/primitives.h"
#include "core/style/plotstyles.h"
#include "korvid/screendraw.h"

namespace {

constexpr uint32_t kSelectedFold = 0xFF00FFu;

// A fold end in the world, pulled toward the eye so that the line shows
// on the board's surface rather than inside it.
bool foldend(zfolddesign* d, zfoldface* face, const float p[2], const z3dcamera* camera, float out[3]) {
  zpt3 q, n;
  try {
    getfacepoint3d(d, face, p, &q, &n);
  } catch (...) {
    return false;
  }
  q = xformpt3d(q, d->transform);
  out[0] = q.x, out[1] = q.y, out[2] = q.z;
  const float angle = camera->viewangleinuse > 0.0f ? camera->viewangleinuse : camera->viewangle;
  foldlinepull(camera, 0.001f * angle, d, out);
  return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

void queuefold(zfolddesign* d, zfold* f, const z3dcamera* camera, uint32_t colour, int kind = 3) {
  if (f->firstface == nullptr) return;
  float a[3], b[3];
  if (!foldend(d, f->firstface, f->start, camera, a) || !foldend(d, f->firstface, f->end, camera, b)) return;
  queuethickline(camera, a, b, 2.0f, colour, kind);
}

// A bent or curved fold follows its bend's points on the first face, so
// that the line keeps to the board where the fold rounds or curves; any
// other fold is the line between its ends.
// A piece of kind 2 of a curved fold lies along its bend's second strip
// alone; the first strip is the neighbouring piece's.
void queuebentfold(zfolddesign* d, zfold* f, const z3dcamera* camera, uint32_t colour, int kind = 3) {
  const zbend* b = f->bend;
  const int before = thicklinequeue().count;
  const int first = b != nullptr && f->kind == 2 && b->nstrips >= 2 ? 1 : 0;
  for (int k = first; b != nullptr && f->firstface != nullptr && k < b->nstrips && k < 2; ++k) {
    const zbendstrip& strip = b->strips[k];
    float prev[3];
    bool have = false;
    for (int i = 0; i < strip.npoints && strip.points != nullptr; ++i) {
      const float p[2] = {strip.points[i].x, strip.points[i].y};
      float q[3];
      if (!foldend(d, f->firstface, p, camera, q)) {
        have = false;
        continue;
      }
      if (have) queuethickline(camera, prev, q, 2.0f, colour, kind);
      std::copy(q, q + 3, prev);
      have = true;
    }
  }
  if (thicklinequeue().count != before) return;
  // A fold that refers to a curved fold is placed on that fold's face,
  // which its own first face need not follow.
  if (f->kind == 4) {
    zfold* curve = nearestcurvefold(d, f);
    if (curve != nullptr && curve != f && curve->firstface != nullptr) {
      float a[3], e[3];
      if (foldend(d, curve->firstface, f->start, camera, a) && foldend(d, curve->firstface, f->end, camera, e))
        queuethickline(camera, a, e, 2.0f, colour, kind);
      return;
    }
  }
  queuefold(d, f, camera, colour, kind);
}

constexpr uint32_t kFeedbackColour = 0x6400u;
constexpr uint32_t kPreviewColour = 0x7F00u;
constexpr uint32_t kConlineColour = 0xFFBF00u;

// A closed ring of window points queued as thick lines in front of the
// scene.
void queuewindowring(const z3dcamera* camera, const float (*corners)[2], int n, float width) {
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    const float* a = corners[i];
    const float* b = corners[(i + 1) % n];
    appendtolisttail(newlinexy(a[0], a[1], b[0], b[1]), &lines, &tail);
  }
  windowlinestothick(camera, lines, width, 0.45f * camera->distance, kFeedbackColour);
  idelitemlist_impl(&lines);
}

// The window-selection rectangle (window pixels) and the snap line, queued
// over the scene in the feedback green.
void queuedragfeedback(const z3dstate* st, const zview_tag* view, const z3dcamera* camera) {
  if (st->rectdrag != 0) {
    const float* r = st->dragrect;
    const float corners[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
    queuewindowring(camera, corners, 4, 0.5f);
  }
  const z3dsnapline& l = snapline3d();
  if (st->snaplineon == 1 && l.view == view) {
    float ends[2][2];
    for (int e = 0; e < 2; ++e) {
      float v[3];
      worldtoview3d(camera, l.ends[e], v);
      z3dcamera k = *camera;
      viewtopixel3d(&k, v, &ends[e][0], &ends[e][1]);
    }
    if (ends[0][0] == ends[1][0] && ends[0][1] == ends[1][1]) {
      // Snapped to an end: a square around it.
      const float x = ends[0][0], y = ends[0][1];
      const float corners[4][2] = {{x - 4, y - 4}, {x + 4, y - 4}, {x + 4, y + 4}, {x - 4, y + 4}};
      if (std::isfinite(x) && std::isfinite(y)) queuewindowring(camera, corners, 4, 1.5f);
      return;
    }
    const float mid[3] = {(l.ends[0][0] + l.ends[1][0]) / 2, (l.ends[0][1] + l.ends[1][1]) / 2,
                          (l.ends[0][2] + l.ends[1][2]) / 2};
    for (const float* p : {l.ends[0], l.ends[1], mid}) queuemarker(camera, p, kMarkerSize, kFeedbackColour, 2);
    queuepixelline(camera, l.ends[0], l.ends[1], 1.5f, kFeedbackColour, 2);
  }
}

}  // namespace

void queueconlines(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera) {
  z3dstate* st = doc->foldmodel;
  z3dcamera cam = *camera;
  for (int list = 0; list < 2; ++list)
    for (const z3dconlinerec* l = st->conlines[list]; l != nullptr; l = l->next) {
      if (l->design == nullptr || l->face == nullptr || l->design->invisible != 0) continue;
      float a[3], b[3], n[3];
      conlineends(&cam, l, a, b, n);
      uint32_t colour = kConlineColour;
      if (conlineselected(doc, l)) {
        colour = kSelectedFold;
      } else if (list == 0) {
        const int rule = l->linekind > 0 && l->linekind != 99 ? l->linekind : 1;
        colour = view != nullptr ? static_cast<uint32_t>(igetplotstylecolor_impl(view, rule)) & 0xFFFFFFu : 0u;
      }
      queuepixelline(camera, a, b, 1.0f, colour, 3);
    }
}

void queuetoolpreviews(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  queueaddpanelpreview(st, camera);
  queuepanelsnappoints(st, camera);
  queuecopypanelpreview(st, camera);
  queuestretchpreview(doc, camera);
  // The construction line being placed.
  if (const z3dconlinetool* t = st->conlinedata; t != nullptr && t->previewing != 0)
    queuepixelline(camera, t->start3d, t->end3d, 1.3f, kPreviewColour, 2);
  drawdragplane(st, camera);
  queuearrayguides(st, camera);
  queueglueflaps(doc, camera);
  queuetabslotpreview(st, camera);
  if (st->guidecount > 0) queuedragguides(st, camera);
}

void queuefoldlines(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, bool skipselected) {
  z3dstate* st = doc->foldmodel;
  for (zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    if (d->invisible) continue;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      // A line that is not folded has no fold to show.
      if (f->items == nullptr || f->order == 1) continue;
      if (skipselected && foldselected(doc, d, f)) continue;
      const auto* item = static_cast<const zitemhdr*>(f->items);
      const uint32_t colour = view != nullptr ? static_cast<uint32_t>(igetplotstylecolor_impl(view, item->typecode)) : 0u;
      queuebentfold(d, f, camera, colour & 0xFFFFFFu);
    }
  }
}

void draw3dextras(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zwnddata_tag* wnd, int mode, int kind,
                  int extrasarg, bool sortflag, bool dropped, bool zoomed, bool playing) {
  if (!sortflag || doc == nullptr || doc->foldmodel == nullptr || camera == nullptr) return;
  z3dstate* st = doc->foldmodel;
  if (kind > 1 && extrasarg == 1 && wnd != nullptr && wnd->wantedges != 0) drawedgeoverlay(view, camera, wnd);
  clearthicklines();
  const bool pink = st->creasepink != 0;
  // A hidden-line window showing its traced edges takes the folds the edge
  // tree saw rather than every fold.
  const bool treefolds = st->viewmode == 4 && wnd != nullptr && wnd->wantedges != 0 && wnd->edgetree != nullptr;
  auto foldlines = [&](bool skipselected) {
    if (treefolds)
      queueedgetreefolds(view, camera, wnd);
    else
      queuefoldlines(doc, view, camera, skipselected);
  };
  // A playing animation moves the designs away from their boxes.
  if ((mode == 1 || extrasarg > 0) && !playing) {
    draw3ddimensions(doc, view, camera);
    drawselectionboxes(doc, camera, mode);
  }
  if (mode == 1) queueconlines(doc, view, camera);
  if (st->foldselection != nullptr || pink) {
    if (mode == 1) {
      for (const zselnode3d* n = st->foldselection; n != nullptr; n = n->next)
        if (n->fold != nullptr && n->design != nullptr && !n->design->invisible)
          queuebentfold(n->design, n->fold, camera, kSelectedFold, 2);
      foldlines(true);
    } else if (pink) {
      foldlines(false);
    }
  }
  if (mode == 1 && st->handlemode != 0) drawaxishandles(doc, camera);
  // A magnified part of the view has no room for the orientation axes.
  if (mode == 1 && st->axesflag != 0 && !zoomed) draworientationaxes(camera);
  if (mode == 1 && !playing) queuetoolpreviews(doc, camera);
  // A timer that ran out ends here; while a redraw is asked for the drag
  // feedback waits for the next frame.
  const int timer = renderstate().dragtimer;
  if (mode == 1 && timer == 3) {
    renderstate().dragtimer = 0;
  } else if (mode == 1 && timer != 2) {
    if (timer == 1 && !dropped) crosssectiondragline(doc, camera);
    queuedragfeedback(st, view, camera);
    boxsidedragline(doc, camera);
  }
  drawthicklinequeue(doc, camera);
  resetlights(doc, camera);
  if (mode == 1 && st->showlights != 0 && !zoomed) drawlightmarkers(doc, view, camera);
  if (mode == 1) st->extrasdrawn = 1;
}
