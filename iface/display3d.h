// Exported 3D display: rendering paths, display options, camera, background
// picture, lights and the board appearance of the selected designs.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

int iGetUseOpenGL();
int iSetUseOpenGL(int on);
int iGetUseOpenGLbitmaps();
int iSetUseOpenGLbitmaps(int on);
int iGetHardwareSupport(zdoc_tag* doc, int* cap1, int* cap2, int* cap3);
int iMax3dGraphicRes(zdoc_tag* doc);
int iSet3DGraphicRes(zdoc_tag* doc, zview_tag* view, int res);
void iprepare3DPrinting(zdoc_tag* doc, zview_tag* view, int mode, float width, float height, void* handle, int* out1, int* out2);
zitemtree* iplotunfolded(zdoc_tag* doc, zview_tag* view, zdoc_tag* sidedoc, zfolddesign* design);
zitemtree* iCalcEdgesBitmap(zdoc_tag* doc, zview_tag* view);
int iClose3DdisplayLists();
int iClearDragBitmap(zdoc_tag* doc);
int iClear3DBitmapDrag();
int iSetCloseUpsPresent(int state);
int iSetRectangleDrag(zdoc_tag* doc, void* handle, int on, int x1, int y1, int x2, int y2);
void* iResetRunStdDrag(zdoc_tag* doc);
int icleardrag3d(zdoc_tag* doc);
int16_t* iget3DViewMode(zdoc_tag* doc, zview_tag* view, int16_t* w1, int16_t* w2, int16_t* w3, int16_t* w4, int16_t* w5, int16_t* w6, int16_t* w7, int16_t* w8, int* field, int16_t* w9, int16_t* w10);
void iset3DViewMode(zdoc_tag* doc, zview_tag* view, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11);
void igetviewoptions(zdoc_tag* doc, zview_tag* view, char* perspective, int16_t* constant);
void isetviewoptions(zdoc_tag* doc, zview_tag* view, int perspective, int a, int b, int thickness, float value);
void igetviewfoldthick(zdoc_tag* doc, zview_tag* view, int16_t* mode, int* zero, char* one);
bool isethighgraphics(zdoc_tag* doc, zview_tag* view, bool on);
void iSetSmoothEdges(zdoc_tag* doc, zview_tag* view, int on);
void iSetImageFilter(zdoc_tag* doc, zview_tag* view, int on);
int iSetShowShadows(zdoc_tag* doc, int on);
void ishow3daxes(zdoc_tag* doc, zview_tag* view, int on);
int irestoreViewParams(zdoc_tag* doc, zdoc_tag* doc2, zview_tag* view);
int isavefoldvars(zdoc_tag* doc, zview_tag* view, int flag);
void iRotate3DDrag(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e);
void iRotate3DArrow(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d);
void iRotateViewDown(zdoc_tag* doc, zview_tag* view);
void iRotateViewRight(zdoc_tag* doc, zview_tag* view);
void iStart3DViewDrag(zdoc_tag* doc, zview_tag* view, int x, int y);
void iPan3DDrag(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2);
void iZoom3DDrag(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e);
void iOrthogonalView(zdoc_tag* doc, zview_tag* view, int axis, int side);
void iNonOrthogonalView(zdoc_tag* doc, zview_tag* view);
void igetviewangles(zdoc_tag* doc, zview_tag* view, float* azimuth, float* elevation);
void isetviewangles(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation);
void iSetRollAngle(zdoc_tag* doc, zview_tag* view, float degrees);
int iget3dviewaspect(zdoc_tag* doc, zview_tag* view, float* width, float* height);
void iConvert3DtoPixel(zdoc_tag* doc, zview_tag* view, float point[3], int pixel[2]);
void iset3dcenter(zdoc_tag* doc, zview_tag* view);
void iset3daxis(zdoc_tag* doc, zview_tag* view, int axis);
int igetalignaxis(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int itrysetaxis(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag);
void iset3dconnexiondata(float tx, float ty, float tz, float rx, float ry, float rz, float speed);
void iset3dconnexionfit();
int iGet3DBackGroundImage(zdoc_tag* doc, char* file);
int iSet3DBackGroundImage(zdoc_tag* doc, zview_tag* view, const char* file);
zitem* iscaleToFitBackgrdImage(zdoc_tag* doc, zview_tag* view, zwnddata_tag* record);
int iOrientToBackground(zdoc_tag* doc, zwnddata_tag* record, float a, float b, float* o1, float* o2, float* o3, float* o4, int flag);
int iAddLight(zdoc_tag* doc, zview_tag* view, int x, int y);
int iDeleteLight(zdoc_tag* doc, int n);
void iMoveLight(zdoc_tag* doc, zview_tag* view, int n, int x, int y);
int iSelectLight(zdoc_tag* doc, zview_tag* view, int x, int y, float tol);
void iGetLightAngle(zdoc_tag* doc, zview_tag* view, int n, float* azimuth, float* elevation);
void iSetLightAngle(zdoc_tag* doc, zview_tag* view, int n, float azimuth, float elevation);
int iGetLightColor(zdoc_tag* doc, int n);
void iSetLightColor(zdoc_tag* doc, int n, int colour);
int iSetLightsOn(zdoc_tag* doc, int on);
void* igetlightangler(zdoc_tag* doc, zview_tag* view);
int isetlightangler(zdoc_tag* doc, zview_tag* view);
void ilightbulbpos(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation, int* x, int* y, float* size);
void iget3dBoardProperties(zdoc_tag* doc, zboardrec* board);
int iset3dBoardProperties(zdoc_tag* doc, zboardrec* board);
int iget3DBoardStretch(zdoc_tag* doc);
void iset3DBoardStretch(zdoc_tag* doc, int stretch);
int iget3DBoardTexture(zdoc_tag* doc, int side, char* file);
int iset3DBoardTexture(zdoc_tag* doc, int side, const char* file);
int iget3DBoardTextureOn(zdoc_tag* doc, int side);
void iset3DBoardTextureOn(zdoc_tag* doc, int side, int on);
int iget3DBoardTextureWidth(zdoc_tag* doc, int side);
void iset3DBoardTextureWidth(zdoc_tag* doc, int side, int width);
float iget3DBoardTextureHeight(zdoc_tag* doc, int side);
void iset3DBoardTextureHeight(zdoc_tag* doc, int side, float height);
int iget3DFlute(zdoc_tag* doc, int layer, char* name);
int iset3DFluteProperties(zdoc_tag* doc, int layer, float size1, float size2, const char* name);
int iget3DNumPapers(zdoc_tag* doc, int* mediums, int* liners, int* extra);
int iset3DNumPapers(zdoc_tag* doc, int nmediums, int nliners, int hasextra);
void iget3DPaper(zdoc_tag* doc, int layer, char* name);
int iset3DPaperProperties(zdoc_tag* doc, int layer, float weight, int kind, const char* name);
int iget3dcmykcolor(zdoc_tag* doc, zview_tag* view, int side, float* c, float* m, float* y, float* k);
void iset3dcmykcolor(zdoc_tag* doc, zview_tag* view, int side, float c, float m, float y, float k);
int iget3ddescolor(zdoc_tag* doc, zview_tag* view, int side, int layer, z3dcolourpick* colour);
void iset3ddescolor(zdoc_tag* doc, zview_tag* view, int side, int layer, int colour);
bool iget3dAdvanceColor(zdoc_tag* doc, zview_tag* view, int side);
int igetEmbedBoard(zdoc_tag* doc, const char* name, int* caliper, char* flute, char* description);
int iset3dSelectPurple(zdoc_tag* doc);

// The largest image edge in pixels of the second rendering path.
int iMaxDirect3DImageSize();
// Graphic resolution of the 3D state; 0 without one.
int iGet3DGraphicRes(zdoc_tag* doc);
// The plot transform of the 3D view into the view, under the crash-log
// guard: after an exception the view's transform is the identity.
void iget3dplottrans(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd);
// 1 when the document has a 3D state whose view mode is 2 or more.
int iget3DViewWithEdges(zdoc_tag* doc);
// Writes the number of lights and returns the current light; 0 and
// nothing written without a 3D state.
int iGetLightNum(zdoc_tag* doc, int* count);
// Stores the number of lights and returns it; a count outside 0 to 8 is
// refused and the kept count returned (0 without a 3D state).
int iSetNumberLights(zdoc_tag* doc, int count);
// Brightness of the lights in percent (largest channel x 100 / 255); the
// light colours become the saved colours a brightness change scales. 0
// without a 3D state.
float iGetBrightness(zdoc_tag* doc);
// Puts the saved colours back and scales every channel to the brightness
// (each cut at 255).
int iSetBrightness(zdoc_tag* doc, float percent);
