/*
 * Gives the front end its 3D calls for picking, placing, measuring, sectioning, dimensioning and
 * undoing, nearly all as one-line wrappers. Two shapes matter: frforward calls pass the document
 * on as an argument where one is needed, whereas frbracket calls name it to the bracket and
 * usually leave it out of the implementation's arguments, which then works on the current pair.
 * Several void edits add frmessage around the bracket. The mate and intersect calls run under
 * run3dguarded with a preset failure result, and questions about the 3D state go through
 * ask3dstate, which answers 0 without one.
 */
#include "iface/select3d.h"

#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "iface/frame.h"
#include "iface/guard3d.h"
#include "korvid/context.h"

// Document, view and window all travel as arguments here; no pair is named to the wrapper.
int iSelect3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add) {
  return frforward([&] { return iSelect3DDesign_impl(doc, view, wnd, x, y, tol, add); });
}

int iSelectWindow3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection) {
  return frforward([&] { return iSelectWindow3DDesign_impl(doc, view, wnd, x1, y1, x2, y2, selection); });
}

int iSelectAllCopies(zdoc_tag* doc) {
  return frforward([&] { return iSelectAllCopies_impl(doc); });
}

int iIsSelectedAllCopies(zdoc_tag* doc, int* copies, int* selected) {
  return frforward([&] { return iIsSelectedAllCopies_impl(doc, copies, selected); });
}

int iIsSelectedCartons(zdoc_tag* doc) {
  return frforward([&] { return iIsSelectedCartons_impl(doc); });
}

// design is an output pointer passed through unchecked; the wrapper neither allocates nor frees
// what lands in it.
int iGetSelectedFolddes(zdoc_tag* doc, zfolddesign** design) {
  return frforward([&] { return iGetSelectedFolddes_impl(doc, design); });
}

zfolddesign* ifind3ddesign(zdoc_tag* doc, zview_tag* view, int width, int height, int x, int y, float tol) {
  return frforward([&] { return ifind3ddesign_impl(doc, view, width, height, x, y, tol); });
}

// Unlike ifind3ddesign, the implementation gets no document argument, so doc reaches it only
// through the bracket. The view slot is null because this search has none to offer.
zfoldface* ifindface(zdoc_tag* doc, int flag, zfolddesign* design, zcoord3d point) {
  return frbracket(doc, nullptr, [&] { return ifindface_impl(flag, design, point); });
}

zfoldface* igetbaseface(zfolddesign* design, int* count) {
  return frforward([&] { return igetbaseface_impl(design, count); });
}

zitem* igetbasefaceoutline(zdoc_tag* sidedoc, zfolddesign* design, zfoldface* face) {
  return frforward([&] { return igetbasefaceoutline_impl(sidedoc, design, face); });
}

// Takes no handle, so whatever is closed must be state held behind the interface and not something
// the caller passes in.
void iclosebaseface() {
  frforward([&] { iclosebaseface_impl(); });
}

int iget3dNumberDes(zdoc_tag* doc) {
  return frforward([&] { return iget3dNumberDes_impl(doc); });
}

int iisDesignSolidOfRev(zdoc_tag* doc) {
  return frforward([&] { return iisDesignSolidOfRev_impl(doc); });
}

// frmessage encloses the bracket, the same nesting as in iset3dsel, which reads gifacemsg straight
// afterwards. The function itself returns nothing, so that buffer is where to look for the
// outcome.
void imove3ddesigns(zdoc_tag* doc, zview_tag* view, float factor) {
  frmessage([&] { frbracket(doc, view, [&] { imove3ddesigns_impl(factor); }); });
}

// The bool result carries the outcome here, so no frmessage is wrapped around the bracket.
bool imove3doffset(zdoc_tag* doc, zview_tag* view, float dx, float dy, float dz) {
  return frbracket(doc, view, [&] { return imove3doffset_impl(dx, dy, dz); });
}

float idrag3ddesigns(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int a, float b, float c, int d, float e, float f, float g) {
  return frbracket(doc, view, [&] { return idrag3ddesigns_impl(wnd, x, y, a, b, c, d, e, f, g); });
}

// The angle is passed on in the unit received; in this group the radian factor is applied by
// irotate3ddesigns alone.
void idrag3drotate(zdoc_tag* doc, zview_tag* view, float degrees) {
  frbracket(doc, view, [&] { idrag3drotate_impl(degrees); });
}

// The factor is pi/180 rounded: 90 becomes about 1.570796 and -45 about -0.785398, so the sign of
// the turn is kept.
void irotate3ddesigns(zdoc_tag* doc, zview_tag* view, float degrees) {
  // The front end speaks degrees; the turn itself works in radians.
  frbracket(doc, view, [&] { irotate3ddesigns_impl(degrees * 0.01745329f); });
}

int irotate3dalign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float* angle) {
  return frbracket(doc, view, [&] { return irotate3dalign_impl(wnd, x, y, tol, angle); });
}

bool irotate3dalignaxis(zdoc_tag* doc, zview_tag* view, int axis, float* angle) {
  return frbracket(doc, view, [&] { return irotate3dalignaxis_impl(axis, angle); });
}

int iset3dalignvec(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iset3dalignvec_impl(wnd, x, y, tol); });
}

int iset3dpickup(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iset3dpickup_impl(wnd, x, y, tol); });
}

int iget3doffset(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float* dx, float* dy, float* dz) {
  return frbracket(doc, view, [&] { return iget3doffset_impl(wnd, x, y, tol, dx, dy, dz); });
}

void icopy3ddesigns(zdoc_tag* doc, zview_tag* view, int a, int b, float c) {
  frmessage([&] { frbracket(doc, view, [&] { icopy3ddesigns_impl(a, b, c); }); });
}

// Takes the same three offsets as imove3doffset, but goes through the message layer because
// nothing is returned.
void icopy3doffset(zdoc_tag* doc, zview_tag* view, float dx, float dy, float dz) {
  frmessage([&] { frbracket(doc, view, [&] { icopy3doffset_impl(dx, dy, dz); }); });
}

// The design to delete is named by pointer, whereas idel3ddesigns names none and leaves the choice
// to the implementation.
void idel3ddesign(zdoc_tag* doc, zview_tag* view, zfolddesign* design) {
  frmessage([&] { frbracket(doc, view, [&] { idel3ddesign_impl(design); }); });
}

void idel3ddesigns(zdoc_tag* doc, zview_tag* view) {
  frmessage([&] { frbracket(doc, view, [&] { idel3ddesigns_impl(); }); });
}

// The view given to the bracket is null, so the implementation cannot count on getting a view from
// this call.
void igroup3d(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { igroup3d_impl(); });
}

void iungroup3d(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iungroup3d_impl(); });
}

void iLevel3dDesigns(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iLevel3dDesigns_impl(); });
}

int iSplitDesignCopies(zdoc_tag* doc) {
  return frforward([&] { return iSplitDesignCopies_impl(doc); });
}

void iaddfolded(zdoc_tag* doc, zview_tag* view, z3daddrec* add) {
  frmessage([&] { frbracket(doc, view, [&] { iaddfolded_impl(add); }); });
}

bool iextend3ddesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag) {
  return frforward([&] { return iextend3ddesign_impl(doc, view, wnd, x, y, tol, flag); });
}

int iGetEmbedName(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, char* name) {
  return frforward([&] { return iGetEmbedName_impl(doc, view, wnd, x, y, tol, name); });
}

int iUpdate3dEmbedName(zdoc_tag* doc, const char* oldname, const char* newname) {
  return frforward([&] { return iUpdate3dEmbedName_impl(doc, oldname, newname); });
}

int iDo3dPaste(zdoc_tag* doc, zview_tag* view, zfileiofns_tag* fns) {
  return frforward([&] { return iDo3dPaste_impl(doc, view, fns); });
}

int iCheck3DExternal(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return iCheck3DExternal_impl(); });
}

int icheckgroup3dexternal(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return icheckgroup3dexternal_impl(); });
}

int iCalcSolidWorksExportTime(zdoc_tag* doc, float* minutes) {
  return frforward([&] { return iCalcSolidWorksExportTime_impl(doc, minutes); });
}

int iDisplayBoundingBox(zdoc_tag* doc, int on) {
  return frbracket(doc, nullptr, [&] { return iDisplayBoundingBox_impl(on); });
}

int iRecomputeBoundingBox(zdoc_tag* doc) {
  return frforward([&] { return iRecomputeBoundingBox_impl(doc); });
}

int igetBoundingBox(zdoc_tag* doc, zview_tag* view, z3dsize* size) {
  return frbracket(doc, view, [&] { return igetBoundingBox_impl(size); });
}

void iget3dExtent(zdoc_tag* doc, float* x, float* y, float* z) {
  frbracket(doc, nullptr, [&] { iget3dExtent_impl(x, y, z); });
}

int iSelectBoundingBoxSide(zdoc_tag* doc, zview_tag* view, zbboxside* side, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iSelectBoundingBoxSide_impl(side, x, y, tol); });
}

int iSelectBoundingBoxEdge(zdoc_tag* doc, zview_tag* view, int x, int y, float tol, int flag, float point[3], zbboxedge* edge1, zbboxedge* edge2) {
  return frbracket(doc, view, [&] { return iSelectBoundingBoxEdge_impl(x, y, tol, flag, point, edge1, edge2); });
}

// The outputs form a long row of pointers of like type, so swapping two of them would still
// compile. Keep their order equal to that of the implementation when either side changes.
float* iDragBoundingBoxSide(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int a, int b, int x, int y, float c, float d, int e, float* o1, float* o2, float* o3, int* i1, int* i2, int* i3, int* i4) {
  return frbracket(doc, view, [&] { return iDragBoundingBoxSide_impl(wnd, a, b, x, y, c, d, e, o1, o2, o3, i1, i2, i3, i4); });
}

int iMoveBoundingBoxSide(zdoc_tag* doc, zview_tag* view, int a, int b, float distance, int c, float* o1, float* o2, float* o3) {
  return frbracket(doc, view, [&] { return iMoveBoundingBoxSide_impl(a, b, distance, c, o1, o2, o3); });
}

void iset3DBBoxDrag(zdoc_tag* doc, int p1[2], int p2[2], int p3[2], int p4[2], int p5[2], void* label) {
  frbracket(doc, nullptr, [&] { iset3DBBoxDrag_impl(p1, p2, p3, p4, p5, label); });
}

int iclear3DBBoxDrag(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iclear3DBBoxDrag_impl(); });
}

void iSet3dSnapOptions(zdoc_tag* doc, int mode1, int mode2, float distance) {
  frbracket(doc, nullptr, [&] { iSet3dSnapOptions_impl(mode1, mode2, distance); });
}

float iget3dsnapdist(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iget3dsnapdist_impl(wnd, x, y, tol); });
}

int iget3dNearestPoint(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, zcoord_tag* pixel) {
  return frbracket(doc, view, [&] { return iget3dNearestPoint_impl(wnd, x, y, tol, pixel); });
}

int idrag3dSnapLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return idrag3dSnapLine_impl(wnd, x, y, tol); });
}

int iclear3dSnapLine(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return iclear3dSnapLine_impl(); });
}

void iCSecMoveTo(zdoc_tag* doc, zview_tag* view, int point[2]) {
  frbracket(doc, view, [&] { iCSecMoveTo_impl(point); });
}

int iCSecLine(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, float a, float b) {
  return frbracket(doc, view, [&] { return iCSecLine_impl(point, a, b); });
}

int iCSecUndoLine(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return iCSecUndoLine_impl(); });
}

void iCSecSetDragLine(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int point[2], const char* label) {
  frbracket(doc, view, [&] { iCSecSetDragLine_impl(a, b, c, d, point, label); });
}

zcoord_tag* iCSecGetDragLines(zdoc_tag* doc, zview_tag* view, int flag, zcoord_tag* points) {
  return frbracket(doc, view, [&] { return iCSecGetDragLines_impl(flag, points); });
}

int iCSecGetEnd(zdoc_tag* doc, zview_tag* view, int flag, zcoord_tag* point, zcoord_tag* end) {
  return frbracket(doc, view, [&] { return iCSecGetEnd_impl(flag, point, end); });
}

float iCSecGetBBDepth(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return iCSecGetBBDepth_impl(); });
}

// The drag record comes from the caller and only the document is bracketed; the other iCSec calls
// also name a view.
void iCSecClearDrag(zdoc_tag* doc, zcsecdrag* drag, zcoord_tag* point) {
  frbracket(doc, nullptr, [&] { iCSecClearDrag_impl(drag, point); });
}

int iCSecFinish(zdoc_tag* doc, zview_tag* view, int a, float b, int c, int d, char* name) {
  return frbracket(doc, view, [&] { return iCSecFinish_impl(a, b, c, d, name); });
}

void iCSecUpdate(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iCSecUpdate_impl(); });
}

int imake3dDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int kind, int x, int y) {
  return frbracket(doc, view, [&] { return imake3dDimension_impl(wnd, kind, x, y); });
}

int iset3dDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int kind, int a, int b, float c) {
  return frbracket(doc, view, [&] { return iset3dDimension_impl(wnd, kind, a, b, c); });
}

int iSelect3DDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iSelect3DDimension_impl(wnd, x, y, tol); });
}

int iSelectWindow3DDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2) {
  return frbracket(doc, view, [&] { return iSelectWindow3DDimension_impl(wnd, x1, y1, x2, y2); });
}

// Uses frforward, unlike its neighbours, because the implementation takes the document directly as
// an argument.
int iClear3DDimSel(zdoc_tag* doc) {
  return frforward([&] { return iClear3DDimSel_impl(doc); });
}

int iCanMove3dDim(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iCanMove3dDim_impl(); });
}

// doc is both bracketed and passed, since the implementation also takes it as an argument. Its
// second argument is fixed at 0, so callers of this export cannot choose it.
void iStartMove3dDim(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iStartMove3dDim_impl(doc, 0); });
}

void iEndMove3dDim(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { iEndMove3dDim_impl(doc); });
}

void idelete3dDimensions(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { idelete3dDimensions_impl(doc); });
}

void iget3dDimProperties(zdoc_tag* doc, zdimrec3d* dim) {
  frbracket(doc, nullptr, [&] { iget3dDimProperties_impl(dim); });
}

void iset3dDimProperties(zdoc_tag* doc, zdimrec3d* dim) {
  frbracket(doc, nullptr, [&] { iset3dDimProperties_impl(dim); });
}

int iget3ddimdefs(zdoc_tag* doc, zdimdefs3d* defs) {
  return frbracket(doc, nullptr, [&] { return iget3ddimdefs_impl(defs); });
}

int iset3ddimdefs(zdoc_tag* doc, zdimdefs3d* defs) {
  return frbracket(doc, nullptr, [&] { return iset3ddimdefs_impl(defs); });
}

// Undo and redo share apply3dundo, with 0 for this direction and 1 for the other, so a change to
// that function touches both.
int idoundo3d(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return apply3dundo(0); });
}

int idoredo3d(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return apply3dundo(1); });
}

namespace {

// Common frame of the mate picks. result starts as fallback and is overwritten only when body
// returns; if an exception ends the run, the assignment has not happened and fallback is what the
// caller sees. A completed pick that returns 2 therefore gives 2, a thrown one 99. body gets just
// the window, the cursor and the tolerance, so it must take document and view from the bracket.
int guardedpick(const char* opname, uint32_t line, const char* message, int fallback, zdoc_tag* doc, zview_tag* view,
                int (*body)(zwnddata_tag*, int, int, float), zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] {
    int result = fallback;
    run3dguarded(opname, line, true, message, [&] { result = body(wnd, x, y, tol); });
    return result;
  });
}

// Puts a yes/no test to the 3D state of the bracketed document. The null check comes first and &&
// stops there, so test may take a reference without checking; a document without a state gives 0,
// not an error. The state is const, so a test can only read it.
template <class F>
int ask3dstate(zdoc_tag* doc, F&& test) {
  return frbracket(doc, nullptr, [&] {
    const z3dstate* state = getcur3dstate();
    return state != nullptr && test(*state) ? 1 : 0;
  });
}

}  // namespace

// The fallback 99 lets a caller tell an exception from 0, nothing picked, and from 2, already
// glued.
int iGlueFaces(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return guardedpick("iGlueFaces", 17180, "Trying to do a Mate", 99, doc, view, iGlueFaces_impl, wnd, x, y, tol);
}

int iUnGlueFaces(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return guardedpick("iUnGlueFaces", 17198, "Trying to do an undoMate", 99, doc, view, iUnGlueFaces_impl, wnd, x, y,
                     tol);
}

// Written out instead of using guardedpick, whose body type has no room for depth, a, b and
// handle. result starts at -3, so a run ended by an exception cannot be mistaken for 0, nothing
// picked.
int iIntersect3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float depth, int a,
                       int b, void* handle) {
  return frbracket(doc, view, [&] {
    int result = -3;
    run3dguarded("iIntersect3DDesign", 16278, true, "Trying to Intersect Design",
                 [&] { result = iIntersect3DDesign_impl(wnd, x, y, tol, depth, a, b, handle); });
    return result;
  });
}

// The six option values are unnamed because nothing reads them. Each count is zeroed only if its
// pointer is given, so a caller looping up to the counts does nothing.
int iImportSolid(zdoc_tag* doc, zview_tag* view, int, int, int, int, int, int, int* count1, int* count2) {
  return frbracket(doc, view, [&] {
    if (count1 != nullptr) *count1 = 0;
    if (count2 != nullptr) *count2 = 0;
    return 0;
  });
}

// The last parameter is dropped on the way, so a restore gives the same zeros as an import.
int iRestoreSolid(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e, int f, int* count1, int* count2,
                  void*) {
  return iImportSolid(doc, view, a, b, c, d, e, f, count1, count2);
}

// A missing 3D state also gives 0, so 0 alone does not prove that a dimension is selected.
int i3dDimSelIsEmpty(zdoc_tag* doc) {
  return ask3dstate(doc, [](const z3dstate& s) { return s.dimselection == 0; });
}

// Looks at the head of the undo chain without applying or changing anything, unlike idoundo3d.
int icanundo3d(zdoc_tag* doc) {
  return ask3dstate(doc, [](const z3dstate& s) { return s.undohead != nullptr; });
}

// Redo has its own chain, so this can be 1 while icanundo3d is 0, namely with redohead set and
// undohead null.
int icanredo3d(zdoc_tag* doc) {
  return ask3dstate(doc, [](const z3dstate& s) { return s.redohead != nullptr; });
}
