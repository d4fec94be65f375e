/*
 * Gives the panels of a closure the bends and hinge values they need to fold past one another. The
 * three set-up routines share one indexing: request, outline, frame and matched points of a panel
 * have the same index. In mode 2 a flap is cut off its panel through splitpanel; in other modes
 * flapacross looks it up behind an existing seam fold. The flap is then curled by setfaceflex,
 * which ignores a flap that was not found. Angles, hinge values and flex records are noted in the
 * undo step before they change, and new steps must keep that order.
 */
#include "core/fold/closureflaps.h"

#include <algorithm>
#include <cmath>

#include "core/fold/faceparts.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/undo3d.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPif = 3.1415927f;
constexpr float kDegree = 0.01745329f;

// The first item speaks for the whole fold; later items are not looked at.
bool firstisseam(const zfold* f) {
  return f->items != nullptr && f->items->type == ITEM_LINE && asline(f->items)->typecode == 101;
}

// The face across the last seam fold bordering the panel face.
zfoldface* flapacross(const zfolddesign* d, const zfoldface* face) {
  zfoldface* flap = nullptr;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (!firstisseam(f)) continue;
    if (f->firstface == face) flap = f->secondface;
    else if (f->secondface == face) flap = f->firstface;
  }
  return flap;
}

void setvalues(z3dundostep* undo, zfolddesign* d, zfold* f, float fvalue, float svalue) {
  if (f == nullptr) return;
  recordfold(undo, d, f);
  f->angle2 = fvalue;
  f->value3 = svalue;
}

// Walking by the address of the link lets the head of the list be removed like any other fold. The
// removed fold's own link is cleared so that it no longer points into the list; a fold not found
// is left alone.
void unlinkmaster(zfolddesign* d, zfold* fold) {
  for (zfold** at = &d->foldlist; *at != nullptr; at = &(*at)->masterlink) {
    if (*at == fold) {
      *at = fold->masterlink;
      fold->masterlink = nullptr;
      return;
    }
  }
}

// The panel split along a-b (panel frame) moved sideways by the offset; the
// new flap face, none when the cut does not divide the panel.
zfoldface* splitpanel(zdoc_tag* doc, zfolddesign* d, zfoldface* face, zcoord_tag a, zcoord_tag b, float offset,
                      bool mirrored, const ztransform_tag& frame, const zitem* outline, zfold** made) {
  // The split is handed a copy, so the caller's outline stays intact for later use, and what
  // remains of the copy is freed here.
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  zfoldface* flap = splitflapface(doc, d, face, a, b, offset, mirrored, &frame, &copy, made);
  idelitemlist_impl(&copy);
  return flap;
}

float topof(const zitem* outline) {
  zsize_tag e{};
  itemlistextent(outline, &e);
  return e.ymax;
}

}  // namespace

// A start angle of pi means flat. The negative start of the lock closure, about -3.08, also lies
// below the limit and so counts as flexed.
bool faceflexed(const zfoldface* face) {
  return face != nullptr && face->bendrecord != nullptr && face->bendrecord[kFlexStart] < kFlexedBelow;
}

void setfaceflex(z3dundostep* undo, zfolddesign* design, zfoldface* face, float halflen, float length, float start,
                 float end) {
  if (face == nullptr) return;
  // The undo note comes before newfaceangles, so it is taken while the face still has its earlier
  // state. The record is tested again afterwards because it may still be missing.
  pushflexundo(undo, design, face);
  newfaceangles(face);
  if (face->bendrecord == nullptr) return;
  float* r = face->bendrecord;
  r[kFlexHalfLength] = halflen;
  r[kFlexLength] = length;
  r[kFlexStart] = start;
  r[kFlexEnd] = end;
  r[kFlexRest] = kPif;
}

void setuplockclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* d, zclosurereq* q, zitem** outlines,
                      const ztransform_tag* frames, const zmatchedpoints* matched, int mode) {
  // The curl length follows the board: a caliper of 0.5 gives 5.25, and an offset of 0.4 * 5.25 =
  // 2.1 for the cuts of the panels after panel 1.
  const float r = 10.5f * d->caliper();
  zfoldface* flaps[kClosurePanels] = {};
  if (mode == 2) {
    // The two further folds of panel 1 are out of the fold list while the panels are split. They
    // are put back below, attached to the new flap if there is one.
    zfold* first = otherfoldofface(d, q[1].face, q[1].hinge, nullptr);
    zfold* second = first != nullptr ? otherfoldofface(d, q[1].face, q[1].hinge, first) : nullptr;
    if (first != nullptr) unlinkmaster(d, first);
    if (second != nullptr) unlinkmaster(d, second);
    for (int i = 1; i < kClosurePanels; ++i) {
      // The cut runs between points 2 and 1, so fewer than three matched points leave the panel
      // whole and its flap null.
      if (matched[i].count < 3) continue;
      flaps[i] = splitpanel(doc, d, q[i].face, matched[i].points[2], matched[i].points[1], i == 1 ? 0.0f : 0.4f * r,
                            false, frames[i], outlines[i], nullptr);
    }
    for (zfold* f : {first, second}) {
      if (f == nullptr) continue;
      if (flaps[1] != nullptr) f->firstface = flaps[1];
      appendnode(f, &d->foldlist);
    }
  } else {
    for (int i = 2; i < kClosurePanels; ++i) flaps[i] = flapacross(d, q[i].face);
  }
  // Panel 1 is itself curled, while the later panels curl through their flaps; panel 0 gets hinge
  // values but no flex.
  setfaceflex(undo, d, q[1].face, r / 2.0f, r, -3.0834150f, 2.9088821f);
  if (q[1].hinge != nullptr) {
    recordfold(undo, d, q[1].hinge);
    q[1].hinge->angle = 1.5707964f;
  }
  for (int i = 2; i < kClosurePanels; ++i) setfaceflex(undo, d, flaps[i], r / 2.0f, r, 2.8507047f, -2.8507047f);
  const float values[kClosurePanels][2] = {{-0.4f, 0.4f}, {0.5f, -0.5f}, {-0.1f, 0.1f}, {-0.1f, 0.1f}};
  for (int i = 0; i < kClosurePanels; ++i) setvalues(undo, d, q[i].hinge, values[i][0], values[i][1]);
}

void setuptuckclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* d, zclosurereq* q, zitem** outlines,
                      const ztransform_tag* frames, const zmatchedpoints* matched, bool mirrored, int mode) {
  const float t = d->caliper();
  float h = 0.0f;
  if (matched[0].count >= 4) {
    const zcoord_tag a = matched[0].points[2], b = matched[0].points[3];
    // The flap height is held to what the outline has above point 2, so the curl cannot be longer
    // than the panel reaches. With fewer than four points h stays 0.
    h = std::min(1.8f * std::hypot(a.x - b.x, a.y - b.y), topof(outlines[0]) - a.y);
  }
  zfoldface* flaps[kClosurePanels] = {};
  zfold* splits[kClosurePanels] = {};
  for (int i = 0; i < kClosurePanels; ++i) {
    if (mode == 2) {
      if (matched[i].count >= 3)
        flaps[i] = splitpanel(doc, d, q[i].face, matched[i].points[2], matched[i].points[0], i < 2 ? 6.0f * t : 3.2f * t,
                              mirrored, frames[i], outlines[i], &splits[i]);
    } else {
      flaps[i] = flapacross(d, q[i].face);
    }
  }
  for (int i = 0; i < 2; ++i) {
    // The newly made split fold is passed along to be skipped, and folds of kind 5 are left as
    // they are, so neither is set to angle 0 as the panel's side fold.
    zfold* other = otherfoldofface(d, q[i].face, q[i].hinge, splits[i]);
    if (other != nullptr && other->foldkind != 5 && other->linekind != 5) {
      recordfold(undo, d, other);
      other->angle = 0.0f;
    }
    if (q[i + 2].hinge != nullptr) recordfold(undo, d, q[i + 2].hinge);
    setvalues(undo, d, q[i].hinge, -0.2f, 0.2f);
    if (q[i + 2].hinge != nullptr) {
      q[i + 2].hinge->angle2 = 0.2f;
      q[i + 2].hinge->value3 = -0.2f;
    }
  }
  for (int i = 0; i < kClosurePanels; ++i) {
    const float length = i < 2 ? h : 7.0f * t;
    // With t = 0.5 and h = 7 this is 2.8 / 7 = 0.4, and v is pi less 0.4 / 1.8 * 43 = 9.56
    // degrees, about 2.975. A height of 0 gives v = pi, which faceflexed reads as flat.
    const float qv = i < 2 ? (h > 0.0f ? (7.0f * t * 0.8f) / h : 0.0f) : 1.0f;
    const float v = kPif - (qv / 1.8f) * 43.0f * kDegree;
    setfaceflex(undo, d, flaps[i], length / 2.0f, length, v, -v);
  }
}

void setupflapclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* d, zclosurereq* q, zitem** outlines,
                      const ztransform_tag* frames, bool deep, bool mirrored, int mode) {
  const float t = d->caliper();
  for (int i = 0; i < 2; ++i) setvalues(undo, d, q[i].hinge, -0.3f, 0.3f);
  for (int i = 2; i < kClosurePanels; ++i) {
    if (q[i].hinge != nullptr) recordfold(undo, d, q[i].hinge);
    zfold* other = otherfoldofface(d, q[i].face, q[i].hinge, nullptr);
    if (other != nullptr && other->foldkind != 5 && other->linekind != 5) {
      recordfold(undo, d, other);
      other->angle = 0.0f;
    }
    if (q[i].hinge != nullptr) {
      q[i].hinge->angle2 = 0.6f;
      q[i].hinge->value3 = -0.6f;
    }
  }
  const float top1 = topof(outlines[1]);
  // With t = 0.5 a panel 20 high gives min(5, 4) = 4, while one 8 high gives min(2, 4) = 2.
  const float f = std::min(0.25f * top1, 8.0f * t);
  zfoldface* flaps[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (mode != 2) {
      flaps[i] = flapacross(d, q[i].face);
      continue;
    }
    zsize_tag e{};
    itemlistextent(outlines[i], &e);
    // The mirrored outline spans the negated x range.
    const float g = mirrored ? -e.xmax : e.xmin;
    const float l = mirrored ? -e.xmin : e.xmax;
    const float k = e.ymax;
    const zcoord_tag a{g, 0.0f};
    // The cut climbs at 45 degrees from the panel's lower corner to the height of its outline.
    zcoord_tag b{g + k, k};
    float offset = 0.35f * f;
    // A deep first panel is cut to its far side instead, just below the top of panel 1, so the
    // height comes from outline 1 and not from its own.
    if (i == 0 && deep) {
      b = {l, top1 - f / 2.0f};
      offset = 0.16f * f;
    }
    flaps[i] = splitpanel(doc, d, q[i].face, a, b, offset, mirrored, frames[i], outlines[i], nullptr);
  }
  // A flap shortened by a low panel bends more: with t = 0.5, f = 4 turns 0.6 * 54 = 32.4 degrees
  // from flat, f = 2 twice that. The test avoids dividing by zero.
  const float v = f > 0.0f ? kPif - ((8.0f * t * 0.6f) / f) * 54.0f * kDegree : kPif;
  for (zfoldface* flap : flaps) setfaceflex(undo, d, flap, f / 2.0f, f, v, -v);
}
