/*
 * Reads and writes display, selection and animation fields of the 3D state hanging off a document.
 * Every export looks the state up again through state(), which gives null for a null document or
 * one without a fold model, and then answers a fallback value. Plain settings go through getter
 * and setter; the others choose withdoc3d or bracket3d, which differ in how the document context
 * is handled around the body.
 */
#include "iface/state3d.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/model/doc.h"
#include "iface/frame.h"

namespace {

z3dstate* state(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

template <class G>
int getter(zdoc_tag* doc, G get) {
  return frinline([&] {
    z3dstate* s = state(doc);
    return s != nullptr ? get(*s) : 0;
  });
}

// The result is what the lambda returns, usually the field just assigned. Storing 0 therefore
// returns 0, just as a missing 3D state does, and callers can't tell the two apart.
template <class S>
int setter(zdoc_tag* doc, S set) {
  return frinline([&] {
    z3dstate* s = state(doc);
    return s != nullptr ? set(*s) : 0;
  });
}

// The document is made current; without a 3D state the export ends at once
// and leaves it so, as the front end's pages expect. With one, the context
// is cleared after the body.
template <class R, class F>
R withdoc3d(zdoc_tag* doc, R none, F body) {
  // The body's result is taken before the context is cleared, so the body still runs with the
  // document current.
  return frcontext(doc, nullptr, [&]() -> R {
    z3dstate* s = state(doc);
    if (s == nullptr) return none;
    R r = body(*s);
    isetcurrdocview(nullptr, nullptr);
    return r;
  });
}

// R is deduced from the fallback, so a float body needs 0.0f: with a plain 0 the result would
// become int and a duration of 0.5 would come back as 0.
template <class R, class F>
R bracket3d(zdoc_tag* doc, R none, F body) {
  return frbracket(doc, nullptr, [&]() -> R {
    z3dstate* s = state(doc);
    return s != nullptr ? body(*s) : none;
  });
}

}  // namespace

int iGetBackGrdMode(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.backgroundmode; }); }
int iSetBackGrdMode(zdoc_tag* doc, int mode) {
  return setter(doc, [&](z3dstate& s) { return s.backgroundmode = mode; });
}
int iGetEdgesMode(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.edgesmode; }); }
int iSetEdgesMode(zdoc_tag* doc, int mode) {
  return setter(doc, [&](z3dstate& s) { return s.edgesmode = mode; });
}
int iGetImageFilter(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.imagefilter; }); }
int iGetSmoothEdges(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.smoothedges; }); }
int iGetRotateBBox(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.rotatebbox; }); }
int iSetRotateBBox(zdoc_tag* doc, int flag) {
  return setter(doc, [&](z3dstate& s) { return s.rotatebbox = flag; });
}

int iGetShadow(zdoc_tag* doc, float* value1, float* value2) {
  // Without a 3D state the lambda never runs and both outs keep their old contents, so callers
  // should initialise them.
  return getter(doc, [&](z3dstate& s) {
    // What iSetShadow keeps.
    if (value1 != nullptr) *value1 = s.shadowintensity;
    if (value2 != nullptr) *value2 = s.shadowsharpness;
    return static_cast<int>(s.shadowmode);
  });
}

int iGetShowMate(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.showmate; }); }
int iSetShowMate(zdoc_tag* doc, int flag) {
  return setter(doc, [&](z3dstate& s) { return s.showmate = flag; });
}
int iSetInMateTool(zdoc_tag* doc, int flag) {
  return setter(doc, [&](z3dstate& s) { return s.inmatetool = flag; });
}
int iGetShowRuler(zdoc_tag* doc) { return getter(doc, [](z3dstate& s) { return s.showruler; }); }
int iSetShowRuler(zdoc_tag* doc, int flag) {
  return setter(doc, [&](z3dstate& s) { return s.showruler = flag; });
}

int iGetViewAngleMode(zdoc_tag* doc, int* mode1, int* mode2, int* mode3) {
  return getter(doc, [&](z3dstate& s) {
    if (mode1 != nullptr) *mode1 = s.viewanglemode[0];
    if (mode2 != nullptr) *mode2 = s.viewanglemode[1];
    if (mode3 != nullptr) *mode3 = s.viewanglemode[2];
    return 1;
  });
}
int iSetViewAngleMode(zdoc_tag* doc, int mode1, int mode2, int mode3) {
  // Answers 1 rather than a stored mode, so here 0 does mean that nothing was set.
  return setter(doc, [&](z3dstate& s) {
    s.viewanglemode[0] = mode1;
    s.viewanglemode[1] = mode2;
    s.viewanglemode[2] = mode3;
    return 1;
  });
}

float iGetRollAngle(zdoc_tag* doc, zview_tag* /*view*/) {
  return frinline([&] {
    z3dstate* s = state(doc);
    // The stored angle is in radians; dividing by 0.01745329 (pi / 180) turns 1.570796 into about
    // 90.
    return s != nullptr ? s->rollangle / 0.01745329f : 0.0f;
  });
}

int iCollisionsCalculated(zdoc_tag* doc) {
  return getter(doc, [](z3dstate& s) { return s.collisionscalculated != 0 ? 1 : 0; });
}

float iGetStretchAngle(zdoc_tag* doc) {
  return frinline([&] {
    z3dstate* s = state(doc);
    return s != nullptr ? s->stretchangle : 0.0f;
  });
}

float iSetPanelCopy(zdoc_tag* doc, int16_t count) {
  return frinline([&] {
    z3dstate* s = state(doc);
    if (s == nullptr) return 0.0f;
    // The count is stored, but the value returned is a separate field that this call does not
    // change.
    s->panelcopycount = count;
    return s->panelcopyvalue;
  });
}

int isCartonsOnly(zdoc_tag* doc) {
  return frinline([&] {
    z3dstate* s = state(doc);
    // Unlike the other queries, a document without a 3D state answers 1 here.
    if (s == nullptr) return 1;
    for (uint8_t notcarton : s->designnotcarton)
      if (notcarton != 0) return 0;
    // With no design flagged, the answer still depends on nogluedesigns, so clear flags alone are
    // not enough for 1.
    return nogluedesigns(doc);
  });
}

int iDesignSelIsEmpty(zdoc_tag* doc) {
  return frlocked([&] {
    // With a selection present, exactly one of this test and iLabelSelIsEmpty answers 1, since
    // both read selectionlabels with opposite sense; with none, both answer 1.
    return withdoc3d(doc, 0, [](z3dstate& s) { return s.hasselection == 0 || s.selectionlabels != 0 ? 1 : 0; });
  });
}

int iLabelSelIsEmpty(zdoc_tag* doc) {
  return frlocked([&] {
    return withdoc3d(doc, 0, [](z3dstate& s) { return s.hasselection == 0 || s.selectionlabels == 0 ? 1 : 0; });
  });
}

int iIsBoundingBoxOn(zdoc_tag* doc) {
  return frlocked([&] { return bracket3d(doc, 0, [](z3dstate& s) { return s.boundingbox; }); });
}

int iChangedFromFrame(zdoc_tag* doc) {
  return bracket3d(doc, 0, [](z3dstate& s) { return s.changedfromframe != 0 ? 1 : 0; });
}

void iCSecGetWidth(zdoc_tag* doc, int* width) {
  bracket3d(doc, 0, [&](z3dstate& s) {
    // The width is written only when a 3D state exists; the 0 returned merely satisfies the
    // template and is dropped.
    if (width != nullptr) *width = s.crosssecwidth;
    return 0;
  });
}

float igetFrameDuration(zdoc_tag* doc) {
  return bracket3d(doc, 0.0f, [](z3dstate& s) {
    if (s.hasanimation == 0) return 0.0f;
    return s.hascurrentframe != 0 ? s.currentframeduration : s.defaultframeduration;
  });
}

float igetNextFrameDuration(zdoc_tag* doc) {
  return bracket3d(doc, 0.0f, [](z3dstate& s) {
    if (s.hasanimation == 0) return 0.0f;
    // The next frame wins, then the current one. Unlike igetFrameDuration, the animation's default
    // is not consulted, so with neither frame the result is 0.
    if (s.hasnextframe != 0) return s.nextframeduration;
    return s.hascurrentframe != 0 ? s.currentframeduration : 0.0f;
  });
}

int isetFrameDuration(zdoc_tag* doc, float duration) {
  return frcontext(doc, nullptr, [&] {
    z3dstate* s = state(doc);
    // This early exit skips the clearing call below, so the document stays current, as in
    // withdoc3d.
    if (s == nullptr || s->hasanimation == 0) return 0;
    if (s->hascurrentframe != 0) {
      if (duration < 0.02f) duration = 0.02f;
      // The comparison uses the clamped value. With 0.10 stored, 0.104 is ignored and 0.11 is
      // taken; a request of 0.01 becomes 0.02 first.
      if (std::fabs(duration - s->currentframeduration) > 0.0051f) s->currentframeduration = duration;
    } else {
      // The default is stored as given, without the 0.02 minimum or the tolerance test.
      s->defaultframeduration = duration;
    }
    isetcurrdocview(nullptr, nullptr);
    return 0;
  });
}
