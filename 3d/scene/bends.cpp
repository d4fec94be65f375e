/*
 * Turns radii into bend angles, scores fold-to-meet candidates, keeps the state of two drag
 * overlays and edits the bends selected on panels. A click picks a panel, measures how far along
 * it the point lies and toggles the bend found there in the fold model's selection. The angle and
 * radius setters then work on that whole selection: they first test whether a bend would change,
 * and only then save an undo step, write the bend records and pose each design again. The
 * rectangle and box drags share one overlay state, so either asks for a capture only when it is
 * free.
 */
#include "3d/scene/bends.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/fittrack.h"
#include "3d/render/renderstate.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/pick3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {
constexpr float kPi = 3.14159265f;
}

// The bend turns by length / radius, taken off the flat angle pi: length 10 at radius 10 gives
// about 2.14, and at radius -10 about -2.14. A turn of pi or more is held at the closed end.
float bendanglefromradius(float length, float radius) {
  if (!std::isfinite(radius) || std::fabs(radius) < 0.005f) return kPi;
  if (!std::isfinite(length) || std::fabs(length) < 0.005f) return 3.124139f;
  const float x = std::fabs(length / radius);
  if (radius > 0) return std::max(kPi - std::min(x, kPi), 0.0f);
  // Bending the other way: the angle runs from -pi (flat) towards 0.
  return std::min(std::min(x, kPi) - kPi, -1.745329e-7f);
}

bool bendanglediffers(float stored, float wanted) {
  // Near 0 the limit is finer, so that 0 and the closed backward angle of about -1.7e-7 still
  // count as different; 1e-5 would treat them as equal.
  const float limit = std::fabs(wanted) < 1e-4f ? 1e-8f : 1e-5f;
  return std::fabs(stored - wanted) >= limit;
}

float foldtomeetweight(float angle) {
  if (!std::isfinite(angle)) return 1e6f;
  double a = std::fmod(static_cast<double>(angle), 2.0 * kPi);
  if (a > kPi) a -= 2.0 * kPi;
  if (a < -kPi) a += 2.0 * kPi;
  if (a > 0) return static_cast<float>(0.01 * a);
  if (a >= -kPi / 2) return static_cast<float>(0.02 * -a);
  if (a < -kPi / 2) return 0.03141593f;
  return 0.0f;
}

void turnaboutline(const float p[3], const float p0[3], const float p1[3], float angle, float out[3]) {
  double k[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double l = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
  // A line without length has no direction to turn about, so the point is returned unmoved;
  // written this way round, the test catches NaN as well.
  if (!(l > 1e-9)) {
    for (int i = 0; i < 3; ++i) out[i] = p[i];
    return;
  }
  for (double& c : k) c /= l;
  // The offset is taken before out is written, so out may be the same array as p.
  const double v[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
  const double c = std::cos(angle), s = std::sin(angle);
  const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const double cr[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
  // Rodrigues' rotation: the part of v along the line stays, the part across it turns.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(p0[i] + v[i] * c + cr[i] * s + k[i] * kv * (1 - c));
}

float choosefoldtomeet(const float middle[3], const float f1a[3], const float f1b[3], const float cand1[4],
                       const float target[3], const float* f2a, const float* f2b, const float* cand2, float* a,
                       float* b) {
  float best = 1e11f;
  *a = cand1[0];
  *b = 0.0f;
  // The second fold counts only when both its ends and its candidates are given; otherwise the
  // target stays put and b is 0.
  const bool two = f2a != nullptr && f2b != nullptr && cand2 != nullptr;
  for (int i = 0; i < 4; ++i) {
    float m[3];
    turnaboutline(middle, f1a, f1b, cand1[i], m);
    for (int j = 0; j < (two ? 4 : 1); ++j) {
      const float bj = two ? cand2[j] : 0.0f;
      float t[3] = {target[0], target[1], target[2]};
      if (two) turnaboutline(target, f2a, f2b, bj, t);
      const float d = std::hypot(m[0] - t[0], m[1] - t[1], m[2] - t[2]);
      // The added ones keep both factors at work: without them an exact hit would cost 0 at any
      // angle. At distance 0, folding 90 degrees forwards costs about 1.0157 and backwards 1.0314.
      const float cost = (foldtomeetweight(cand1[i]) + (two ? foldtomeetweight(bj) : 0.0f) + 1.0f) * (d + 1.0f);
      // On equal costs the earlier candidate stays. A NaN cost never wins, so if all are NaN the
      // result is the first candidate with b at 0.
      if (cost < best) {
        best = cost;
        *a = cand1[i];
        *b = bj;
      }
    }
  }
  return best;
}

// Returns 1 only on the call that claims the overlay; later calls of the same drag just move the
// corners and return 0.
int iSetRectangleDrag_impl(zdoc_tag* doc, void*, int on, int x1, int y1, int x2, int y2) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  s->rectdrag = static_cast<int16_t>(on);
  if (on) {
    int result = 0;
    // A capture is asked for only while nothing else holds the picture.
    if (s->dragoverlay == 0 && renderstate().dragtimer == 0 && s->ftmmode == 0) {
      s->dragoverlay = 1;
      result = 1;
    }
    s->dragrect[0] = static_cast<float>(x1);
    s->dragrect[1] = static_cast<float>(y1);
    s->dragrect[2] = static_cast<float>(x2);
    s->dragrect[3] = static_cast<float>(y2);
    return result;
  }
  if (s->dragoverlay > 0) iClearDragBitmap_impl(doc);
  return 0;
}

void iset3DBBoxDrag_impl(int p1[2], int p2[2], int p3[2], int p4[2], int p5[2], void* label) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  s->bboxdrag = 1;
  // Stored in the order the drawing walks them.
  const int* pts[5] = {p1, p3, p2, p4, p5};
  for (int i = 0; i < 5; ++i) {
    // A missing point is stored as 0, 0 so that no corner of an earlier box remains.
    s->bboxpts[i][0] = pts[i] != nullptr ? pts[i][0] : 0;
    s->bboxpts[i][1] = pts[i] != nullptr ? pts[i][1] : 0;
  }
  const char* text = static_cast<const char*>(label);
  std::strncpy(s->bboxlabel, text != nullptr ? text : "", sizeof s->bboxlabel - 1);
  // strncpy leaves no terminator when the text fills its count, so the last byte is set here and a
  // long label is cut.
  s->bboxlabel[sizeof s->bboxlabel - 1] = '\0';
  if ((s->dragoverlay == 0 || s->dragoverlay == 3) && renderstate().dragtimer == 0) s->dragoverlay = 1;
}

// Returns the drag flag as it stood before, so a caller can tell whether a box was being shown.
int iclear3DBBoxDrag_impl() {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  const int was = s->bboxdrag;
  // The overlay was drawn over a kept picture: that picture goes with it.
  if (was != 0) freedragbitmap3d(doc);
  s->bboxdrag = 0;
  s->bboxlabel[0] = '\0';
  return was;
}

#include <cstdlib>

#include "core/fold/bendpose.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/gluegroups.h"

// The result is a bit, 1 << b for bend b, ready to serve as a selection mask. With limits 10 and
// 25, distance 5 gives 1, 15 gives 2 and 30 gives 4; without a second limit, 30 gives 2.
int bendatdistance(const float* record, float distance) {
  if (record == nullptr) return 1;
  const bool first = record[0] >= 0.005f, second = record[1] >= 0.005f;
  // A first zone that never ends covers the whole panel.
  if (!first || distance <= record[0]) return 1;
  if (!second || distance <= record[1]) return 2;
  return 4;
}

bool togglebendselection(z3dstate* s, zfolddesign* design, zfoldface* face, int mask) {
  auto& list = s->bendselection;
  auto it = std::find_if(list.begin(), list.end(), [&](const z3dstate::zbendsel& e) { return e.face == face; });
  if (it == list.end()) {
    if ((mask & 7) != 0) addbendentry(design, face, &list)->mask = static_cast<int16_t>(mask & 7);
  } else {
    // Exclusive or flips just the given bends: a mask of 3 toggled with 1 leaves 2, and toggling 2
    // then empties it and drops the entry.
    it->mask = static_cast<int16_t>(it->mask ^ (mask & 7));
    if (it->mask == 0) list.erase(it);
  }
  s->selshown = 1;
  return !list.empty();
}

namespace {

// A record holds two zone limits, then the angles of the three bends from index 2; a panel without
// a record counts as flat.
float storedbendangle(const zfoldface* face, int b) {
  return face->bendrecord != nullptr ? face->bendrecord[2 + b] : kPi;
}

// One undo step holding every selected panel's bend record as it is; a
// mouse action that already made its step adds none.
void recordbends(zdoc_tag* doc, z3dstate* s, zbendrec* marker) {
  if (marker != nullptr && marker->inaction != 0) {
    if (marker->recorded != 0) return;
    marker->recorded = 1;
  }
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return;
  for (const auto& e : s->bendselection) {
    // A panel without a record is saved as flat with no limits, the same values a new record
    // starts with below.
    zundobend b{e.design, e.face, {0.0f, 0.0f, kPi, kPi, kPi}};
    if (e.face->bendrecord != nullptr) std::memcpy(b.record, e.face->bendrecord, sizeof b.record);
    undo->bends.push_back(b);
  }
  trim3dundo(doc);
}

// Every selected bend takes the angle the function gives it; the faces'
// bend records are made when missing, and each design touched is posed
// again once.
template <class Angle>
void applybendangles(zdoc_tag* doc, z3dstate* s, zbendrec* marker, Angle angleof) {
  // The undo step must be made before the loop, which overwrites the angles it has to keep.
  recordbends(doc, s, marker);
  std::vector<zfolddesign*> designs;
  for (const auto& e : s->bendselection) {
    // A reference to the face's own pointer, so a record allocated here belongs to the face from
    // then on.
    float*& r = e.face->bendrecord;
    if (r == nullptr) {
      r = static_cast<float*>(std::malloc(5 * sizeof(float)));
      if (r == nullptr) continue;
      r[0] = r[1] = 0.0f;
      r[2] = r[3] = r[4] = kPi;
    }
    for (int b = 0; b < 3; ++b)
      if ((e.mask & (1 << b)) != 0) r[2 + b] = angleof(e.face, b);
    releasefacenode(doc, e.design, e.face);
    if (std::find(designs.begin(), designs.end(), e.design) == designs.end()) designs.push_back(e.design);
  }
  for (zfolddesign* d : designs) {
    // A glued body drawn as one no longer shows the panel's new bend.
    leavegluegroup(doc, d, 0);
    updatebendfaces(doc, d);
    refolddesignfaces(doc, d);
  }
  dropdragbitmap(doc);
}

}  // namespace

// Uses the same measure as the record's limits, so the result can go straight to bendatdistance. A
// panel without bend data gives 0.
float panelbenddistance(const zfoldface* face, const float flat[2]) {
  const zfacebend* t = face != nullptr ? face->facebend : nullptr;
  if (t == nullptr) return 0.0f;
  const float dx = flat[0] - t->origin[0], dy = flat[1] - t->origin[1];
  // A cone's zones run out from its apex; a cylinder's across its axis, the
  // way the rolled points are laid.
  if (t->cone) return std::hypot(dx, dy);
  return -(dx * t->across[0] + dy * t->across[1]);
}

// Both limits count from the panel's origin, so the middle zone is their difference: limits 10 and
// 25 on a width of 40 give 10, 15 and 15. Without a first limit, bend 0 has the whole width and
// the others 0.
float bendzonelength(const zfoldface* face, int b) {
  const float* r = face != nullptr ? face->bendrecord : nullptr;
  const float width = face != nullptr && face->facebend != nullptr ? std::fabs(face->facebend->width) : 0.0f;
  const float l1 = r != nullptr && r[0] >= 0.005f ? r[0] : 0.0f;
  const float l2 = r != nullptr && r[1] >= 0.005f ? r[1] : 0.0f;
  float length = 0.0f;
  if (b == 0) length = l1 > 0.0f ? l1 : width;
  else if (b == 1) length = l1 > 0.0f ? (l2 > 0.0f ? l2 : width) - l1 : 0.0f;
  else length = l1 > 0.0f && l2 > 0.0f ? width - l2 : 0.0f;
  // Limits lying beyond the width would give a negative length, which is held at 0.
  return std::isfinite(length) ? std::max(length, 0.0f) : 0.0f;
}

void beginbendaction(zbendrec* marker) {
  if (marker == nullptr) return;
  marker->inaction = 1;
  // Clearing this lets the next change open a new undo step instead of joining that of the
  // previous action.
  marker->recorded = 0;
}

void endbendaction(zbendrec* marker) {
  if (marker == nullptr) return;
  marker->inaction = 0;
  marker->recorded = 0;
}

bool setselectedbendangles(zdoc_tag* doc, float angle, zbendrec* marker) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || !std::isfinite(angle)) return false;
  bool changed = false;
  for (const auto& e : s->bendselection)
    for (int b = 0; b < 3; ++b)
      if ((e.mask & (1 << b)) != 0 && std::fabs(storedbendangle(e.face, b) - angle) > 1e-5f) changed = true;
  // Leaving here keeps a call that changes nothing from adding an undo step or posing designs
  // again.
  if (!changed) return false;
  applybendangles(doc, s, marker, [&](const zfoldface*, int) { return angle; });
  return true;
}

// Each bend gets its own angle from its zone's length: at radius 10, zones of 10 and 15 take about
// 2.14 and 1.64. Writing angles leaves the limits alone, so the lengths stay the same while the
// bends are set.
bool setselectedbendradius(zdoc_tag* doc, float radius, zbendrec* marker) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  bool changed = false;
  for (const auto& e : s->bendselection)
    for (int b = 0; b < 3; ++b)
      if ((e.mask & (1 << b)) != 0 &&
          bendanglediffers(storedbendangle(e.face, b), bendanglefromradius(bendzonelength(e.face, b), radius)))
        changed = true;
  if (!changed) return false;
  applybendangles(doc, s, marker,
                  [&](const zfoldface* f, int b) { return bendanglefromradius(bendzonelength(f, b), radius); });
  iClearShadow_impl(doc);
  return true;
}

int iSetBendAngle_impl(zdoc_tag* doc, zbendrec* marker, int mode, float degrees) {
  // The shadow goes first with this mode, whether or not a bend moves.
  if (mode == 2 && doc != nullptr && doc->foldmodel != nullptr) iClearShadow_impl(doc);
  // Bends store radians, so 90 degrees arrives as about 1.5708.
  return setselectedbendangles(doc, degrees * 0.01745329f, marker) ? 1 : 0;
}

void iSetBendRadius_impl(zdoc_tag* doc, zbendrec* marker, float radius) { setselectedbendradius(doc, radius, marker); }

// Returns whether any bend is selected afterwards. A negative position or a miss leaves the
// selection as it was and reports just that.
int iSelectBendPanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  const int had = s->bendselection.empty() ? 0 : 1;
  if (y < 0 || x < 0) return had;
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  float flat[2];
  if (!pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), &design, &face, flat) ||
      face->bendshaped == 0 || face->facebend == nullptr)
    return had;
  const int mask = bendatdistance(face->bendrecord, panelbenddistance(face, flat));
  const int result = togglebendselection(s, design, face, mask) ? 1 : 0;
  // The next paint draws the panel's new highlight.
  releasefacenode(doc, design, face);
  // A copy draws from faces of its own kept beside its master's, and a
  // later member of a texture group from its group's: all go.
  if ((design->masterp != nullptr && design->masterp != design) || design->groupindex > 0) releasefacenodes(design);
  dropdragbitmap(doc);
  return result;
}

int iClearSelectBend_impl(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  const int had = s->bendselection.empty() ? 0 : 1;
  const std::vector<z3dstate::zbendsel> was = std::move(s->bendselection);
  // A moved-from vector has no promised content, so it is emptied explicitly; the releases below
  // must find no bend selected.
  s->bendselection.clear();
  // The panels drop their highlight at the next paint, as they took it.
  for (const z3dstate::zbendsel& e : was) {
    if (e.design == nullptr || e.face == nullptr) continue;
    releasefacenode(doc, e.design, e.face);
    if ((e.design->masterp != nullptr && e.design->masterp != e.design) || e.design->groupindex > 0)
      releasefacenodes(e.design);
  }
  if (had != 0) dropdragbitmap(doc);
  return had;
}
