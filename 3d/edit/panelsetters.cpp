// The panel tool's values: its angle, the geometry tool and the names of
// the tool variables that take the width and the length, the length typed
// or dragged, and the direction the panel grows in from its line.
#include "3d/edit/panelsetters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/panelapply.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelring.h"
#include "core/fold/paneltoolpieces.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"

namespace {

constexpr float kPi = 3.14159265f;
// Angles below this stand for "no angle".
constexpr float kLeastAngle = -3.1416028f;

zpaneltool* toolof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->paneldata : nullptr;
}

float unitscaleof(const zdoc_tag* doc) {
  return doc != nullptr && doc->unitscale > 0.0f && std::isfinite(doc->unitscale) ? doc->unitscale : 1.0f;
}

// Copies at most seven characters and the terminator.
void putname(char out[8], const char* name) {
  std::memset(out, 0, 8);
  if (name != nullptr) std::strncpy(out, name, 7);
}

bool tvar(zdoc_tag* tool, const char* name, float* value) {
  return tool != nullptr && name[0] != '\0' && varexists(tool, name) && getrealvarbyname(tool, name, value) != 0;
}

void unit3(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int k = 0; k < 3; ++k) v[k] /= l;
}

float toolangle(const zpaneltool* t) { return t->anglemode == 1 ? t->angle : kPi; }

zfolddesign* masterdesign(zfolddesign* d) { return d != nullptr && d->masterp != nullptr ? d->masterp : d; }

// A face's place in its design's list, from 1; 0 when it is not there.
int32_t facenumber(const zfolddesign* d, const zfoldface* face) {
  int32_t n = 1;
  for (const zfoldface* f = d != nullptr ? d->facelist : nullptr; f != nullptr; f = f->next, ++n)
    if (f == face) return n;
  return 0;
}
zfoldface* facenumbered(zfolddesign* d, int32_t n) {
  zfoldface* f = d != nullptr && n > 0 ? d->facelist : nullptr;
  while (f != nullptr && --n > 0) f = f->next;
  return f;
}
int32_t foldnumber(const zfolddesign* master, const zfold* fold) {
  int32_t n = 1;
  for (const zfold* f = master != nullptr ? master->foldlist : nullptr; f != nullptr; f = f->masterlink, ++n)
    if (f == fold) return n;
  return 0;
}
zfold* foldnumbered(zfolddesign* master, int32_t n) {
  zfold* f = master != nullptr && n > 0 ? master->foldlist : nullptr;
  while (f != nullptr && --n > 0) f = f->masterlink;
  return f;
}

// Whether the newest undo step is the one the tool's last panel went into.
bool madestepstands(const zdoc_tag* doc, const zpaneltool* t) {
  const z3dstate* s = doc->foldmodel;
  const z3dundostep* step = s->undohead;
  return t->madestep != nullptr && s->undoopen == 0 && step == t->madestep && step->snapshots != nullptr &&
         step->snapshots == t->madesnapshot;
}

// The tool's last panel is taken back through its undo step, so that the
// panel made next replaces it. The step hands the designs the copies of
// their faces and folds it kept, and the faces the tool names go with the
// step when the next one drops it: the tool takes the copies standing in
// their places instead. Should one of them not be found, the step is done
// again, which gives the tool its own faces back, and the answer is false.
bool takebackmadepanel(zdoc_tag* doc, zpaneltool* t) {
  zcurrentdoc current(doc);
  if (apply3dundo(0) == 0) return false;
  zfoldface* faces[2] = {nullptr, nullptr};
  bool found = true;
  for (int k = 0; k < 2; ++k) {
    if (t->edges[k].design == nullptr) continue;
    faces[k] = facenumbered(t->edges[k].design, t->madeedgefaces[k]);
    found = found && faces[k] != nullptr;
  }
  zfoldface* face = facenumbered(t->design, t->madeface);
  zfold* fold = t->existingfold != nullptr ? foldnumbered(masterdesign(t->design), t->madefold) : nullptr;
  found = found && (t->face == nullptr || face != nullptr) && (t->existingfold == nullptr || fold != nullptr);
  t->madestep = t->madesnapshot = nullptr;
  if (!found) {
    apply3dundo(1);
    return false;
  }
  for (int k = 0; k < 2; ++k)
    if (t->edges[k].design != nullptr) {
      t->edges[k].face = faces[k];
      refreshpaneledge(&t->edges[k]);
    }
  if (t->face != nullptr) t->face = face;
  t->existingfold = fold;
  return true;
}

}  // namespace

bool preparepanelsides(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return false;
  t->nsides = t->toolmode != 0 && t->nlines == 2 && t->edges[1].design != nullptr ? 2 : 1;
  zpanelside ring[4];
  const bool round = t->toolmode != 0 && t->nsides == 1 && t->ring != 0 && t->npanels == 4 &&
                     panelring(doc, t->edges[0], true, ring);
  if (round) t->nsides = 4;
  else t->ring = 0;
  for (int k = 0; k < 4; ++k) {
    zpanelside& side = t->sides[k];
    side = zpanelside{};
    if (k >= t->nsides) continue;
    side.edge = round ? ring[k].edge : t->edges[k];
    if (round && k == 0) side.edge = t->edges[0];
    refreshpaneledge(&side.edge);
    // The panel goes away from the face's material.
    if (side.edge.side == 0) panellineside(&side.edge);
    // A tool piece centred on a line of its own stands where the line was
    // picked, not on the middle of the whole edge the line widened to.
    if (!round && k < 2 && t->toolmode != 0 && t->piececentred[k] != 0) {
      side.usebase = 1;
      side.base[0] = t->linemiddle[k][0];
      side.base[1] = t->linemiddle[k][1];
    }
  }
  paneledgedirections(doc);
  t->edgelength = t->width;
  t->panellength = t->length;
  t->checkedangle = t->anglemode == 1 ? t->angle : kPi;
  t->fallbackangle = kPi;
  t->freeside = 0;
  return round;
}

void paneledgedirections(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return;
  for (int k = 0; k < 4; ++k) {
    zpanelside& s = t->sides[k];
    if (s.edge.design == nullptr) continue;
    const float a = k == 0 || s.angle == 0.0f ? toolangle(t) : s.angle;
    float dir[3];
    if (paneledgedirection(s.edge, a, dir))
      for (int i = 0; i < 3; ++i) s.paneldir[i] = dir[i];
  }
}

bool paneledgedirection(const zpaneledge& edge, float angle, float out[3]) {
  zpaneledge e = edge;
  if (e.design == nullptr || e.face == nullptr || !std::isfinite(angle)) return false;
  refreshpaneledge(&e);
  if (e.side == 0) panellineside(&e);
  const float dx = e.end[0] - e.start[0], dy = e.end[1] - e.start[1];
  const float l = std::hypot(dx, dy);
  if (!(l > 0.005f)) return false;
  // Away from the material: to the right of the line when the material is
  // on its left (side 1), else to its left.
  const float s = e.side == 1 ? 1.0f : -1.0f;
  const float mid[2] = {0.5f * (e.start[0] + e.end[0]), 0.5f * (e.start[1] + e.end[1])};
  const float off[2] = {mid[0] + s * dy / l, mid[1] - s * dx / l};
  zpt3 a{}, b{}, n{};
  getfacepoint3d(e.design, e.face, mid, &a, &n);
  getfacepoint3d(e.design, e.face, off, &b, &n);
  float v[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  unit3(v);
  const float* w = e.normal;
  const float c = std::cos(angle), si = std::sin(angle);
  for (int k = 0; k < 3; ++k) out[k] = -(v[k] * c + w[k] * si);
  unit3(out);
  return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

void iSetPanelAngle_impl(zdoc_tag* doc, int flat, float angle) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return;
  t->angle = angle;
  if (flat > 0) {
    t->angle = kPi;
    t->anglemode = 2;
  } else if (!(angle >= kLeastAngle)) {
    // Below the least angle (or no number): the panel goes back to flat.
    t->angle = kPi;
    t->anglemode = 0;
  } else {
    t->anglemode = 1;
  }
  // The hinge frame keeps the new angle for the drags that follow.
  if (t->edges[0].design != nullptr) setpanelframe(doc);
}

void iSetPanelWidthVars_impl(zdoc_tag* doc, const char* width, const char* length) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return;
  putname(t->widthvar1, width);
  putname(t->widthvar2, length);
}

void iSetPanelGeomTool_impl(zdoc_tag* doc, zview_tag* view, zdoc_tag* tool) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return;
  t->geomtool = tool;
  if (tool == nullptr) return;
  const float u = unitscaleof(doc);
  tool->unitscale = u;
  zfolddesign* d = t->design;
  if (d == nullptr) return;
  const float cal = d->caliper(), il = d->reals3[2];
  setrealvarbyname(tool, "CAL", cal / u);
  setrealvarbyname(tool, "IL", il / u);
  setrealvarbyname(tool, "OG", (cal - il) / u);
  // The smallest radius step the tool rounds to: whole millimetres, else a
  // sixteenth of an inch for thick board and a thirty-second for thin.
  setrealvarbyname(tool, "CRRV", u == 1.0f ? 1.0f : (cal > 3.0f ? 0.0625f : 0.03125f));
  setrealvarbyname(tool, "HRRV", 0.0f);
  setrealvarbyname(tool, "SRRV", 0.0f);
  setrealvarbyname(tool, "GRAIN", static_cast<float>(d->grain));
  const float dim = doc->foldmodel->dimsize / u;
  for (const char* n : {"ASIZE", "DSIZE", "TSIZE"}) setrealvarbyname(tool, n, dim);
  float side = 0.0f;
  t->side = tvar(tool, "SIDE", &side) && side > 0.0f ? 1 : 0;
  float len = 0.0f;
  if (t->widthvar2[0] == '\0') return;
  if (t->keepvalues == 0 && tvar(tool, t->widthvar2, &len)) t->length = len * u;
  // A plain panel keeps its rectangle; a tool panel's pieces follow the tool.
  if (t->toolmode != 0) rebuildtoolpieces(doc, view, 1);
}

int iSetPanelLength_impl(zdoc_tag* doc, zview_tag* view, float v, zpaneltoolstate state, int changed) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return 0;
  const int s = static_cast<int>(state);
  if ((s == 0 && t->widthtyped != 0) || (s == 1 && t->lengthtyped != 0)) return 1;
  // A length that is no number changes nothing.
  if (!std::isfinite(v) || s < 0 || s > 7) return 0;
  if (s == 1 || s == 4) {
    t->negative = v < 0.0f && t->innerline != 0 ? 1 : 0;
    if (t->innerline == 0 && (t->toolmode != 0 || t->anglemode <= 1)) v = std::fabs(v);
  }
  const float u = unitscaleof(doc);
  if (s == 6 || s == 7) {
    if (!(s == 6 && t->keepvalues != 0)) {
      float w = 0.0f, l = 0.0f;
      if (tvar(t->geomtool, t->widthvar1, &w)) t->width = w * u;
      if (tvar(t->geomtool, t->widthvar2, &l)) t->length = l * u;
    }
    if (t->toolmode == 0) t->length = v;
  } else {
    if (s == 1 || s == 4 || t->toolmode == 0) t->length = v;
    else if (s == 0 || s == 3) t->width = v;
    else t->length2 = v;
    if (t->toolmode != 0 && t->geomtool != nullptr) {
      if (s == 3 && t->widthvar1[0] != '\0') setrealvarbyname(t->geomtool, t->widthvar1, v / u);
      if (s == 4 && t->widthvar2[0] != '\0') setrealvarbyname(t->geomtool, t->widthvar2, v / u);
    }
  }
  t->changedvalue = static_cast<int16_t>(changed);
  if (t->design == nullptr) return 0;
  float dir[3];
  if (paneledgedirection(t->edges[0], toolangle(t), dir))
    for (int k = 0; k < 3; ++k) t->direction[k] = dir[k];
  for (int k = 0; k < 3; ++k) {
    t->corner1[k] = t->edges[0].start3d[k] + t->length * t->direction[k];
    t->corner2[k] = t->edges[0].end3d[k] + t->length * t->direction[k];
  }
  // A tool panel takes its outline from the tool at the new values; a
  // refresh reads them back from the tool.
  if (t->toolmode != 0) rebuildtoolpieces(doc, view, s >= 6 ? 1 : 0);
  if (s < 6) {
    t->modified = 1;
    t->snapline = doc->foldmodel->snaplineon;
    if (s == 3) t->widthtyped = 1;
    if (s == 4) t->lengthtyped = 1;
  }
  if ((s == 1 || s == 4) && t->anglestate == 2) {
    if (t->pendingangle > kLeastAngle) t->startangle = t->pendingangle;
    return 2;
  }
  if (s <= 5) return 1;
  // Giving the length again replaces the panel made last, when its undo
  // step is still the newest; else a panel is made as for a refresh.
  if (s == 7 && madestepstands(doc, t) && !takebackmadepanel(doc, t)) {
    // The last panel stays as it was.
    for (zpanelnew& p : t->panels)
      for (zitem*& l : p.lists) idelitemlist_impl(&l);
    t->npanels = 0;
    return 0;
  }
  // The panel is made as it stands now.
  t->modified = 0;
  // Where the tool's faces and fold stand before the panel changes their
  // designs, for a later length given again.
  int32_t edgefaces[2] = {};
  for (int k = 0; k < 2; ++k) edgefaces[k] = facenumber(t->edges[k].design, t->edges[k].face);
  const int32_t facenow = facenumber(t->design, t->face);
  const int32_t foldnow = foldnumber(masterdesign(t->design), t->existingfold);
  const z3dundostep* headbefore = doc->foldmodel->undohead;
  const bool ownstep = doc->foldmodel->undoopen == 0;
  // The ring's pieces are balanced against its sides' own edges.
  if (preparepanelsides(doc)) rebuildtoolpieces(doc, view, 1);
  // Without a tool (or with one that made nothing) the panel is a plain
  // rectangle.
  if (t->toolmode == 0 || t->npanels == 0) t->prepared = 0;
  // A panel the tool refuses (its message pending) is a failed commit.
  const bool quiet = msgok();
  const bool refused = applypaneltool(doc) == 0 && quiet && !msgok();
  const z3dundostep* head = doc->foldmodel->undohead;
  t->madestep = t->madesnapshot = nullptr;
  if (!refused && ownstep && head != nullptr && head != headbefore && head->snapshots != nullptr) {
    t->madestep = head;
    t->madesnapshot = head->snapshots;
    for (int k = 0; k < 2; ++k) t->madeedgefaces[k] = edgefaces[k];
    t->madeface = facenow;
    t->madefold = foldnow;
  }
  for (zpanelnew& p : t->panels)
    for (zitem*& l : p.lists) idelitemlist_impl(&l);
  t->npanels = 0;
  return refused ? 0 : 1;
}

namespace {

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether the panel's second edge is one the pointer may move the panel to:
// a partner edge found for a single line, on the far side of the hinge, that
// the pairing leaves free.
bool choosablesides(const zpaneltool* t) {
  return t->nlines == 1 && t->secondstate == 2 && t->edges[1].design != nullptr && t->edges[1].face != nullptr &&
         t->lock == 0 && (t->pairing == 1 || t->pairing == 2);
}

}  // namespace

float iDragPanelLength_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, zpaneltoolstate state, int x, int y,
                            float step, float tolerance) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr || view == nullptr || t->design == nullptr) return 0.0f;
  const int s = static_cast<int>(state);
  if (s < 0 || s > 5) return 0.0f;
  z3dcamera* camera = &view->camera;
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  // The hinge frame follows the edge, which moves with its design.
  if (!setpanelframe(doc, false)) return 0.0f;
  panelrotation(doc, s, camera, mx, my);
  const bool fixed = s == 2 || s == 5;
  // Two picked points on one spot stand for the pointer.
  const float apart[3] = {t->picked[1][0] - t->picked[0][0], t->picked[1][1] - t->picked[0][1],
                          t->picked[1][2] - t->picked[0][2]};
  const bool topoint = t->pointpick == 1 && std::sqrt(dot3(apart, apart)) < 0.005f;
  // Where the pointer (or the picked point) lies in the plane of the panel
  // through its edge point; false when the ray runs along the plane.
  const auto target = [&](const float origin[3], const float normal[3], float out[3]) {
    if (topoint) {
      for (int k = 0; k < 3; ++k) out[k] = t->picked[0][k];
      return true;
    }
    return pickonplane(camera, origin, normal, mx, my, out);
  };
  float hit[3];
  if (!fixed && t->lengthtyped == 0 && choosablesides(t)) {
    // The pointer takes the panel to the side it points to.
    float other[3];
    if (paneledgedirection(t->edges[1], toolangle(t), other) && target(t->point3d, t->rotated, hit)) {
      const float q[3] = {hit[0] - t->point3d[0], hit[1] - t->point3d[1], hit[2] - t->point3d[2]};
      if (dot3(q, other) > dot3(q, t->unit1)) {
        std::swap(t->edges[0], t->edges[1]);
        if (!setpanelframe(doc, false)) return 0.0f;
        panelrotation(doc, s, camera, mx, my);
      }
    }
  }
  float along[3], normal[3];
  if (fixed) {
    // The second length keeps the direction the panel was given and never
    // changes sides.
    float l = std::sqrt(dot3(t->direction, t->direction));
    if (!(l > 0.5f)) {
      for (int k = 0; k < 3; ++k) t->direction[k] = t->unit1[k];
      l = 1.0f;
    }
    for (int k = 0; k < 3; ++k) along[k] = t->direction[k] / l;
    const float* a = t->axis;
    normal[0] = a[1] * along[2] - a[2] * along[1];
    normal[1] = a[2] * along[0] - a[0] * along[2];
    normal[2] = a[0] * along[1] - a[1] * along[0];
    unit3(normal);
  } else {
    // The panel frame: its direction away from the hinge and its normal.
    for (int k = 0; k < 3; ++k) {
      along[k] = t->unit1[k];
      normal[k] = t->rotated[k];
      t->direction[k] = t->unit1[k];
    }
  }
  if (!target(t->point3d, normal, hit)) return 0.0f;
  const float q[3] = {hit[0] - t->point3d[0], hit[1] - t->point3d[1], hit[2] - t->point3d[2]};
  const bool across = s == 0 || s == 3;
  const float* dir = across ? t->axis : along;
  const float raw = dot3(q, dir);
  float value = across ? 2.0f * std::fabs(raw) : raw;
  if (!across && t->panelmode == 1 && t->offset != 0.0f) value = std::fabs(value);
  // The length snaps to whole steps when the snapped end still lies under
  // the pointer; a negative length (a panel growing into its face) is left
  // as it is.
  const bool snaps = across || value >= 0.0f || fixed || t->freeside != 0;
  if (step > 0.0f && std::isfinite(step) && snaps) {
    const float snapped = std::copysign(std::round(std::fabs(value) / step) * step, value);
    const float move = across ? 0.5f * (snapped - value) * (raw < 0.0f ? -1.0f : 1.0f) : snapped - value;
    const float end[3] = {hit[0] + move * dir[0], hit[1] + move * dir[1], hit[2] + move * dir[2]};
    float px[2];
    projectpoint3d(camera, end, px);
    if (std::hypot(px[0] - mx, px[1] - my) <= tolerance) value = snapped;
  }
  doc->foldmodel->dragfield = 1;
  return std::isfinite(value) ? value : 0.0f;
}
