/*
 * Carries the front end's calls on folded 3D designs into the fold core. Simple calls pass through
 * frforward, or through frbracket where the core works on the current document and view. The
 * longer functions create, restore and fit the 3D view, add designs, start a playback and read
 * fold angles. Core work that may fault runs in run3dguarded, whose false return means that the
 * body did not finish; a preset result, an error code or a rollback then answers for it. The
 * shared state is doc->foldmodel, which inew3ddoc and irestorefolded start afresh.
 */
#include "iface/fold3d.h"

#include <cstring>

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/fold/conversion3d.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/output3d.h"
#include "core/fold/render3d.h"
#include "core/fold/segmentcounts.h"
#include "core/fold/selqueries.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "3d/render/basefaceplot.h"
#include "iface/documents.h"
#include "iface/frame.h"
#include "iface/guard3d.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

void iDelCompareDesigns(zcomparelist* list) {
  frforward([&] { iDelCompareDesigns_impl(list, 1); });
}

int iinit3ddoc(zdoc_tag* doc) {
  return frforward([&] { return iinit3ddoc_impl(doc, 1); });
}

void iinitialupdate3D(zdoc_tag* doc, zview_tag* view, int width, int height) {
  frbracket(doc, view, [&] { iinitialupdate3D_impl(doc, view, width, height); });
}

void igetperspective(zdoc_tag* doc, zview_tag* view, char* on, float* strength) {
  // The bracket is nested inside frmessage, so it has ended before frmessage finishes its own
  // work.
  frmessage([&] { frbracket(doc, view, [&] { igetperspective_impl(doc, view, on, strength); }); });
}

void isetperspective(zdoc_tag* doc, zview_tag* view, int on, float strength) {
  frmessage([&] { frbracket(doc, view, [&] { setperspective(doc, view, on, strength); }); });
}

zfolddesign* iGetBadDesign(zdoc_tag* doc) {
  return frforward([&] { return iGetBadDesign_impl(doc); });
}

void iClearUndoBaseFace() {
  frforward([&] { iClearUndoBaseFace_impl(); });
}

int iHasFoldAngles(zdoc_tag* doc) {
  return frforward([&] { return iHasFoldAngles_impl(doc); });
}

int ibfoldanglesaved(zdoc_tag* doc, zfoldface** baseface) {
  return frbracket(doc, nullptr, [&] { return ibfoldanglesaved_impl(doc, baseface); });
}

int isavefoldanglesindes(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return isavefoldanglesindes_impl(doc, view); });
}

int iGetNearestFoldAngle(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int flag, float tol, float* angle) {
  return frbracket(doc, view, [&] { return iGetNearestFoldAngle_impl(wnd, x, y, flag, tol, angle); });
}

int iSelectFold(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add) {
  return frbracket(doc, view, [&] { return iSelectFold_impl(wnd, x, y, tol, add); });
}

int iSelectWindowFold(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection) {
  return frbracket(doc, view, [&] { return iSelectWindowFold_impl(wnd, x1, y1, x2, y2, selection); });
}

void iClearFoldSel(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iClearFoldSel_impl(doc); });
}

void iClear3DDesignSel(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] {
    // A running plane drag moves the selected designs: a click that lands
    // during it must not take them away from under the drag.
    const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
    // Drag data may stay behind after a drag has ended; it is the active mark that blocks the
    // clearing, not the presence of the data.
    if (state != nullptr && state->planedragdata != nullptr && state->planedragdata->active != 0) return;
    iClear3DDesignSel_impl(doc);
  });
}

void isetFoldLineProperty(zdoc_tag* doc, zview_tag* view, zselitemref* ref, int a, int b, int c, float angle) {
  frbracket(doc, view, [&] { isetFoldLineProperty_impl(ref, a, b, c, angle); });
}

int iFoldToMeet(zdoc_tag* doc, zview_tag* view) {
  // The core function takes no arguments, so it depends on the pair that the bracket makes
  // current.
  return frbracket(doc, view, [&] { return iFoldToMeet_impl(); });
}

int iSetFoldToMeet(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, float e) {
  return frbracket(doc, view, [&] { return iSetFoldToMeet_impl(a, b, c, d, e); });
}

void idragfoldinit(zdoc_tag* doc, zview_tag* view) {
  frmessage([&] { frbracket(doc, view, [&] { idragfoldinit_impl(); }); });
}

int iSelectBendPanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frforward([&] { return iSelectBendPanel_impl(doc, view, wnd, x, y, tol); });
}

int iClearSelectBend(zdoc_tag* doc) {
  return frforward([&] { return iClearSelectBend_impl(doc); });
}

int iSetBendAngle(zdoc_tag* doc, zbendrec* bend, int flag, float angle) {
  return frforward([&] { return iSetBendAngle_impl(doc, bend, flag, angle); });
}

void iSetBendRadius(zdoc_tag* doc, zbendrec* bend, float radius) {
  frforward([&] { iSetBendRadius_impl(doc, bend, radius); });
}

int iHasCurveFolds(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iHasCurveFolds_impl(doc); });
}

int iHasAnimatedCurveFolds(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iHasAnimatedCurveFolds_impl(doc); });
}

zitem* iGetCurveFoldErrorLines(zdoc_tag* doc, zdoc_tag* doc2) {
  return frforward([&] { return iGetCurveFoldErrorLines_impl(doc, doc2); });
}

int iSetShadow(zdoc_tag* doc, int mode, float a, float b) {
  return frforward([&] { return iSetShadow_impl(doc, mode, a, b); });
}

int iClearShadow(zdoc_tag* doc) {
  return frforward([&] { return iClearShadow_impl(doc); });
}

int iGet3dImageData(zdoc_tag* doc, bool back, z3dimageproperties* data) {
  return frforward([&] { return iGet3dImageData_impl(doc, back, data); });
}

int iSet3dImageData(zdoc_tag* doc, bool back, const char* file) {
  return frforward([&] { return iSet3dImageData_impl(doc, back, file); });
}

int iHasLabelGraphics(zdoc_tag* doc) {
  return frforward([&] { return iHasLabelGraphics_impl(doc); });
}

int iget3dNumberEmbed(zdoc_tag* doc) {
  return frforward([&] { return iget3dNumberEmbed_impl(doc); });
}

int iget3dEmbedDesign(zdoc_tag* doc, int index, char* name) {
  return frforward([&] { return iget3dEmbedDesign_impl(doc, index, name); });
}

int iCompareEmbedNames(zdoc_tag* doc, const char* name) {
  return frforward([&] { return iCompareEmbedNames_impl(doc, name); });
}

int iUpdateEmbedNames(zdoc_tag* doc, const char* oldname, const char* newname) {
  return frforward([&] { return iUpdateEmbedNames_impl(doc, oldname, newname); });
}

int iGetUnfoldDesNames(zdoc_tag* doc, char* names) {
  return frforward([&] { return iGetUnfoldDesNames_impl(doc, names); });
}

int iClearUnfolddocPtr(zdoc_tag* doc, zdoc_tag* doc2) {
  return frforward([&] { return iClearUnfolddocPtr_impl(doc, doc2); });
}

int iSetOrigFaceOutlines(zdoc_tag* doc, zoutlinerec* outlines) {
  return frforward([&] { return iSetOrigFaceOutlines_impl(doc, outlines); });
}

int iresetFaceOutlines(zdoc_tag* doc, zoutlinerec* outlines) {
  return frforward([&] { return iresetFaceOutlines_impl(doc, outlines); });
}

void iclear3dextend(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iclear3dextend_impl(doc, 0); });
}

void iclear3dextend1(zdoc_tag* doc, zview_tag* view, const char* design) {
  frbracket(doc, view, [&] { iclear3dextend1_impl(design); });
}

int iMakeTearAwayAnim(zdoc_tag* doc, zTearAwayAnimData* anim) {
  return frforward([&] { return iMakeTearAwayAnim_impl(doc, anim); });
}

void iClearTearAwayAnim(zTearAwayAnimData* anim) {
  frforward([&] { iClearTearAwayAnim_impl(anim); });
}

int igetNumberFrames(zdoc_tag* doc, int* records) {
  // Besides the returned number of frames, records is filled with a frame number;
  // iStartPlayAnimation compares it with the frame it wants to start from.
  return frforward([&] { return getanimframes(doc, records); });
}

int igotoFrameNumber(zdoc_tag* doc, zview_tag* view, int frame) {
  return frforward([&] { return igotoFrameNumber_impl(doc, view, frame); });
}

float iNextPlayAnimation(zdoc_tag* doc, zplayrec* play) {
  return frforward([&] { return iNextPlayAnimation_impl(doc, play); });
}

void iGotoAnimationTime(zdoc_tag* doc, zplayrec* play, float time) {
  frforward([&] { iGotoAnimationTime_impl(doc, play, time); });
}

float iGetAnimationDuration(zdoc_tag* doc) {
  return frforward([&] { return iGetAnimationDuration_impl(doc); });
}

int iReverseAnimation(zdoc_tag* doc) {
  return frforward([&] { return iReverseAnimation_impl(doc); });
}

int iShuffleFrame(zdoc_tag* doc, int direction) {
  return frforward([&] { return iShuffleFrame_impl(doc, direction); });
}

void iaddFrame(zdoc_tag* doc, zview_tag* view) {
  // Takes neither document nor view, as do the update calls below, so these can't be turned into
  // plain forwards without losing their target.
  frbracket(doc, view, [&] { iaddFrame_impl(); });
}

void iupdateFrame(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iupdateFrame_impl(); });
}

void iUpdateFrameRange(zdoc_tag* doc, zview_tag* view, int first, int last) {
  frbracket(doc, view, [&] { iUpdateFrameRange_impl(first, last); });
}

void ideleteAnimation(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { ideleteAnimation_impl(doc); });
}

int iGetFrameTitle(zdoc_tag* doc, int frame, char* title) {
  return frforward([&] { return iGetFrameTitle_impl(doc, frame, title); });
}

int iSetFrameTitle(zdoc_tag* doc, int frame, const char* title) {
  return frforward([&] { return iSetFrameTitle_impl(doc, frame, title); });
}

int igetFrameScaleToFit(zdoc_tag* doc, int frame) {
  return frforward([&] { return igetFrameScaleToFit_impl(doc, frame); });
}

int isetFrameScaleToFit(zdoc_tag* doc, zview_tag* view, int frame, int on) {
  return frforward([&] { return isetFrameScaleToFit_impl(doc, view, frame, on); });
}

int isetAnimationContext(void* dc) {
  return frforward([&] { return isetAnimationContext_impl(dc); });
}

int iremoveAnimationContext(void* dc) {
  return frforward([&] { return iremoveAnimationContext_impl(dc); });
}

int iCompareDesignFaces(zcomparerec* compare, zdoc_tag* doc) {
  return frforward([&] { return iCompareDesignFaces_impl(compare, doc); });
}

void iSetFoldAngle(zdoc_tag* doc, zview_tag* view, int kind, float value) {
  // The view is not handed to the core function; it is there solely as the current one.
  frmessage([&] { frbracket(doc, view, [&] { iSetFoldAngle_impl(doc, kind, value); }); });
}

void iSetDimplePercent(zdoc_tag* doc, int percent) {
  frforward([&] { iSetDimplePercent_impl(doc, percent); });
}

int iGetDimplePercent(zdoc_tag* doc) {
  return frforward([&] { return iGetDimplePercent_impl(doc); });
}

int iisSpatialInstalled(const char* text, int mesh) {
  return frforward([&] { return iisSpatialInstalled_impl(text, mesh); });
}

namespace {
// Pi / 180. Angles in the bend data are radians, and dividing by this gives degrees: 1.570796 /
// 0.01745329 is about 90.
constexpr float kDegreesToRadians = 0.01745329f;
}  // namespace

int inew3ddoc(zdoc_tag* doc) {
  return frforward([&] {
    if (doc == nullptr) return 0;
    // The sections are made with a view of the document current, which
    // ends with the call.
    zview_tag temp{};
    // The view lives on the stack, so it is set up here and must be given up again before the
    // function returns.
    iinitdocview(doc, &temp);
    // Takes the address of the pointer because the state is put into the document; it has to be
    // there before the fold document is built on it.
    new3dstate(&doc->foldmodel);
    frnested(doc, &temp, [&] { newfolddocument(doc, false); });
    // Comes after the nested frame has ended, since the view is the current one until then.
    freeview(&temp);
    return 1;
  });
}

int irestorefolded(zdoc_tag* doc) {
  // The function reports through gifacemsg: 1 when its first character is blank at the end, else 0
  // with the code left there for the front end. A null document returns 0 without touching that
  // buffer.
  if (doc == nullptr) return 0;
  // The state starts afresh, but what the workspace reader left in it (the
  // designs, models and animations of the file) is what the rebuild takes.
  z3dscene kept;
  if (doc->foldmodel != nullptr) kept = std::move(doc->foldmodel->scene);
  // Making the new state replaces the old one, so the scene has to be moved out before this call
  // and moved in after it. A document without a state goes on with an empty scene.
  new3dstate(&doc->foldmodel);
  doc->foldmodel->scene = std::move(kept);
  frbracket(doc, nullptr, [&] {
    // On a normal end the code the rebuild may have raised is handed over; after a fault there is
    // no dependable code, so a fixed one is set instead.
    if (run3dguarded("irestorefolded", 974, true, "Trying to restore an Q3D", [] { rebuild3dstate(); })) {
      fetchmessagecode();
    } else {
      isetlasterror("NICODW");
    }
    // The code has been handed over by now, and clearing the core's message keeps it from failing
    // later work.
    clearmsg();
  });
  // A code beginning with W does not count as a failure: it is blanked, and the result becomes 1.
  // The test looks at the first letter, so "NICODW" stays and gives 0.
  if (gifacemsg[0] == 'W') std::memset(gifacemsg, ' ', 6);
  return gifacemsg[0] == ' ' ? 1 : 0;
}

namespace {

// The fit of the designs into a window; the document and view are current.
void fit3dview(zdoc_tag* doc, zview_tag* view, int width, int height, float margin) {
  // The order matters in this function: angles and distance are settled first, then setcamera3d
  // computes the fit from them, and what was kept for the old camera is dropped last.
  restorecameraangles(view);
  if (view != nullptr && view->camera.perspective != 0) {
    float amount = 0.0f;
    getperspective3d(doc, &view->camera, &amount);
    // A perspective that is switched on but has practically no strength gets its distance from the
    // scene's size, so the fit does not start from an unusable one.
    if (amount <= 1e-5f) {
      view->camera.distance = scenedistance(doc);
      view->camera.spare = 0.0f;
    }
  }
  setcamera3d(doc, view, width, height, 1, margin);
  // The drag start is reset to -1 because the camera has changed. For the fit mark, a margin of
  // 0.3 sets fitstate to 2 and 0.35 leaves it as it was; the limit of 0.301 lets 0.3 pass despite
  // float rounding.
  if (view != nullptr) {
    view->drag.startx = -1;
    // An explicit fit with a small margin is kept apart from the automatic
    // one, which the renderer redoes when the window changes.
    if (margin <= 0.301f) view->fitstate = 2;
  }
  dropdragbitmap(doc);
  clearframefitmarks(doc);
}

}  // namespace

void iscaleToFit3D(zdoc_tag* doc, zview_tag* view, int width, int height, float margin) {
  frbracket(doc, view, [&] { fit3dview(doc, view, width, height, margin); });
}

void iscaleToFit3D2(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float margin) {
  // Width and height come from the window record, so without one there is nothing to fit and the
  // current pair is left alone.
  if (wnd == nullptr) return;
  // In background mode 2 the image is fitted instead of the designs. This path leaves the current
  // pair as it is and ignores the margin.
  if (doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->backgroundmode == 2) {
    run3dguarded("iscaleToFit3D2", 2029, false, nullptr, [&] { iscaleToFitBackgrdImage_impl(doc, view, wnd); });
    return;
  }
  // The pair is made current first so that a fault leaves it so.
  isetcurrdocview(doc, view);
  // The pair is cleared only when the fit ran to its end.
  if (run3dguarded("iscaleToFit3D2", 2029, false, nullptr,
                   [&] { fit3dview(doc, view, wnd->width, wnd->height, margin); })) {
    isetcurrdocview(nullptr, nullptr);
  }
}

zfolddesign* iaddunfolded(zdoc_tag* doc, zview_tag* view, zview_tag* view2d, int recordfolds, int strict,
                          zdoc_tag* design2d, int mode, float solidvalue, void* settings, int* code, zitem** errors,
                          zitem** errors24, zitem** errors3, char* partflag, int* imageresult) {
  return frmessage([&]() -> zfolddesign* {
    // Without a document or a 3D state the values noted below are 0 and null, and the call still
    // goes on to the core.
    z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
    // The current design and the number of scene records are noted before the call, as a fault can
    // leave both changed.
    const int32_t curdesign = state != nullptr ? state->curdesign : 0;
    const size_t designs = state != nullptr ? state->scene.designs.size() : 0;
    // The last design before the call that the call keeps (the pending ones
    // of a preview it discards, and their records may come back as new
    // ones): what a fault leaves after it is cut off again, half built as it
    // may be.
    zfolddesign* last = nullptr;
    // Stops at the first pending design: with the list A, B, P and P pending, last becomes B. With
    // none pending it ends at the tail, and with an empty list or one that starts with a pending
    // design it stays null.
    for (zfolddesign* d = state != nullptr ? state->designlist : nullptr; d != nullptr && d != state->newdesigns;
         d = d->next)
      last = d;
    zfolddesign* added = nullptr;
    // The designs of the previous add are discarded or accepted by now: the
    // set-base-face dialog works on those of this add, or on none.
    setbasefacedialoglist(nullptr);
    // The core call fills the caller's outputs itself; those values stand when the guarded body
    // finishes, even if it returned no design.
    if (run3dguarded("iaddunfolded", 1111, true, "Trying to add an unfolded design", [&] {
          added = iaddunfolded_impl(doc, view, view2d, recordfolds, strict, design2d, mode, 0, solidvalue, settings,
                                    code, errors, errors24, errors3, partflag, imageresult);
        })) {
      // The dialog gets the new design only while it heads the pending ones; a design that was
      // added without a preview leaves the dialog with none.
      if (added != nullptr && doc->foldmodel != nullptr && doc->foldmodel->newdesigns == added)
        setbasefacedialoglist(added);
      return added;
    }
    // Read again, because the call may have created or replaced the state before the fault.
    state = doc != nullptr ? doc->foldmodel : nullptr;
    if (state != nullptr) {
      state->curdesign = curdesign;
      // Shrinks but does not grow: 4 records before and 6 after are cut back to 4, while a call
      // that had already dropped some leaves the smaller number.
      if (state->scene.designs.size() > designs) state->scene.designs.resize(designs);
      bool kept = false;
      // Looks last up by address before it is used, since the call may have taken that design out
      // of the list. A null last is not found either, and both cases empty the whole list below.
      for (const zfolddesign* d = state->designlist; d != nullptr && !kept; d = d->next) kept = d == last;
      zfolddesign* cut = nullptr;
      if (kept) {
        // With the list A, B, X and last at B, cut becomes X and B ends the list. The cut part is
        // still walked afterwards, so its head must be kept before the link is cleared.
        cut = last->next;
        last->next = nullptr;
      } else {
        cut = state->designlist;
        state->designlist = nullptr;
      }
      // A pending marker on a design cut off would name one outside the list.
      for (const zfolddesign* d = cut; d != nullptr; d = d->next)
        if (state->newdesigns == d) state->newdesigns = nullptr;
    }
    // The caller recognises a fault by code 99. The error lists are set to null so that lines from
    // a half-finished run are not taken over.
    if (code != nullptr) *code = 99;
    if (errors != nullptr) *errors = nullptr;
    if (errors24 != nullptr) *errors24 = nullptr;
    if (errors3 != nullptr) *errors3 = nullptr;
    if (partflag != nullptr) *partflag = 0;
    if (imageresult != nullptr) *imageresult = 1;
    return nullptr;
  });
}

int isetbaseface(zdoc_tag* doc, zview_tag* view, zfolddesign* design, zfoldface* face, int a, int b, int c, int d,
                 int e) {
  return frmessage([&] {
    return frbracket(doc, view, [&] {
      // Three outcomes: 0 when the base face was set, 1 when the core refused it, and 2 when the
      // guarded body broke off before it could store a result.
      int result = 2;
      run3dguarded("isetbaseface", 1210, true, "Trying to set the base face",
                   [&] { result = isetbaseface_impl(doc, design, face, a, b, c, d, e) ? 0 : 1; });
      return result;
    });
  });
}

float iGetFoldAngle(zdoc_tag* doc, zview_tag* view) {
  return frmessage([&] {
    return frbracket(doc, view, [&] {
      const z3dstate* state = getcur3dstate();
      // Returns 0 here as well as for an empty selection, so a caller can't tell a flat fold from
      // nothing selected by the angle alone.
      if (state == nullptr) return 0.0f;
      // Selected folds go before a selected bend, and their angle is returned as the core gives
      // it, without the conversion used for bends.
      if (state->foldselection != nullptr) return firstcreaseangle(doc);
      const z3dbendsel bend = currentbendsel(state);
      if (bend.design == 0 || bend.hasfaces == 0) return 0.0f;
      int side = 0;
      // One side is chosen although several bits may be set, and the lowest wins: sides 6 holds
      // bits 2 and 4 and gives side 2, while sides 4 gives side 3.
      if ((bend.sides & 1) != 0) side = 1;
      else if ((bend.sides & 2) != 0) side = 2;
      else if ((bend.sides & 4) != 0) side = 3;
      if (side == 0) return 0.0f;
      // Starts at 0, so bend data that supplies no angle reads as 0 degrees.
      float angle = 0.0f;
      getbenddata(state, &bend, side, &angle);
      return angle / kDegreesToRadians;
    });
  });
}

int iFoldSelIsEmpty(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [] {
    const z3dstate* state = getcur3dstate();
    // Empty means neither a selected bend nor a selected fold. Without a 3D state the answer is 0
    // too, so 0 does not prove that something is selected.
    return state != nullptr && currentbendsel(state).design == 0 && state->foldselection == nullptr ? 1 : 0;
  });
}

int imateall(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] {
    // Stays 99 when the guarded body breaks off, the same number iaddunfolded gives as its code
    // after a fault.
    int result = 99;
    run3dguarded("imateall", 17250, true, "Trying to do a MateAll", [&] { result = imateall_impl(doc); });
    return result;
  });
}

int iStartPlayAnimation(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int first, int last) {
  return frforward([&] {
    if (doc == nullptr || doc->foldmodel == nullptr) return 0;
    // Equal ends stand for playing from the beginning: first and last both 5 play frames 1 to 5,
    // while 3 and 5 play 3 to 5.
    const int start = first == last ? 1 : first;
    int records = 0;
    const int frames = getanimframes(doc, &records);
    // Without frames nothing is started, and the count, zero or negative, is passed on as the
    // result.
    if (frames <= 0) return frames;
    // Moves to the start frame before playing, unless the animation already stands there.
    if (start != records) igotoFrameNumber_impl(doc, view, start);
    startanimplay(doc, view, a, b, c, d, start, last);
    return frames;
  });
}

int ideleteFrame(zdoc_tag* doc, zview_tag* view) {
  // The state is looked up inside the bracket, because getcur3dstate answers for the pair that is
  // current at that moment. Without a state the answer is 0 and the core is not called.
  return frbracket(doc, view, [] { return getcur3dstate() != nullptr ? ideleteFrame_impl() : 0; });
}

int ioutputvrml(zdoc_tag* doc, zview_tag* view, const char* path, int v1, int v2, int v3, int v4, int v5, int v6, int v7,
                int v8, int v9, int v10, int v11, int v12, int v13, float scale) {
  // Remains 0 when the output breaks off, which the caller then sees as the result.
  int result = 0;
  // The pair is made current first so that a fault leaves it so.
  isetcurrdocview(doc, view);
  // The core function receives the path and options but no document, so it relies on the pair set
  // just above. That pair is cleared only after a finished run.
  if (run3dguarded("ioutputvrml", 15309, false, nullptr, [&] {
        result = ioutputvrml_impl(path, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, scale);
      })) {
    isetcurrdocview(nullptr, nullptr);
  }
  return result;
}
