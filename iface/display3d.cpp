#include "iface/display3d.h"

#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/fold/render3d.h"
#include "core/model/environ.h"
#include "iface/frame.h"
#include "iface/guard3d.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

int iGetUseOpenGL() {
  return frforward([&] { return getuseopengl(); });
}

int iSetUseOpenGL(int on) {
  return frforward([&] {
    if ((on != 0 ? 1 : 0) == getuseopengl()) return 0;
    // The resources of the path in use go first, so the next draw builds
    // those of the new path.
    const int released = iClose3DdisplayLists_impl();
    setuseopengl(on);
    return released;
  });
}

int iGetUseOpenGLbitmaps() {
  return frforward([&] { return getuseopenglbitmaps(); });
}

int iSetUseOpenGLbitmaps(int on) {
  return frforward([&] { return iSetUseOpenGLbitmaps_impl(on); });
}

int iGetHardwareSupport(zdoc_tag* doc, int* cap1, int* cap2, int* cap3) {
  return frforward([&] { return iGetHardwareSupport_impl(doc, cap1, cap2, cap3); });
}

int iMax3dGraphicRes(zdoc_tag* doc) {
  return frforward([&] { return iMax3dGraphicRes_impl(doc); });
}

int iSet3DGraphicRes(zdoc_tag* doc, zview_tag* view, int res) {
  return frbracket(doc, view, [&] { return iSet3DGraphicRes_impl(res); });
}

void iprepare3DPrinting(zdoc_tag* doc, zview_tag* view, int mode, float width, float height, void* handle, int* out1, int* out2) {
  frbracket(doc, view, [&] { iprepare3DPrinting_impl(mode, width, height, handle, out1, out2); });
}

zitemtree* iplotunfolded(zdoc_tag* doc, zview_tag* view, zdoc_tag* sidedoc, zfolddesign* design) {
  return frbracket(doc, view, [&] {
    zitemtree* tree = iplotunfolded_impl(sidedoc, design);
    // The view shows the flat design from now on: its fits and paints take
    // the tree as the section they plot.
    if (view != nullptr && tree != nullptr) initenviron(doc, tree, &view->workenv);
    return tree;
  });
}

zitemtree* iCalcEdgesBitmap(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return iCalcEdgesBitmap_impl(doc, view); });
}

int iClose3DdisplayLists() {
  return frforward([&] { return iClose3DdisplayLists_impl(); });
}

int iClearDragBitmap(zdoc_tag* doc) {
  return frforward([&] { return iClearDragBitmap_impl(doc); });
}

int iClear3DBitmapDrag() {
  return frforward([&] { return iClear3DBitmapDrag_impl(); });
}

int iSetCloseUpsPresent(int state) {
  return frforward([&] { return iSetCloseUpsPresent_impl(state); });
}

int iSetRectangleDrag(zdoc_tag* doc, void* handle, int on, int x1, int y1, int x2, int y2) {
  return frforward([&] { return iSetRectangleDrag_impl(doc, handle, on, x1, y1, x2, y2); });
}

void* iResetRunStdDrag(zdoc_tag* doc) {
  return frforward([&] { return iResetRunStdDrag_impl(doc); });
}

int icleardrag3d(zdoc_tag* doc) {
  return frforward([&] { return icleardrag3d_impl(doc); });
}

int16_t* iget3DViewMode(zdoc_tag* doc, zview_tag* view, int16_t* w1, int16_t* w2, int16_t* w3, int16_t* w4, int16_t* w5, int16_t* w6, int16_t* w7, int16_t* w8, int* field, int16_t* w9, int16_t* w10) {
  return frforward([&] { return iget3DViewMode_impl(doc, view, w1, w2, w3, w4, w5, w6, w7, w8, field, w9, w10); });
}

void iset3DViewMode(zdoc_tag* doc, zview_tag* view, int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11) {
  frbracket(doc, view, [&] { iset3DViewMode_impl(v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11); });
}

void igetviewoptions(zdoc_tag* doc, zview_tag* view, char* perspective, int16_t* constant) {
  frmessage([&] { frbracket(doc, view, [&] { igetviewoptions_impl(perspective, constant); }); });
}

void isetviewoptions(zdoc_tag* doc, zview_tag* view, int perspective, int a, int b, int thickness, float value) {
  frmessage([&] { frbracket(doc, view, [&] { isetviewoptions_impl(perspective, a, b, thickness, value); }); });
}

void igetviewfoldthick(zdoc_tag* doc, zview_tag* view, int16_t* mode, int* zero, char* one) {
  frbracket(doc, view, [&] { igetviewfoldthick_impl(mode, zero, one); });
}

bool isethighgraphics(zdoc_tag* doc, zview_tag* view, bool on) {
  return frbracket(doc, view, [&] { return isethighgraphics_impl(on); });
}

void iSetSmoothEdges(zdoc_tag* doc, zview_tag* view, int on) {
  frbracket(doc, view, [&] { iSetSmoothEdges_impl(on); });
}

void iSetImageFilter(zdoc_tag* doc, zview_tag* view, int on) {
  frbracket(doc, view, [&] { iSetImageFilter_impl(on); });
}

int iSetShowShadows(zdoc_tag* doc, int on) {
  return frforward([&] { return iSetShowShadows_impl(doc, on); });
}

void ishow3daxes(zdoc_tag* doc, zview_tag* view, int on) {
  frbracket(doc, view, [&] { ishow3daxes_impl(on); });
}

int irestoreViewParams(zdoc_tag* doc, zdoc_tag* doc2, zview_tag* view) {
  return frbracket(doc, view, [&] { return irestoreViewParams_impl(doc, doc2); });
}

int isavefoldvars(zdoc_tag* doc, zview_tag* view, int flag) {
  return frbracket(doc, view, [&] { return savefoldvars(flag); });
}

void iRotate3DDrag(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e) {
  frbracket(doc, view, [&] { iRotate3DDrag_impl(a, b, c, d, e); });
}

void iRotate3DArrow(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d) {
  frbracket(doc, view, [&] { iRotate3DArrow_impl(a, b, c, d, 0, 0); });
}

void iRotateViewDown(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iRotateViewDown_impl(); });
}

void iRotateViewRight(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iRotateViewRight_impl(); });
}

void iStart3DViewDrag(zdoc_tag* doc, zview_tag* view, int x, int y) {
  frbracket(doc, view, [&] { iStart3DViewDrag_impl(x, y); });
}

void iPan3DDrag(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2) {
  frbracket(doc, view, [&] { iPan3DDrag_impl(x1, y1, x2, y2); });
}

void iZoom3DDrag(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int e) {
  frbracket(doc, view, [&] { iZoom3DDrag_impl(a, b, c, d, e); });
}

void iOrthogonalView(zdoc_tag* doc, zview_tag* view, int axis, int side) {
  frbracket(doc, view, [&] { iOrthogonalView_impl(axis, side); });
}

void iNonOrthogonalView(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { iNonOrthogonalView_impl(); });
}

void igetviewangles(zdoc_tag* doc, zview_tag* view, float* azimuth, float* elevation) {
  frmessage([&] { frbracket(doc, view, [&] { igetviewangles_impl(azimuth, elevation); }); });
}

void isetviewangles(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation) {
  frmessage([&] { frbracket(doc, view, [&] { isetviewangles_impl(azimuth, elevation); }); });
}

void iSetRollAngle(zdoc_tag* doc, zview_tag* view, float degrees) {
  frbracket(doc, view, [&] { iSetRollAngle_impl(degrees); });
}

int iget3dviewaspect(zdoc_tag* doc, zview_tag* view, float* width, float* height) {
  return frforward([&] { return iget3dviewaspect_impl(doc, view, width, height); });
}

void iConvert3DtoPixel(zdoc_tag* doc, zview_tag* view, float point[3], int pixel[2]) {
  frbracket(doc, view, [&] { iConvert3DtoPixel_impl(point, pixel); });
}

void iset3dcenter(zdoc_tag* doc, zview_tag* view) {
  frmessage([&] { frbracket(doc, view, [&] { iset3dcenter_impl(); }); });
}

void iset3daxis(zdoc_tag* doc, zview_tag* view, int axis) {
  frmessage([&] { frbracket(doc, view, [&] { iset3daxis_impl(axis); }); });
}

int igetalignaxis(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return igetalignaxis_impl(wnd, x, y, tol); });
}

int itrysetaxis(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag) {
  return frbracket(doc, view, [&] { return itrysetaxis_impl(wnd, x, y, tol, flag); });
}

void iset3dconnexiondata(float tx, float ty, float tz, float rx, float ry, float rz, float speed) {
  frforward([&] { iset3dconnexiondata_impl(tx, ty, tz, rx, ry, rz, speed); });
}

void iset3dconnexionfit() {
  frforward([&] { iset3dconnexionfit_impl(); });
}

int iGet3DBackGroundImage(zdoc_tag* doc, char* file) {
  return frforward([&] { return iGet3DBackGroundImage_impl(doc, file); });
}

int iSet3DBackGroundImage(zdoc_tag* doc, zview_tag* view, const char* file) {
  return frforward([&] { return iSet3DBackGroundImage_impl(doc, view, file); });
}

zitem* iscaleToFitBackgrdImage(zdoc_tag* doc, zview_tag* view, zwnddata_tag* record) {
  return frforward([&] { return iscaleToFitBackgrdImage_impl(doc, view, record); });
}

int iOrientToBackground(zdoc_tag* doc, zwnddata_tag* record, float a, float b, float* o1, float* o2, float* o3, float* o4, int flag) {
  return frforward([&] { return iOrientToBackground_impl(doc, record, a, b, o1, o2, o3, o4, flag); });
}

int iAddLight(zdoc_tag* doc, zview_tag* view, int x, int y) {
  return frbracket(doc, view, [&] { return iAddLight_impl(x, y); });
}

int iDeleteLight(zdoc_tag* doc, int n) {
  return frbracket(doc, nullptr, [&] { return iDeleteLight_impl(n); });
}

void iMoveLight(zdoc_tag* doc, zview_tag* view, int n, int x, int y) {
  frbracket(doc, view, [&] { iMoveLight_impl(n, x, y); });
}

int iSelectLight(zdoc_tag* doc, zview_tag* view, int x, int y, float tol) {
  return frbracket(doc, view, [&] { return iSelectLight_impl(x, y, tol); });
}

void iGetLightAngle(zdoc_tag* doc, zview_tag* view, int n, float* azimuth, float* elevation) {
  frmessage([&] { frbracket(doc, view, [&] { iGetLightAngle_impl(n, azimuth, elevation); }); });
}

void iSetLightAngle(zdoc_tag* doc, zview_tag* view, int n, float azimuth, float elevation) {
  frbracket(doc, view, [&] { iSetLightAngle_impl(n, azimuth, elevation); });
}

int iGetLightColor(zdoc_tag* doc, int n) {
  return frbracket(doc, nullptr, [&] { return iGetLightColor_impl(n); });
}

void iSetLightColor(zdoc_tag* doc, int n, int colour) {
  frbracket(doc, nullptr, [&] { iSetLightColor_impl(n, colour); });
}

int iSetLightsOn(zdoc_tag* doc, int on) {
  return frforward([&] { return iSetLightsOn_impl(doc, on); });
}

void* igetlightangler(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return igetlightangler_impl(doc, view); });
}

int isetlightangler(zdoc_tag* doc, zview_tag* view) {
  return frforward([&] { return isetlightangler_impl(doc, view); });
}

void ilightbulbpos(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation, int* x, int* y, float* size) {
  frbracket(doc, view, [&] { ilightbulbpos_impl(azimuth, elevation, x, y, size); });
}

void iget3dBoardProperties(zdoc_tag* doc, zboardrec* board) {
  frbracket(doc, nullptr, [&] { iget3dBoardProperties_impl(board); });
}

int iset3dBoardProperties(zdoc_tag* doc, zboardrec* board) {
  return frbracket(doc, nullptr, [&] { return iset3dBoardProperties_impl(board); });
}

int iget3DBoardStretch(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return iget3DBoardStretch_impl(); });
}

void iset3DBoardStretch(zdoc_tag* doc, int stretch) {
  frbracket(doc, nullptr, [&] { iset3DBoardStretch_impl(stretch); });
}

int iget3DBoardTexture(zdoc_tag* doc, int side, char* file) {
  return frbracket(doc, nullptr, [&] { return iget3DBoardTexture_impl(side, file); });
}

int iset3DBoardTexture(zdoc_tag* doc, int side, const char* file) {
  return frbracket(doc, nullptr, [&] { return iset3DBoardTexture_impl(side, file); });
}

int iget3DBoardTextureOn(zdoc_tag* doc, int side) {
  return frbracket(doc, nullptr, [&] { return iget3DBoardTextureOn_impl(side); });
}

void iset3DBoardTextureOn(zdoc_tag* doc, int side, int on) {
  frbracket(doc, nullptr, [&] { iset3DBoardTextureOn_impl(side, on); });
}

int iget3DBoardTextureWidth(zdoc_tag* doc, int side) {
  return frbracket(doc, nullptr, [&] { return iget3DBoardTextureWidth_impl(side); });
}

void iset3DBoardTextureWidth(zdoc_tag* doc, int side, int width) {
  frbracket(doc, nullptr, [&] { iset3DBoardTextureWidth_impl(side, width); });
}

float iget3DBoardTextureHeight(zdoc_tag* doc, int side) {
  return frbracket(doc, nullptr, [&] { return iget3DBoardTextureHeight_impl(side); });
}

void iset3DBoardTextureHeight(zdoc_tag* doc, int side, float height) {
  frbracket(doc, nullptr, [&] { iset3DBoardTextureHeight_impl(side, height); });
}

int iget3DFlute(zdoc_tag* doc, int layer, char* name) {
  return frbracket(doc, nullptr, [&] { return iget3DFlute_impl(layer, name); });
}

int iset3DFluteProperties(zdoc_tag* doc, int layer, float size1, float size2, const char* name) {
  return frbracket(doc, nullptr, [&] { return iset3DFluteProperties_impl(layer, size1, size2, name); });
}

int iget3DNumPapers(zdoc_tag* doc, int* mediums, int* liners, int* extra) {
  return frbracket(doc, nullptr, [&] { return iget3DNumPapers_impl(mediums, liners, extra); });
}

int iset3DNumPapers(zdoc_tag* doc, int nmediums, int nliners, int hasextra) {
  return frbracket(doc, nullptr, [&] { return iset3DNumPapers_impl(nmediums, nliners, hasextra); });
}

void iget3DPaper(zdoc_tag* doc, int layer, char* name) {
  frbracket(doc, nullptr, [&] { iget3DPaper_impl(layer, name); });
}

int iset3DPaperProperties(zdoc_tag* doc, int layer, float weight, int kind, const char* name) {
  return frbracket(doc, nullptr, [&] { return iset3DPaperProperties_impl(layer, weight, kind, name); });
}

int iget3dcmykcolor(zdoc_tag* doc, zview_tag* view, int side, float* c, float* m, float* y, float* k) {
  return frmessage([&] { return frbracket(doc, view, [&] { return iget3dcmykcolor_impl(side, c, m, y, k); }); });
}

void iset3dcmykcolor(zdoc_tag* doc, zview_tag* view, int side, float c, float m, float y, float k) {
  frmessage([&] { frbracket(doc, view, [&] { iset3dcmykcolor_impl(side, c, m, y, k); }); });
}

int iget3ddescolor(zdoc_tag* doc, zview_tag* view, int side, int layer, z3dcolourpick* colour) {
  return frmessage([&] { return frbracket(doc, view, [&] { return iget3ddescolor_impl(side, layer, colour); }); });
}

void iset3ddescolor(zdoc_tag* doc, zview_tag* view, int side, int layer, int colour) {
  frmessage([&] { frbracket(doc, view, [&] { iset3ddescolor_impl(side, layer, colour); }); });
}

bool iget3dAdvanceColor(zdoc_tag* doc, zview_tag* view, int side) {
  return frmessage([&] { return frbracket(doc, view, [&] { return iget3dAdvanceColor_impl(side); }); });
}

int igetEmbedBoard(zdoc_tag* doc, const char* name, int* caliper, char* flute, char* description) {
  return frbracket(doc, nullptr, [&] { return igetEmbedBoard_impl(name, caliper, flute, description); });
}

int iset3dSelectPurple(zdoc_tag* doc) {
  return frforward([&] { return iset3dSelectPurple_impl(doc); });
}

int iMaxDirect3DImageSize() {
  return frinline([] { return 6000; });
}

int iGet3DGraphicRes(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [] {
    const z3dstate* state = getcur3dstate();
    return state != nullptr ? static_cast<int>(state->graphicres) : 0;
  });
}

void iget3dplottrans(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd) {
  if (view == nullptr) return;
  const bool done = run3dguarded("iget3dplottrans", 16584, false, nullptr, [&] {
    if (doc == nullptr || doc->foldmodel == nullptr || wnd == nullptr) return;
    iget3dplottrans_impl(doc, view, wnd);
    if (gwork->messagecode[0] == ' ') view->disptrans1 = wnd->transform;
  });
  if (!done) view->disptrans1 = ztransform_tag{0, 0, 1, 0, 0, 1};
}

int iget3DViewWithEdges(zdoc_tag* doc) {
  return frinline([&] { return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->viewmode >= 2 ? 1 : 0; });
}

// A light count read from the state is trusted only within the slots.
static int lightslots(const z3dstate* state) {
  return state->lightcount < 0 ? 0 : (state->lightcount > kMaxLights ? kMaxLights : state->lightcount);
}

int iGetLightNum(zdoc_tag* doc, int* count) {
  return frbracket(doc, nullptr, [&] {
    const z3dstate* state = getcur3dstate();
    if (state == nullptr) return 0;
    if (count != nullptr) *count = state->lightcount;
    return state->curlight;
  });
}

int iSetNumberLights(zdoc_tag* doc, int count) {
  return frinline([&] {
    z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
    if (state == nullptr) return 0;
    if (count < 0 || count > kMaxLights) return state->lightcount;
    state->lightcount = count;
    return count;
  });
}

float iGetBrightness(zdoc_tag* doc) {
  return frinline([&] {
    z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
    if (state == nullptr) return 0.0f;
    const int n = lightslots(state);
    for (int i = 0; i < n; ++i) state->savedcolour[i] = state->lightcolour[i];
    return static_cast<float>(maxlightchannel(doc)) * 100.0f / 255.0f;
  });
}

int iSetBrightness(zdoc_tag* doc, float percent) {
  return frforward([&] { return iSetBrightness_impl(doc, percent); });
}
