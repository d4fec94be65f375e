// Exported 3D selection, placement and measuring: picking, moving, copying,
// bounding box, snapping, cross sections, 3D dimensions and 3D undo.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// The cursor position is given in whole numbers and the tolerance as a float; the implementation's
// result comes back unchanged.
int iSelect3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add);
// The window is given by its corners x1, y1 and x2, y2. They are not sorted at this level, so they
// reach the implementation in the order the caller gave them.
int iSelectWindow3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection);
int iSelectAllCopies(zdoc_tag* doc);
// 1 when the selected designs leave none of their copies unselected.
int iIsSelectedAllCopies(zdoc_tag* doc, int* copies, int* selected);
int iIsSelectedCartons(zdoc_tag* doc);
// Pass a valid address for design, as no null check is made at this level.
int iGetSelectedFolddes(zdoc_tag* doc, zfolddesign** design);
// Takes a width and a height in place of the window record that iSelect3DDesign wants, so it can
// be called without one.
zfolddesign* ifind3ddesign(zdoc_tag* doc, zview_tag* view, int width, int height, int x, int y, float tol);
zfoldface* ifindface(zdoc_tag* doc, int flag, zfolddesign* design, zcoord3d point);
zfoldface* igetbaseface(zfolddesign* design, int* count);
zitem* igetbasefaceoutline(zdoc_tag* sidedoc, zfolddesign* design, zfoldface* face);
void iclosebaseface();
int iget3dNumberDes(zdoc_tag* doc);
int iisDesignSolidOfRev(zdoc_tag* doc);
// Returns nothing; look at the interface message afterwards, as with the void calls that copy,
// delete or add designs.
void imove3ddesigns(zdoc_tag* doc, zview_tag* view, float factor);
bool imove3doffset(zdoc_tag* doc, zview_tag* view, float dx, float dy, float dz);
float idrag3ddesigns(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int a, float b, float c, int d, float e, float f, float g);
void idrag3drotate(zdoc_tag* doc, zview_tag* view, float degrees);
// Give degrees, for example 90 for a quarter turn; converting beforehand would apply the radian
// factor twice.
void irotate3ddesigns(zdoc_tag* doc, zview_tag* view, float degrees);
// angle is an output, and its unit is not converted on the way back, unlike the input of
// irotate3ddesigns.
int irotate3dalign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float* angle);
bool irotate3dalignaxis(zdoc_tag* doc, zview_tag* view, int axis, float* angle);
int iset3dalignvec(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iset3dpickup(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iget3doffset(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float* dx, float* dy, float* dz);
void icopy3ddesigns(zdoc_tag* doc, zview_tag* view, int a, int b, float c);
void icopy3doffset(zdoc_tag* doc, zview_tag* view, float dx, float dy, float dz);
void idel3ddesign(zdoc_tag* doc, zview_tag* view, zfolddesign* design);
void idel3ddesigns(zdoc_tag* doc, zview_tag* view);
void igroup3d(zdoc_tag* doc);
void iungroup3d(zdoc_tag* doc);
void iLevel3dDesigns(zdoc_tag* doc, zview_tag* view);
int iSplitDesignCopies(zdoc_tag* doc);
void iaddfolded(zdoc_tag* doc, zview_tag* view, z3daddrec* add);
bool iextend3ddesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag);
// name is a buffer of the caller whose size is not passed, so it must be large enough for whatever
// name is written.
int iGetEmbedName(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, char* name);
int iUpdate3dEmbedName(zdoc_tag* doc, const char* oldname, const char* newname);
int iDo3dPaste(zdoc_tag* doc, zview_tag* view, zfileiofns_tag* fns);
int iCheck3DExternal(zdoc_tag* doc, zview_tag* view);
int icheckgroup3dexternal(zdoc_tag* doc);
int iCalcSolidWorksExportTime(zdoc_tag* doc, float* minutes);
int iDisplayBoundingBox(zdoc_tag* doc, int on);
int iRecomputeBoundingBox(zdoc_tag* doc);
int igetBoundingBox(zdoc_tag* doc, zview_tag* view, z3dsize* size);
void iget3dExtent(zdoc_tag* doc, float* x, float* y, float* z);
int iSelectBoundingBoxSide(zdoc_tag* doc, zview_tag* view, zbboxside* side, int x, int y, float tol);
// To the compiler, point is a plain float pointer; it must lead to three floats, and the written
// bound is not enforced.
int iSelectBoundingBoxEdge(zdoc_tag* doc, zview_tag* view, int x, int y, float tol, int flag, float point[3], zbboxedge* edge1, zbboxedge* edge2);
// The returned pointer comes from the implementation as it stands. This layer allocates nothing,
// so do not assume that the caller owns it.
float* iDragBoundingBoxSide(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int a, int b, int x, int y, float c, float d, int e, float* o1, float* o2, float* o3, int* i1, int* i2, int* i3, int* i4);
int iMoveBoundingBoxSide(zdoc_tag* doc, zview_tag* view, int a, int b, float distance, int c, float* o1, float* o2, float* o3);
// Each of p1 to p5 must lead to two ints. label is untyped, so the compiler cannot catch a wrong
// pointer there.
void iset3DBBoxDrag(zdoc_tag* doc, int p1[2], int p2[2], int p3[2], int p4[2], int p5[2], void* label);
int iclear3DBBoxDrag(zdoc_tag* doc);
void iSet3dSnapOptions(zdoc_tag* doc, int mode1, int mode2, float distance);
float iget3dsnapdist(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iget3dNearestPoint(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, zcoord_tag* pixel);
int idrag3dSnapLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iclear3dSnapLine(zdoc_tag* doc, zview_tag* view);
// point leads to two ints here but to a zcoord_tag in iCSecLine; the two are not interchangeable.
void iCSecMoveTo(zdoc_tag* doc, zview_tag* view, int point[2]);
int iCSecLine(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, float a, float b);
int iCSecUndoLine(zdoc_tag* doc, zview_tag* view);
void iCSecSetDragLine(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int point[2], const char* label);
zcoord_tag* iCSecGetDragLines(zdoc_tag* doc, zview_tag* view, int flag, zcoord_tag* points);
int iCSecGetEnd(zdoc_tag* doc, zview_tag* view, int flag, zcoord_tag* point, zcoord_tag* end);
float iCSecGetBBDepth(zdoc_tag* doc, zview_tag* view);
void iCSecClearDrag(zdoc_tag* doc, zcsecdrag* drag, zcoord_tag* point);
int iCSecFinish(zdoc_tag* doc, zview_tag* view, int a, float b, int c, int d, char* name);
void iCSecUpdate(zdoc_tag* doc, zview_tag* view);
int imake3dDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int kind, int x, int y);
int iset3dDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int kind, int a, int b, float c);
int iSelect3DDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iSelectWindow3DDimension(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2);
int iClear3DDimSel(zdoc_tag* doc);
int iCanMove3dDim(zdoc_tag* doc);
void iStartMove3dDim(zdoc_tag* doc);
void iEndMove3dDim(zdoc_tag* doc);
void idelete3dDimensions(zdoc_tag* doc);
void iget3dDimProperties(zdoc_tag* doc, zdimrec3d* dim);
void iset3dDimProperties(zdoc_tag* doc, zdimrec3d* dim);
int iget3ddimdefs(zdoc_tag* doc, zdimdefs3d* defs);
int iset3ddimdefs(zdoc_tag* doc, zdimdefs3d* defs);
// The result is that of apply3dundo; icanundo3d tells beforehand, without changing anything,
// whether the undo chain has an entry.
int idoundo3d(zdoc_tag* doc);
int idoredo3d(zdoc_tag* doc);

// Glue (mate) or unglue the face pair at the cursor under the crash-log
// guard: 0 nothing picked, 2 already glued (not glued), 99 after an
// exception; the context is cleared.
int iGlueFaces(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
// Shares the failure value of iGlueFaces: 99 when an exception ended the run.
int iUnGlueFaces(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
// Intersects the picked design with a plane: 0 nothing picked, -3 after an
// exception.
int iIntersect3DDesign(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, float depth, int a,
                       int b, void* handle);
// Solid import is not available: both counts 0, result 0.
int iImportSolid(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e, int f, int* count1, int* count2);
// Answers as iImportSolid does, with zero counts and result 0. unused is ignored, so null will do.
int iRestoreSolid(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e, int f, int* count1, int* count2,
                  void* unused);
// 1 when the document has a 3D state with no dimension selected (an undo,
// a redo step); 0 without a 3D state.
int i3dDimSelIsEmpty(zdoc_tag* doc);
// 1 when the undo chain has an entry, 0 when it is empty or the document has no 3D state, which
// suits enabling an undo command.
int icanundo3d(zdoc_tag* doc);
// The same for the redo chain, which is kept apart from the undo chain.
int icanredo3d(zdoc_tag* doc);
