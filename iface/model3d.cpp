/*
 * Hands 3D modelling calls on to the core's _impl functions, wrapping most of them in a lambda run
 * by one of the helpers frforward, frcontext, frbracket or frinline. Most entries pass their
 * arguments straight through; some also fix an argument the caller cannot choose. No state is kept
 * here between calls, so the steps of a longer operation, such as an array copy or a stretch, are
 * linked only by the document and the records passed in. The longer functions near the end do work
 * of their own: they read the 3D state, set the current view, supply fallback answers or compute a
 * bend radius.
 */
#include "iface/model3d.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/fold/modelediting.h"
#include "core/fold/selqueries.h"
#include "iface/frame.h"
#include "iface/guard3d.h"
#include "korvid/context.h"

// The lambda captures the parameters by reference, as nearly all of them below do. A helper must
// therefore run it before returning; kept for later, it would refer to parameters that no longer
// exist.
zfolddesign* iGetCompareFaces(zdoc_tag* doc, zcomparerec* compare) {
  return frforward([&] { return iGetCompareFaces_impl(doc, compare); });
}

int iReplace3dDesign(zdoc_tag* doc, const char* name) {
  // There is no view in the signature, so the helper gets null for it. The same holds for the
  // other entries below that pass null in that place.
  return frcontext(doc, nullptr, [&] { return iReplace3dDesign_impl(doc, name); });
}

// Neither document is given to the helper. Both pairs of document and view reach the core purely
// as arguments, and their order tells the two apart.
int iUpdate2dDesign(zdoc_tag* doc, zview_tag* view, const char* name, zdoc_tag* doc2, zview_tag* view2) {
  return frforward([&] { return iUpdate2dDesign_impl(doc, view, name, doc2, view2); });
}

int iget3dDesData(zdoc_tag* doc, int index, z3ddesdata* data) {
  return frforward([&] { return iget3dDesData_impl(doc, index, data); });
}

void igetdesignweights(zdoc_tag* doc, bool* solid, bool* noweight, float* weight) {
  frforward([&] { igetdesignweights_impl(doc, solid, noweight, weight); });
}

int iOutputVectorDesign(zdoc_tag* doc, zview_tag* view, int compare, const char* file) {
  return frbracket(doc, view, [&] { return iOutputVectorDesign_impl(doc, view, compare, file); });
}

int iIsSolidsSelected(zdoc_tag* doc) {
  return frforward([&] { return iIsSolidsSelected_impl(doc); });
}

void ialigndesignOrthogonal(zdoc_tag* doc, zview_tag* view) {
  // The view goes to the helper only; the core function takes just the document.
  frbracket(doc, view, [&] { ialigndesignOrthogonal_impl(doc); });
}

int iAlignNextSlotTab(zdoc_tag* doc, int step) {
  return frforward([&] { return iAlignNextSlotTab_impl(doc, step); });
}

int iDeleteCreases(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return iDeleteCreases_impl(doc, view); });
}

int iDeleteHole(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frforward([&] { return iDeleteHole_impl(doc, view, wnd, x, y, tol); });
}

int iDeletePanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frforward([&] { return iDeletePanel_impl(doc, view, wnd, x, y, tol); });
}

int iExtend3dDesign2(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int flag, int x, int y, float tol) {
  return frforward([&] { return iExtend3dDesign2_impl(doc, view, wnd, flag, x, y, tol); });
}

ztearawaystatus iEnableTearAway(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, ztearawayoption option) {
  // The last three parameters of the core function are not offered to callers of this entry, which
  // get the returned status and nothing more.
  return frforward([&] { return iEnableTearAway_impl(doc, view, wnd, x, y, tol, option, nullptr, nullptr, nullptr); });
}

int iInitTearAwayAnim(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, bool flag, zTearAwayAnimData* anim) {
  // The two fixed zeros sit between the tolerance and the caller's flag. Keep that order when
  // editing: a bool converts silently to a number, so a misplaced flag could still compile.
  return frforward([&] { return iInitTearAwayAnim_impl(doc, view, wnd, x, y, tol, 0, 0, flag, anim); });
}

void iInitPanelData(zdoc_tag* doc) {
  // The fixed 1 is not open to callers; iClearPanelData, by contrast, passes its second argument
  // on from the caller.
  frforward([&] { iInitPanelData_impl(doc, 1); });
}

void iClearPanelData(zdoc_tag* doc, int release) {
  frforward([&] { iClearPanelData_impl(doc, release); });
}

void iSetPanelGeomTool(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2) {
  // The bracket is opened for the first document and its view; doc2 is known only to the core
  // function.
  frbracket(doc, view, [&] { iSetPanelGeomTool_impl(doc, view, doc2); });
}

void iSetPanelWidthVars(zdoc_tag* doc, const char* var1, const char* var2) {
  frbracket(doc, nullptr, [&] { iSetPanelWidthVars_impl(doc, var1, var2); });
}

void iSetPanelAngle(zdoc_tag* doc, int force, float angle) {
  frbracket(doc, nullptr, [&] { iSetPanelAngle_impl(doc, force, angle); });
}

int iSelectPanelLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int toolmode,
                     int kind) {
  return frbracket(doc, view, [&] { return iSelectPanelLine_impl(doc, view, wnd, x, y, tol, toolmode, kind); });
}

// The drag goes through frforward, while iSetPanelLength goes through frbracket with the document
// and view. The state also changes place: here it comes before the point, there after the length.
float iDragPanelLength(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, zpaneltoolstate state, int x, int y, float a, float b) {
  return frforward([&] { return iDragPanelLength_impl(doc, view, wnd, state, x, y, a, b); });
}

int iSetPanelLength(zdoc_tag* doc, zview_tag* view, float length, zpaneltoolstate state, int flag) {
  return frbracket(doc, view, [&] { return iSetPanelLength_impl(doc, view, length, state, flag); });
}

int iSetPanelPriority(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iSetPanelPriority_impl(doc, view, wnd, x, y, tol); });
}

int iUpdatePanel(zdoc_tag* doc) {
  return frforward([&] { return iUpdatePanel_impl(doc); });
}

int iSetCopyPanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int step, int option1, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iSetCopyPanel_impl(doc, view, wnd, step, option1, x, y, tol); });
}

int iSetCopyPanelOptions(zdoc_tag* doc, int option1, int option2, int commit) {
  return frbracket(doc, nullptr, [&] { return iSetCopyPanelOptions_impl(doc, option1, option2, commit); });
}

void iInitArrayCopy(zdoc_tag* doc) {
  frforward([&] { iInitArrayCopy_impl(doc); });
}

void iClearArrayCopyData(zdoc_tag* doc) {
  frforward([&] { iClearArrayCopyData_impl(doc); });
}

int iSelectArrayPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y) {
  return frforward([&] { return iSelectArrayPlane_impl(doc, view, wnd, x, y); });
}

int iDragArrayCopy(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode) {
  return frforward([&] { return iDragArrayCopy_impl(doc, view, wnd, x, y, mode); });
}

int iSetArrayCopy(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return iSetArrayCopy_impl(doc, view); });
}

void iGetArrayNumber(zdoc_tag* doc, int* n1, int* n2, int* n3) {
  frforward([&] { iGetArrayNumber_impl(doc, n1, n2, n3); });
}

// The numbers, gutters and margins are set by separate calls, and iSetArrayCopy takes only the
// document and view. Values for a copy therefore have to be set before that call, not along with
// it.
void iSetArrayNumber(zdoc_tag* doc, int n1, int n2, int n3) {
  frforward([&] { iSetArrayNumber_impl(doc, n1, n2, n3); });
}

void iGetArrayGutter(zdoc_tag* doc, float* g1, float* g2, float* g3) {
  frforward([&] { iGetArrayGutter_impl(doc, g1, g2, g3); });
}

void iSetArrayGutter(zdoc_tag* doc, float g1, float g2, float g3) {
  frforward([&] { iSetArrayGutter_impl(doc, g1, g2, g3); });
}

void iGetArrayMargin(zdoc_tag* doc, float* m1, float* m2, float* m3) {
  frforward([&] { iGetArrayMargin_impl(doc, m1, m2, m3); });
}

void iSetArrayMargin(zdoc_tag* doc, float m1, float m2, float m3) {
  frforward([&] { iSetArrayMargin_impl(doc, m1, m2, m3); });
}

// The fill setting comes back through an int pointer, although iSetArrayFillAll takes it as a
// bool; the bool returned here is a separate answer.
bool iGetArrayFillAll(zdoc_tag* doc, int* fill) {
  return frforward([&] { return iGetArrayFillAll_impl(doc, fill); });
}

void iSetArrayFillAll(zdoc_tag* doc, bool fill) {
  frforward([&] { iSetArrayFillAll_impl(doc, fill); });
}

void iSetArrayKeepCopy(zdoc_tag* doc, bool keep) {
  frforward([&] { iSetArrayKeepCopy_impl(doc, keep); });
}

int iGetSelectSize(zdoc_tag* doc, float* w, float* h, float* d) {
  return frforward([&] { return iGetSelectSize_impl(doc, w, h, d); });
}

int iInitPlaneDrag(zdoc_tag* doc) {
  return frforward([&] { return iInitPlaneDrag_impl(doc); });
}

int iSelectDragPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  // The core function receives neither document nor view, so frcontext is the only route by which
  // they can reach it. Changing this to frforward would drop both.
  return frcontext(doc, view, [&] { return iSelectDragPlane_impl(wnd, x, y, tol); });
}

int iDragOnPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode) {
  return frcontext(doc, view, [&] { return iDragOnPlane_impl(doc, view, wnd, x, y, mode); });
}

void iClearDragPlaneData(zdoc_tag* doc) {
  frforward([&] { iClearDragPlaneData_impl(doc); });
}

void iSetCollisionGutter(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int a, int b, float c, int d, float e) {
  frforward([&] { iSetCollisionGutter_impl(doc, view, wnd, a, b, c, d, e); });
}

int iInitStretchByWindow(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y) {
  return frforward([&] { return iInitStretchByWindow_impl(doc, view, wnd, x, y); });
}

int iSetStretchReference(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frforward([&] { return iSetStretchReference_impl(doc, view, wnd, x, y, tol); });
}

void iSetStretchDragMode(zdoc_tag* doc, int mode) {
  frforward([&] { iSetStretchDragMode_impl(doc, mode); });
}

void iSetStretchAngle(zdoc_tag* doc, float angle) {
  // The 2 is fixed here, and the caller supplies only the angle.
  frforward([&] { iSetStretchAngle_impl(doc, 2, angle); });
}

void iStretchByWindow(zdoc_tag* doc, float amount, int flag) {
  frforward([&] { iStretchByWindow_impl(doc, amount, flag); });
}

void iClearStretchByWindow(zdoc_tag* doc) {
  frforward([&] { iClearStretchByWindow_impl(doc); });
}

int iSetTabSlot(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float size, int x, int y) {
  return frforward([&] { return iSetTabSlot_impl(doc, view, wnd, size, x, y); });
}

void iClearTabSlotData(zdoc_tag* doc) {
  frforward([&] { iClearTabSlotData_impl(doc); });
}

int iStart3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag) {
  return frforward([&] { return iStart3dConLine_impl(doc, view, wnd, x, y, tol, flag); });
}

void iSet3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float value, int flag) {
  frforward([&] { iSet3dConLine_impl(doc, view, wnd, value, flag); });
}

void iSet3dLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float a, float b, int c, int d) {
  frforward([&] { iSet3dLine_impl(doc, view, wnd, a, b, c, d); });
}

float iDrag3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, int* state) {
  return frforward([&] { return iDrag3dConLine_impl(doc, view, wnd, x, y, a, b, state); });
}

void iDrag3DLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, float* dragged, float* stored) {
  frforward([&] { iDrag3DLine_impl(doc, view, wnd, x, y, a, b, dragged, stored); });
}

int iSelect3Dconline(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add) {
  return frforward([&] { return iSelect3Dconline_impl(doc, view, wnd, x, y, tol, add); });
}

int iSelectWindow3Dconline(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, int add) {
  return frforward([&] { return iSelectWindow3Dconline_impl(doc, view, wnd, x1, y1, x2, y2, add); });
}

int iSelect3dAngleFrom(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frforward([&] { return iSelect3dAngleFrom_impl(doc, view, wnd, x, y, tol); });
}

void iClear3DconlineSel(zdoc_tag* doc) {
  frforward([&] { iClear3DconlineSel_impl(doc); });
}

void iDelete3Dconlines(zdoc_tag* doc) {
  frforward([&] { iDelete3Dconlines_impl(doc); });
}

void iClear3dConLine(zdoc_tag* doc) {
  frforward([&] { iClear3dConLine_impl(doc); });
}

void iSelectFolddes(zdoc_tag* doc, zview_tag* view, zfolddesign* design) {
  frforward([&] { iSelectFolddes_impl(doc, view, design); });
}

int iInitScaleDesigns(zdoc_tag* doc, zscalerec* scale) {
  return frforward([&] { return iInitScaleDesigns_impl(doc, scale); });
}

int iScale3Ddesigns(zdoc_tag* doc, zview_tag* view, zscalerec* scale) {
  return frforward([&] { return iScale3Ddesigns_impl(doc, view, scale); });
}

zscalerec* iUpdate3dScaleData(zscalerec* scale) {
  return frforward([&] { return iUpdate3dScaleData_impl(scale); });
}

int iClearScaleDesigns(zdoc_tag* doc, zscalerec* scale, int restore) {
  return frforward([&] { return iClearScaleDesigns_impl(doc, scale, restore); });
}

int imakePalette(zdoc_tag* doc, zview_tag* view, const char* file) {
  return frbracket(doc, view, [&] { return imakePalette_impl(doc, view, file); });
}

void iDelOverlapPanels(zpanelset* panels) {
  frforward([&] { iDelOverlapPanels_impl(panels); });
}

int iCheckConvertTo3D(z3dtestdata* test) {
  // This test has to come first, because test->designfile is read while the arguments of the
  // guarded call are being built.
  if (test == nullptr) return 7;
  // 105 is the answer when the guarded body does not run to its end: status is overwritten only
  // once checkConvertTo3D has returned.
  int status = 105;
  run3dguarded("iCheckConvertTo3D", 17440, true, test->designfile, [&] { status = checkConvertTo3D(test); });
  return status;
}

int iCompareDesign(zdoc_tag* doc, zview_tag* view, const char* name) {
  return frbracket(doc, view, [&] {
    // The comparison starts at the document's root section. A null document yields a null section
    // instead of being dereferenced.
    return iCompareDesign_impl(doc, view, doc != nullptr ? doc->rootsection : nullptr, name);
  });
}

namespace {

// Shared body of iRecalcNormals (countonly 0) and iSolidPartsSelected (countonly 1). Both work on
// the list at the state's undohead and answer 0 when there is no 3D state.
int solidparts(zdoc_tag* doc, int countonly) {
  return frbracket(doc, nullptr, [&] {
    // getcur3dstate takes no document, so it is called inside the bracket that was given doc.
    // Moved outside, it would read whatever state was current before.
    z3dstate* state = getcur3dstate();
    if (state == nullptr) return 0;
    return iRecalcNormals_impl(doc, state->undohead, countonly);
  });
}

}  // namespace

int iRecalcNormals(zdoc_tag* doc) { return solidparts(doc, 0); }

int iSolidPartsSelected(zdoc_tag* doc) { return solidparts(doc, 1); }

void* iCreate3DDIBBitmap(zdoc_tag* doc, zview_tag* view, int width, int height, int unused1, int unused2) {
  return frforward([&] {
    struct noview {
      // Clears the current view on leaving the lambda, also when an exception passes through. The
      // earlier view is not saved, so a caller that relies on a current view has to set it again
      // afterwards.
      ~noview() { setcurview(nullptr); }
    };
    setcurview(view);
    noview after;
    // The result is computed before the destructor of after runs, so the whole drawing call sees
    // the view set above. The last two arguments are handed on in spite of their names.
    return iCreate3DDIBBitmap_impl(doc, view, width, height, unused1, unused2);
  });
}

// Both array parameters are really pointers, so the compiler does not check the extent of 3; the
// caller must supply three floats for each.
int iCheckMakePallet(zdoc_tag* doc, const char* file, float value, float loadsize[3], float boxsize[3]) {
  return frforward([&] {
    // Gives the core function somewhere to write; the value ends with this call and is not
    // reported to the caller.
    int swapped = 0;
    return iCheckMakePallet_impl(doc, file, value, loadsize, boxsize, &swapped, nullptr);
  });
}

// Answers 1 only when a 3D state exists and its fold selection and both conlinesel entries are
// null. With just conlinesel[1] set, the answer is 0.
int i3dConSelIsEmpty(zdoc_tag* doc) {
  return frcontext(doc, nullptr, [] {
    const z3dstate* state = getcur3dstate();
    // A missing state also gives 0, so 0 alone does not prove that something is selected.
    if (state == nullptr) return 0;
    const bool none =
        state->foldselection == nullptr && state->conlinesel[0] == nullptr && state->conlinesel[1] == nullptr;
    return none ? 1 : 0;
  });
}

// Radius of the selected bend, found as arc length divided by the angle turned in radians. The
// state is taken from the document itself, not from getcur3dstate, so no current document is
// needed. A null document, a missing state or no usable bend gives 0.
float iGetBendRadius(zdoc_tag* doc) {
  return frinline([&] {
    const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
    // The returns in this lambda must all be float, since its return type is deduced from them; a
    // plain 0 would not compile.
    if (state == nullptr) return 0.0f;
    const z3dbendsel bend = currentbendsel(state);
    if (bend.design == 0 || bend.hasfaces == 0) return 0.0f;
    constexpr float kPi = 3.14159265f;
    float length = 0.0f;
    // With length 0 and both angles at pi, a selection without a bend gets turn 0 and leaves
    // through the flat case below.
    float angle = kPi;
    float reference = kPi;
    if (bend.hasbend != 0) {
      // Bit 1 wins over bit 2, and 3 is used when neither is set: sides 3 gives 1, sides 6 gives
      // 2, sides 4 gives 3.
      const int side = (bend.sides & 1) != 0 ? 1 : ((bend.sides & 2) != 0 ? 2 : 3);
      length = getbenddata(state, &bend, side, &angle);
      // The straight angle takes the sign of the measured one, so the turn is counted from the
      // nearer side. For an angle of -3.0 the turn is about -0.14; measured from +pi it would be
      // 6.14.
      reference = angle >= 0.0f ? kPi : -kPi;
    }
    const float turn = reference - angle;
    // Keeps a flat or nearly flat bend from dividing by zero or giving a huge radius; it reads 0
    // instead. Otherwise, a length of 3.1416 at an angle of 1.5708 leaves a turn of 1.5708 and
    // gives radius 2.
    if (std::fabs(turn) < 0.0001f) return 0.0f;
    return length / turn;
  });
}
