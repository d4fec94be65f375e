// Services of the 3D model editing that documents, saves and the front end
// call.
#pragma once

#include "core/fold/fold3dtypes.h"

// Declares the entry points through which the rest of the program reads and changes the folded
// model of a document. Most of them take the document handle, with the view and window handles
// added where a call works on a view or a position in a window. Results come back as a plain
// number or through pointers that the caller supplies. Several calls form sets around one tool,
// with a start, selection or drag steps and a clear, so a change to one declaration should be
// checked against its neighbours.
struct zdoc_tag;
struct zview_tag;
// The functions below pass this type by pointer, so the forward declaration is enough here. Code
// that reads its members has to include the full definition itself.
struct zitemtree;

// A section holding a rendered picture of the 3D view (item "G3DIMAGE",
// section ":FOLDED"); *mode receives the 3D view mode. The caller frees it.
void make3dimagesec(zdoc_tag* doc, zview_tag* view, int flag, zitemtree** section, int* mode);

int checkConvertTo3D(z3dtestdata* test);
// The width of the selected bend's segment (1 to 3) and its angle (pi
// when the bend's face has no bend data); 0 without one.
float getbenddata(const z3dstate* state, const z3dbendsel* bend, int side, float* angle);
int iCompareDesign_impl(zdoc_tag* doc, zview_tag* view, zitemtree* tree, const char* name);
zfolddesign* iGetCompareFaces_impl(zdoc_tag* doc, zcomparerec* compare);
int iReplace3dDesign_impl(zdoc_tag* doc, const char* name);
int iUpdate2dDesign_impl(zdoc_tag* doc, zview_tag* view, const char* name, zdoc_tag* doc2, zview_tag* view2);
int iget3dDesData_impl(zdoc_tag* doc, int index, z3ddesdata* data);
// There is no return value, so the three pointers are the sole direct answer and a caller gets no
// result code to test.
void igetdesignweights_impl(zdoc_tag* doc, bool* solid, bool* noweight, float* weight);
int iOutputVectorDesign_impl(zdoc_tag* doc, zview_tag* view, int compare, const char* file);
// The result is untyped, so the caller has to convert it before use and the compiler can't check
// that conversion. No argument has a default, so the last two ints must be passed as well.
void* iCreate3DDIBBitmap_impl(zdoc_tag* doc, zview_tag* view, int width, int height, int unused1, int unused2);
int iRecalcNormals_impl(zdoc_tag* doc, z3dundostep* undo, int countonly);
int iIsSolidsSelected_impl(zdoc_tag* doc);
void ialigndesignOrthogonal_impl(zdoc_tag* doc);
int iAlignNextSlotTab_impl(zdoc_tag* doc, int step);
int iDeleteCreases_impl(zdoc_tag* doc, zview_tag* view);
// The position is in whole numbers while the tolerance is a float. A fractional position passed
// here loses its fraction without an error: 10.7 arrives as 10.
int iDeleteHole_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iDeletePanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iExtend3dDesign2_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int flag, int x, int y, float tol);
// The last three arguments accept a pointer to any object type, so exchanging two of them still
// compiles. Check their order by hand when a call is changed.
ztearawaystatus iEnableTearAway_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, ztearawayoption option, void* arg7, void* arg8, void* arg9);
int iInitTearAwayAnim_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int arg6, int arg7, bool flag, zTearAwayAnimData* anim);
void iInitPanelData_impl(zdoc_tag* doc, int arg1);
void iClearPanelData_impl(zdoc_tag* doc, int release);
void iSetPanelGeomTool_impl(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2);
void iSetPanelWidthVars_impl(zdoc_tag* doc, const char* var1, const char* var2);
void iSetPanelAngle_impl(zdoc_tag* doc, int force, float angle);
int iSelectPanelLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int toolmode,
                          int kind);
float iDragPanelLength_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, zpaneltoolstate state, int x, int y, float a, float b);
int iSetPanelLength_impl(zdoc_tag* doc, zview_tag* view, float length, zpaneltoolstate state, int flag);
int iSetPanelPriority_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iUpdatePanel_impl(zdoc_tag* doc);
int iSetCopyPanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int step, int option1, int x, int y,
                       float tol);
int iSetCopyPanelOptions_impl(zdoc_tag* doc, int option1, int option2, int commit);
void iInitArrayCopy_impl(zdoc_tag* doc);
void iClearArrayCopyData_impl(zdoc_tag* doc);
int iSelectArrayPlane_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y);
int iDragArrayCopy_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode);
int iSetArrayCopy_impl(zdoc_tag* doc, zview_tag* view);
void iGetArrayNumber_impl(zdoc_tag* doc, int* n1, int* n2, int* n3);
// The three values are set together. To change one of them, read all three with the getter first
// and pass the other two back: with 2, 3, 1 stored, changing the middle one to 5 means passing 2,
// 5, 1.
void iSetArrayNumber_impl(zdoc_tag* doc, int n1, int n2, int n3);
void iGetArrayGutter_impl(zdoc_tag* doc, float* g1, float* g2, float* g3);
void iSetArrayGutter_impl(zdoc_tag* doc, float g1, float g2, float g3);
void iGetArrayMargin_impl(zdoc_tag* doc, float* m1, float* m2, float* m3);
void iSetArrayMargin_impl(zdoc_tag* doc, float m1, float m2, float m3);
// Two answers come back, the bool result and the int behind the pointer, and they shouldn't be
// mixed up. The setter below takes a bool, so any nonzero int handed on to it, such as 2, arrives
// as true.
bool iGetArrayFillAll_impl(zdoc_tag* doc, int* fill);
void iSetArrayFillAll_impl(zdoc_tag* doc, bool fill);
void iSetArrayKeepCopy_impl(zdoc_tag* doc, bool keep);
int iGetSelectSize_impl(zdoc_tag* doc, float* w, float* h, float* d);
int iInitPlaneDrag_impl(zdoc_tag* doc);
// Unlike the calls on both sides of it, this one takes no document. It can reach one only through
// the window handle or through state kept elsewhere.
int iSelectDragPlane_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iDragOnPlane_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int mode);
void iClearDragPlaneData_impl(zdoc_tag* doc);
void iSetCollisionGutter_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int a, int b, float c, int d, float e);
int iInitStretchByWindow_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y);
int iSetStretchReference_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
void iSetStretchDragMode_impl(zdoc_tag* doc, int mode);
// The stretch value used: the angle's length along the stretch, or the
// normalised angle itself when it is too steep to stretch by.
float iSetStretchAngle_impl(zdoc_tag* doc, int arg1, float angle);
void iStretchByWindow_impl(zdoc_tag* doc, float amount, int flag);
void iClearStretchByWindow_impl(zdoc_tag* doc);
int iSetTabSlot_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float size, int x, int y);
void iClearTabSlotData_impl(zdoc_tag* doc);
int iStart3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag);
void iSet3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float value, int flag);
void iSet3dLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float a, float b, int c, int d);
float iDrag3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, int* state);
void iDrag3DLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float a, float b, float* dragged, float* stored);
int iSelect3Dconline_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add);
int iSelectWindow3Dconline_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, int add);
int iSelect3dAngleFrom_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
void iClear3DconlineSel_impl(zdoc_tag* doc);
void iDelete3Dconlines_impl(zdoc_tag* doc);
void iClear3dConLine_impl(zdoc_tag* doc);
void iSelectFolddes_impl(zdoc_tag* doc, zview_tag* view, zfolddesign* design);
int iInitScaleDesigns_impl(zdoc_tag* doc, zscalerec* scale);
int iScale3Ddesigns_impl(zdoc_tag* doc, zview_tag* view, zscalerec* scale);
zscalerec* iUpdate3dScaleData_impl(zscalerec* scale);
int iClearScaleDesigns_impl(zdoc_tag* doc, zscalerec* scale, int restore);
int iCheckMakePallet_impl(zdoc_tag* doc, const char* file, float value, float* loadsize, float* boxsize, int* swapped, void* box);
int imakePalette_impl(zdoc_tag* doc, zview_tag* view, const char* file);
void iDelOverlapPanels_impl(zpanelset* panels);
// Every construction line notes the number of its face in its design, and
// takes the face at that number again after the faces changed.
void refreshconlinefacenumbers(zdoc_tag* doc);
// Belongs after the change of faces, with refreshconlinefacenumbers before it, because the number
// is the one link that outlasts the old faces. The match is by number alone: a line that noted 3
// gets whatever face is number 3 afterwards, so the order of the faces matters.
void relinkconlinefaces(zdoc_tag* doc);
