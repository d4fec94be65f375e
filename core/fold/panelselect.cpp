// Selecting the line of a face that the panel tool grows a panel from: the
// outline line under the cursor (or a line between two picked points), then
// the face meeting it along that line.
#include <cmath>
#include <utility>

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelpartner.h"
#include "core/fold/panelsnappoints.h"
#include "core/fold/paneltoolpieces.h"
#include "core/fold/picklines.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kPi = 3.14159265f;
// A second point this close to the first gives no line.
constexpr float kSamePoint = 0.5f;
constexpr float kOn = 0.005f;

// The fold of the face that runs along the picked line, if any.
zfold* foldalong(const zpickline& r) {
  if (r.design == nullptr) return nullptr;
  const float dx = r.end[0] - r.start[0], dy = r.end[1] - r.start[1];
  const float l = std::hypot(dx, dy);
  if (!(l > 0.005f)) return nullptr;
  const auto off = [&](const float p[2]) { return std::fabs((p[0] - r.start[0]) * dy - (p[1] - r.start[1]) * dx) / l; };
  for (zfold* f = r.design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != r.face && f->secondface != r.face) continue;
    if (off(f->start) < 0.005f && off(f->end) < 0.005f) return f;
  }
  return nullptr;
}

bool onfold(const zpickline& r) { return foldalong(r) != nullptr; }

// A line lying along a straight edge of its face's outline widened to that
// whole edge, running the way it ran.
bool widentofaceedge(zpaneledge* e) {
  if (e->face == nullptr) return false;
  const float ux = e->end[0] - e->start[0], uy = e->end[1] - e->start[1];
  for (zitem* i = e->face->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->geom.radius > 0.0f) continue;
    const zgeomline& g = asline(i)->geom;
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (!(l > kOn)) continue;
    const auto on = [&](const float p[2]) {
      const float along = ((p[0] - g.startx) * dx + (p[1] - g.starty) * dy) / l;
      const float off = std::fabs((p[0] - g.startx) * dy - (p[1] - g.starty) * dx) / l;
      return off < kOn && along > -kOn && along < l + kOn;
    };
    if (!on(e->start) || !on(e->end)) continue;
    const bool same = ux * dx + uy * dy >= 0.0f;
    e->start[0] = same ? g.startx : g.endx;
    e->start[1] = same ? g.starty : g.endy;
    e->end[0] = same ? g.endx : g.startx;
    e->end[1] = same ? g.endy : g.starty;
    return true;
  }
  return false;
}

// The edge's face normal turned towards the eye, and the edge's cross
// direction with it.
void towardseye(const z3dcamera* camera, zpaneledge* f) {
  const float* w = f->normal;
  const float towards[3] = {camera->eye[0] - f->start3d[0], camera->eye[1] - f->start3d[1],
                            camera->eye[2] - f->start3d[2]};
  if (w[0] * towards[0] + w[1] * towards[1] + w[2] * towards[2] >= 0.0f) return;
  for (float& v : f->normal) v = -v;
  f->perp[0] = f->normal[1] * f->dir3d[2] - f->normal[2] * f->dir3d[1];
  f->perp[1] = f->normal[2] * f->dir3d[0] - f->normal[0] * f->dir3d[2];
  f->perp[2] = f->normal[0] * f->dir3d[1] - f->normal[1] * f->dir3d[0];
}

// Whether the face point lies on the record's line.
bool online(const zpickline& r, const float p[2]) {
  const float dx = r.end[0] - r.start[0], dy = r.end[1] - r.start[1];
  const float l2 = dx * dx + dy * dy;
  const float t = l2 > 0.0f ? ((p[0] - r.start[0]) * dx + (p[1] - r.start[1]) * dy) / l2 : 0.0f;
  if (t < -0.001f || t > 1.001f) return false;
  return std::hypot(r.start[0] + t * dx - p[0], r.start[1] + t * dy - p[1]) < kOn;
}

// The panel tool's points gathered for one pick are let go after it.
struct zsnappointsheld {
  zdoc_tag* doc;
  ~zsnappointsheld() { freepanelsnappoints(doc); }
};

int pick(zdoc_tag* doc, z3dcamera* camera, float tol, float x, float y, zpickline records[6]) {
  int n = picklines(doc, camera, tol, 0.0f, x, y, false, records);
  // A line just missed is taken with a looser tolerance.
  if (n == 0) n = picklines(doc, camera, 1.5f * tol, 0.0f, x, y, false, records);
  if (n > 0) completepicklines(camera, records, n);
  return n;
}

}  // namespace

int iSelectPanelLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int toolmode,
                          int kind) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr || !(tol > 0.0f) || !std::isfinite(tol)) return 0;
  // In tool mode the panel is shaped by the geometry tool: without one
  // there is nothing to shape it with.
  // A magnified window is picked in through the camera it is drawn with.
  z3dcamera* camera =
      wnd != nullptr && wnd->zoom > 0.0f && wnd->zoomcamera.distance > 0.0f ? &wnd->zoomcamera : &view->camera;
  const zsnappointsheld held{doc};
  if (toolmode != 0) collectpanelsnappoints(doc, camera, static_cast<float>(x), static_cast<float>(y), tol);
  if (toolmode != 0 && (s->paneldata == nullptr || s->paneldata->geomtool == nullptr)) return 0;
  if (toolmode == 0) kind = 7;
  zpickline records[6];
  const int n = pick(doc, camera, tol, static_cast<float>(x), static_cast<float>(y), records);
  clear3dselection(doc, &s->designselection);
  if (n == 0) return 0;
  // A pick at one of the tool's own points on the picked line (an end or
  // the middle of a line it picked before) snaps to that point.
  if (const zpanelsnappoint* p = nearestpanelsnappoint(doc);
      p != nullptr && p->face != nullptr && p->face == records[0].face && online(records[0], p->flat)) {
    records[0].snap[0] = p->flat[0];
    records[0].snap[1] = p->flat[1];
    records[0].near = 1;
  }
  const zpickline& r = records[0];
  // A plain panel grows from a free edge only; the geometry tool may also
  // reshape the panel already hanging on a fold.
  zfold* const fold = r.face != nullptr ? foldalong(r) : nullptr;
  if (r.face == nullptr || (toolmode == 0 && fold != nullptr)) return 0;
  // A pick near an end or the middle of the line is a point snap; elsewhere
  // on the line the line's middle is taken.
  const bool pointsnap = r.near != 0;
  // Kind 1 takes only a point: a pick elsewhere on the line selects nothing.
  if (!pointsnap && kind == 1) return 0;
  const int result = pointsnap && kind != 1 ? 2 : 1;
  zpaneltool* t = s->paneldata;
  const bool second = t != nullptr && t->secondpick != 0 && t->selected != 0;
  // The second point of a line is an end or the middle of a line too.
  if (second && !pointsnap) return 0;
  // The lines picked: the first, and in tool mode a line of another face
  // along it (two lines of one face give one).
  const auto lineof = [&](const zpickline& q) {
    zpaneledge e{};
    e.design = q.design;
    e.face = q.face;
    e.start[0] = q.start[0];
    e.start[1] = q.start[1];
    e.end[0] = q.end[0];
    e.end[1] = q.end[1];
    e.middle[0] = pointsnap ? q.snap[0] : (q.start[0] + q.end[0]) * 0.5f;
    e.middle[1] = pointsnap ? q.snap[1] : (q.start[1] + q.end[1]) * 0.5f;
    e.middlegiven = pointsnap ? 1 : 0;
    return e;
  };
  zpaneledge c[2] = {lineof(r), zpaneledge{}};
  int count = 1;
  if (toolmode != 0)
    for (int k = 1; k < n; ++k)
      if (records[k].face != nullptr && records[k].face != r.face && !onfold(records[k])) {
        c[1] = lineof(records[k]);
        count = 2;
        break;
      }
  if (second) {
    // Each line runs from the first pick to this one, on the face it was
    // picked on: new lines are matched to the old ones by their faces.
    const int old = t->nlines == 2 ? 2 : 1;
    zpaneledge l[2] = {t->edges[0], old == 2 ? t->edges[1] : zpaneledge{}};
    const auto on = [&](int ci, int li) { return ci < count && li < old && c[ci].face == l[li].face; };
    if (count == 2 && old == 2 && on(0, 0) && on(1, 1)) {
      // In order.
    } else if (count == 2 && old == 2 && on(0, 1) && on(1, 0)) {
      std::swap(c[0], c[1]);
    } else {
      if (!on(0, 0) && !on(0, 1) && !on(1, 0) && !on(1, 1)) return 0;
      // One line goes on: the new line on an old line's face, from that
      // old line.
      const bool useoldsecond = on(0, 1) || on(1, 1);
      if (on(1, 0) || on(1, 1)) c[0] = c[1];
      if (useoldsecond) l[0] = l[1];
      count = 1;
    }
    for (int k = 0; k < count; ++k) {
      const float gap = std::hypot(c[k].middle[0] - l[k].middle[0], c[k].middle[1] - l[k].middle[1]);
      if (k == 0 && gap < kSamePoint) return 0;
      c[k].start[0] = l[k].middle[0];
      c[k].start[1] = l[k].middle[1];
      c[k].end[0] = c[k].middle[0];
      c[k].end[1] = c[k].middle[1];
      c[k].middlegiven = 0;
    }
  }
  const zpaneledge& e = c[0];
  iInitPanelData_impl(doc, s->panelmode);
  t = s->paneldata;
  if (t == nullptr) return 0;
  const float lastpoint[2] = {e.middle[0], e.middle[1]};
  t->nlines = static_cast<int16_t>(count);
  for (int k = 0; k < 2; ++k) {
    t->edges[k] = k < count ? c[k] : zpaneledge{};
    if (k >= count) continue;
    refreshpaneledge(&t->edges[k]);
    towardseye(camera, &t->edges[k]);
  }
  t->face = e.face;
  t->design = e.design;
  t->existingfold = second ? nullptr : fold;
  t->refpt[0] = t->edges[0].middle[0];
  t->refpt[1] = t->edges[0].middle[1];
  // A line starting or ending inside its face (not on its outline) may
  // take a negative length: the panel then grows into the face.
  t->innerline = pointinface(e.face, e.start) || pointinface(e.face, e.end) ? 1 : 0;
  if (!(t->keepvalues != 0 && kind == 1)) t->width = std::hypot(e.end[0] - e.start[0], e.end[1] - e.start[1]);
  t->toolmode = static_cast<int16_t>(toolmode);
  t->pickkind = static_cast<int16_t>(kind);
  t->selected = 1;
  // A point snap starts a line the next pick ends; the pick that ends it
  // starts none.
  t->secondpick = pointsnap && !second ? 1 : 0;
  if (second) {
    t->refpt[0] = lastpoint[0];
    t->refpt[1] = lastpoint[1];
  }
  if (t->keepvalues == 0) {
    t->angle = t->startangle = kPi;
    t->pendingangle = -2.0f * kPi;
    t->length = 0.0f;
    t->anglestate = 0;
  }
  t->pairing = 0;
  t->secondstate = 0;
  t->joinangle = 0.0;
  t->foldangle = 0.0;
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 2; ++c) t->linemiddle[k][c] = k < count ? 0.5f * (t->edges[k].start[c] + t->edges[k].end[c]) : 0.0f;
  if (toolmode != 0) {
    // A single tool line stands on the whole edge of the face when it lies
    // on its outline; a line inside the face keeps its ends.
    if (count == 1 && t->innerline == 0 && widentofaceedge(&t->edges[0])) {
      refreshpaneledge(&t->edges[0]);
      towardseye(camera, &t->edges[0]);
    }
    // The tool's pieces at the line's width (and, on a fresh pick, the
    // tool's own length: a length of none would go into the tool and come
    // back as a panel without depth), and whether its first pieces are
    // centred on a line of their own.
    if (t->keepvalues == 0) taketoollength(doc);
    const int pieces = rebuildtoolpieces(doc, view, 0);
    t->piececentred[0] = pieces > 0 && toolpiececentred(t->panels[0].lists[0]) ? 1 : 0;
    t->piececentred[1] = pieces == 2 && t->piececentred[0] != 0 && toolpiececentred(t->panels[1].lists[0]) ? 1 : 0;
  }
  // Two picked lines are the panel's two edges already.
  if (count == 1) selectpanelpartner(doc);
  // The partner search may have turned the edge round: the hinge follows.
  setpanelframe(doc);
  return result;
}
