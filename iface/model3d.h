// Exported 3D model editing: conversion checks, comparison, panel, array,
// plane-drag, stretch, tab-and-slot and construction-line tools, scaling
// and pallet loads.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// Gives callers plain functions for changing a 3D design, with the document pointer as the usual
// first argument. Calls aimed at a spot add the view, its window data and an integer x, y
// position, often with a float tolerance. A tool that works in several steps is split over several
// calls, and no handle passes between them: the document is the argument they share. Scaling
// differs, because the caller holds its zscalerec and passes it in again at each step.
zfolddesign* iGetCompareFaces(zdoc_tag* doc, zcomparerec* compare);
int iReplace3dDesign(zdoc_tag* doc, const char* name);
// The two document and view pairs have the same types, so a call with the pairs exchanged still
// compiles. Keep the first pair before the name and the second after it.
int iUpdate2dDesign(zdoc_tag* doc, zview_tag* view, const char* name, zdoc_tag* doc2, zview_tag* view2);
int iget3dDesData(zdoc_tag* doc, int index, z3ddesdata* data);
// Nothing is returned, so the three results can reach the caller only through the pointers. Two of
// them are neighbouring bool pointers that the compiler cannot tell apart.
void igetdesignweights(zdoc_tag* doc, bool* solid, bool* noweight, float* weight);
int iOutputVectorDesign(zdoc_tag* doc, zview_tag* view, int compare, const char* file);
int iIsSolidsSelected(zdoc_tag* doc);
void ialigndesignOrthogonal(zdoc_tag* doc, zview_tag* view);
int iAlignNextSlotTab(zdoc_tag* doc, int step);
int iDeleteCreases(zdoc_tag* doc, zview_tag* view);
int iDeleteHole(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iDeletePanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iExtend3dDesign2(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int flag, int x, int y, float tol);
ztearawaystatus iEnableTearAway(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, ztearawayoption option);
int iInitTearAwayAnim(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, bool flag, zTearAwayAnimData* anim);
// The panel calls from here to iSetCopyPanelOptions share no record in their arguments. Whatever
// one step leaves for the next has to be found again from the document.
void iInitPanelData(zdoc_tag* doc);
void iClearPanelData(zdoc_tag* doc, int release);
void iSetPanelGeomTool(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2);
void iSetPanelWidthVars(zdoc_tag* doc, const char* var1, const char* var2);
void iSetPanelAngle(zdoc_tag* doc, int force, float angle);
// The last two arguments are both int and follow the tolerance, so exchanging toolmode and kind
// gives no compile error.
int iSelectPanelLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int toolmode,
                     int kind);
// The tool state comes in by value, so the call cannot move the caller's copy on to another state.
// iDrag3dConLine, by contrast, takes its state through a pointer.
float iDragPanelLength(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, zpaneltoolstate state, int x, int y, float a, float b);
int iSetPanelLength(zdoc_tag* doc, zview_tag* view, float length, zpaneltoolstate state, int flag);
int iSetPanelPriority(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iUpdatePanel(zdoc_tag* doc);
int iSetCopyPanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int step, int option1, int x, int y, float tol);
int iSetCopyPanelOptions(zdoc_tag* doc, int option1, int option2, int commit);
void iInitArrayCopy(zdoc_tag* doc);
void iClearArrayCopyData(zdoc_tag* doc);
int iSelectArrayPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y);
int iDragArrayCopy(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode);
int iSetArrayCopy(zdoc_tag* doc, zview_tag* view);
// Number, gutter and margin follow one pattern: three separate pointers to read, three plain
// values to set. The order of the three must be the same in the getter and the setter, as the
// types do not enforce it.
void iGetArrayNumber(zdoc_tag* doc, int* n1, int* n2, int* n3);
void iSetArrayNumber(zdoc_tag* doc, int n1, int n2, int n3);
void iGetArrayGutter(zdoc_tag* doc, float* g1, float* g2, float* g3);
void iSetArrayGutter(zdoc_tag* doc, float g1, float g2, float g3);
void iGetArrayMargin(zdoc_tag* doc, float* m1, float* m2, float* m3);
void iSetArrayMargin(zdoc_tag* doc, float m1, float m2, float m3);
// The fill value comes back through an int pointer although iSetArrayFillAll takes a bool. A
// caller needs an int variable here, since the address of a bool does not convert.
bool iGetArrayFillAll(zdoc_tag* doc, int* fill);
void iSetArrayFillAll(zdoc_tag* doc, bool fill);
void iSetArrayKeepCopy(zdoc_tag* doc, bool keep);
int iGetSelectSize(zdoc_tag* doc, float* w, float* h, float* d);
int iInitPlaneDrag(zdoc_tag* doc);
int iSelectDragPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iDragOnPlane(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode);
void iClearDragPlaneData(zdoc_tag* doc);
void iSetCollisionGutter(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int a, int b, float c, int d, float e);
int iInitStretchByWindow(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y);
int iSetStretchReference(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
void iSetStretchDragMode(zdoc_tag* doc, int mode);
void iSetStretchAngle(zdoc_tag* doc, float angle);
void iStretchByWindow(zdoc_tag* doc, float amount, int flag);
void iClearStretchByWindow(zdoc_tag* doc);
int iSetTabSlot(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float size, int x, int y);
void iClearTabSlotData(zdoc_tag* doc);
int iStart3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag);
void iSet3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float value, int flag);
void iSet3dLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float a, float b, int c, int d);
// Returns a float and can also report through state. iDrag3DLine has a name that is nearly the
// same but returns nothing and takes two float pointers instead, so the two are not
// interchangeable.
float iDrag3dConLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, int* state);
void iDrag3DLine(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, float* dragged, float* stored);
int iSelect3Dconline(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add);
int iSelectWindow3Dconline(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, int add);
int iSelect3dAngleFrom(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
void iClear3DconlineSel(zdoc_tag* doc);
void iDelete3Dconlines(zdoc_tag* doc);
void iClear3dConLine(zdoc_tag* doc);
void iSelectFolddes(zdoc_tag* doc, zview_tag* view, zfolddesign* design);
// The same zscalerec goes to iScale3Ddesigns and iClearScaleDesigns, so it must outlive the whole
// run of calls and not just this one.
int iInitScaleDesigns(zdoc_tag* doc, zscalerec* scale);
int iScale3Ddesigns(zdoc_tag* doc, zview_tag* view, zscalerec* scale);
zscalerec* iUpdate3dScaleData(zscalerec* scale);
int iClearScaleDesigns(zdoc_tag* doc, zscalerec* scale, int restore);
int imakePalette(zdoc_tag* doc, zview_tag* view, const char* file);
void iDelOverlapPanels(zpanelset* panels);

// A trial conversion of the design the record names, under the crash-log
// guard: the conversion's status, 105 after an exception (7 without a
// record).
int iCheckConvertTo3D(z3dtestdata* test);
int iCompareDesign(zdoc_tag* doc, zview_tag* view, const char* name);
// Count of the selected solid parts, their normals recalculated (with
// undo) or only counted; 0 without a 3D state.
int iRecalcNormals(zdoc_tag* doc);
int iSolidPartsSelected(zdoc_tag* doc);
// The 3D view rendered off-screen into a new 24-bit bitmap; the view is
// current only for the call.
void* iCreate3DDIBBitmap(zdoc_tag* doc, zview_tag* view, int width, int height, int unused1, int unused2);
// As parameters, both arrays are plain float pointers: the 3 is not checked by the compiler. Each
// must point to three floats, and exchanging loadsize and boxsize would compile.
int iCheckMakePallet(zdoc_tag* doc, const char* file, float value, float loadsize[3], float boxsize[3]);
// 1 when the document has a 3D state whose construction-line selections are
// all empty; the document stays current.
int i3dConSelIsEmpty(zdoc_tag* doc);
// Radius of the selected bend: its length over the angle it turns short of
// a half turn; 0 without a bend, face data or turn.
float iGetBendRadius(zdoc_tag* doc);
