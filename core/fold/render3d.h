// Services of the 3D renderer: camera, lights, display options, picking,
// moving and measuring in the 3D view, board appearance and the 3D undo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// Largest colour channel (0 to 255) over the lights of the 3D state.
int maxlightchannel(zdoc_tag* doc);
int iSetBrightness_impl(zdoc_tag* doc, float percent);
void rebuild3dstate();
// When every design has moved by one rigid transform from its pose to
// where it stands now, the bounding box and the 3D dimensions follow it.
struct zundopose;
bool carrybox3d(zdoc_tag* doc, const std::vector<zundopose>& poses);
float firstcreaseangle(zdoc_tag* doc);
void restorecameraangles(zview_tag* view);
void setcamera3d(zdoc_tag* doc, zview_tag* view, int width, int height, int flag, float margin);
// The design, placed by its base face, set into the scene box (centred, on
// the box's floor); the previous 3D undo step joins the newest one.
void fitdesigninscene(zfolddesign* design, zfoldface* baseface);
void dropdragbitmap(zdoc_tag* doc);
void iget3dplottrans_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd);
int getuseopengl();
int setuseopengl(int on);
int getuseopenglbitmaps();
int iSetUseOpenGLbitmaps_impl(int on);
int iGetHardwareSupport_impl(zdoc_tag* doc, int* cap1, int* cap2, int* cap3);
int iMax3dGraphicRes_impl(zdoc_tag* doc);
int iSet3DGraphicRes_impl(int res);
void iprepare3DPrinting_impl(int mode, float width, float height, void* handle, int* out1, int* out2);
// The plot of a design (its face section) or, for the base-face dialog's
// list, a new tree with one section "D1", "D2" ... per design that is not a
// repeat copy, each with its face outlines in "H"; mirrored when the side
// document shows the reverse side. The tree is the dialog's until the next
// plot or the dialog's close.
zitemtree* iplotunfolded_impl(zdoc_tag* sidedoc, zfolddesign* design);
zitemtree* iCalcEdgesBitmap_impl(zdoc_tag* doc, zview_tag* view);
int iClose3DdisplayLists_impl();
int iClearDragBitmap_impl(zdoc_tag* doc);
int iClear3DBitmapDrag_impl();
int iSetCloseUpsPresent_impl(int state);
int iSetRectangleDrag_impl(zdoc_tag* doc, void* handle, int on, int x1, int y1, int x2, int y2);
void* iResetRunStdDrag_impl(zdoc_tag* doc);
int icleardrag3d_impl(zdoc_tag* doc);
int16_t* iget3DViewMode_impl(zdoc_tag* doc, zview_tag* view, int16_t* w1, int16_t* w2, int16_t* w3, int16_t* w4, int16_t* w5, int16_t* w6, int16_t* w7, int16_t* w8, int* field, int16_t* w9, int16_t* w10);
void iset3DViewMode_impl(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11);
void igetviewoptions_impl(char* perspective, int16_t* constant);
void isetviewoptions_impl(int perspective, int a, int b, int thickness, float value);
void igetviewfoldthick_impl(int16_t* mode, int* zero, char* one);
bool isethighgraphics_impl(bool on);
void iSetSmoothEdges_impl(int on);
void iSetImageFilter_impl(int on);
int iSetShowShadows_impl(zdoc_tag* doc, int on);
void ishow3daxes_impl(int on);
int irestoreViewParams_impl(zdoc_tag* doc, zdoc_tag* doc2);
int savefoldvars(int flag);
void iRotate3DDrag_impl(int a, int b, int c, int d, int e);
void iRotate3DArrow_impl(int a, int b, int c, int d, int arg4, int arg5);
void iRotateViewDown_impl();
void iRotateViewRight_impl();
void iStart3DViewDrag_impl(int x, int y);
void iPan3DDrag_impl(int x1, int y1, int x2, int y2);
void iZoom3DDrag_impl(int a, int b, int c, int d, int e);
void iOrthogonalView_impl(int axis, int side);
void iNonOrthogonalView_impl();
void igetviewangles_impl(float* azimuth, float* elevation);
void isetviewangles_impl(float azimuth, float elevation);
void iSetRollAngle_impl(float degrees);
int iget3dviewaspect_impl(zdoc_tag* doc, zview_tag* view, float* width, float* height);
void iConvert3DtoPixel_impl(float point[3], int pixel[2]);
void iset3dcenter_impl();
void iset3daxis_impl(int axis);
int igetalignaxis_impl(zwnddata_tag* wnd, int x, int y, float tol);
int itrysetaxis_impl(zwnddata_tag* wnd, int x, int y, float tol, int flag);
void iset3dconnexiondata_impl(float tx, float ty, float tz, float rx, float ry, float rz, float speed);
void iset3dconnexionfit_impl();
int iGet3DBackGroundImage_impl(zdoc_tag* doc, char* file);
int iSet3DBackGroundImage_impl(zdoc_tag* doc, zview_tag* view, const char* file);
// The picture item fitted, or none.
zitem* iscaleToFitBackgrdImage_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* record);
int iOrientToBackground_impl(zdoc_tag* doc, zwnddata_tag* record, float a, float b, float* o1, float* o2, float* o3, float* o4, int flag);
int iAddLight_impl(int x, int y);
int iDeleteLight_impl(int n);
void iMoveLight_impl(int n, int x, int y);
int iSelectLight_impl(int x, int y, float tol);
void iGetLightAngle_impl(int n, float* azimuth, float* elevation);
void iSetLightAngle_impl(int n, float azimuth, float elevation);
int iGetLightColor_impl(int n);
void iSetLightColor_impl(int n, int colour);
int iSetLightsOn_impl(zdoc_tag* doc, int on);
void* igetlightangler_impl(zdoc_tag* doc, zview_tag* view);
int isetlightangler_impl(zdoc_tag* doc, zview_tag* view);
void ilightbulbpos_impl(float azimuth, float elevation, int* x, int* y, float* size);
void iget3dBoardProperties_impl(zboardrec* board);
int iset3dBoardProperties_impl(zboardrec* board);
int iget3DBoardStretch_impl();
void iset3DBoardStretch_impl(int stretch);
int iget3DBoardTexture_impl(int side, char* file);
int iset3DBoardTexture_impl(int side, const char* file);
int iget3DBoardTextureOn_impl(int side);
void iset3DBoardTextureOn_impl(int side, int on);
int iget3DBoardTextureWidth_impl(int side);
void iset3DBoardTextureWidth_impl(int side, int width);
float iget3DBoardTextureHeight_impl(int side);
void iset3DBoardTextureHeight_impl(int side, float height);
int iget3DFlute_impl(int layer, char* name);
int iset3DFluteProperties_impl(int layer, float size1, float size2, const char* name);
int iget3DNumPapers_impl(int* mediums, int* liners, int* extra);
int iset3DNumPapers_impl(int nmediums, int nliners, int hasextra);
void iget3DPaper_impl(int layer, char* name);
int iset3DPaperProperties_impl(int layer, float weight, int kind, const char* name);
int iget3dcmykcolor_impl(int side, float* c, float* m, float* y, float* k);
void iset3dcmykcolor_impl(int side, float c, float m, float y, float k);
int iget3ddescolor_impl(int side, int layer, z3dcolourpick* colour);
void iset3ddescolor_impl(int side, int layer, int colour);
bool iget3dAdvanceColor_impl(int side);
// The board of the master design of that name: its caliper (the float's
// bits), flute name and board description; its flute flag, 0 when none.
int igetEmbedBoard_impl(const char* name, int* caliper, char* flute, char* description);
int iset3dSelectPurple_impl(zdoc_tag* doc);
int iGlueFaces_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iUnGlueFaces_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iIntersect3DDesign_impl(zwnddata_tag* wnd, int x, int y, float tol, float depth, int a, int b, void* handle);
int iSelect3DDesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add);
int iSelectWindow3DDesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection);
int iSelectAllCopies_impl(zdoc_tag* doc);
int iIsSelectedAllCopies_impl(zdoc_tag* doc, int* copies, int* selected);
int iIsSelectedCartons_impl(zdoc_tag* doc);
int iGetSelectedFolddes_impl(zdoc_tag* doc, zfolddesign** design);
zfolddesign* ifind3ddesign_impl(zdoc_tag* doc, zview_tag* view, int width, int height, int x, int y, float tol);
zfoldface* ifindface_impl(int flag, zfolddesign* design, zcoord3d point);
// A design's base face (count 1), or for the dialog's list the first base
// face along it with the list's length.
zfoldface* igetbaseface_impl(zfolddesign* design, int* count);
// Copies of the face's outline items, or of the base faces of the list's
// designs; rule type 99 left out, mirrored as the side is shown.
zitem* igetbasefaceoutline_impl(zdoc_tag* sidedoc, zfolddesign* design, zfoldface* face);
// Drops the dialog's plot tree and empties its list.
void iclosebaseface_impl();
int iget3dNumberDes_impl(zdoc_tag* doc);
int iisDesignSolidOfRev_impl(zdoc_tag* doc);
void imove3ddesigns_impl(float factor);
bool imove3doffset_impl(float dx, float dy, float dz);
float idrag3ddesigns_impl(zwnddata_tag* wnd, int x, int y, int a, float b, float c, int d, float e, float f, float g);
void idrag3drotate_impl(float degrees);
void irotate3ddesigns_impl(float degrees);
int irotate3dalign_impl(zwnddata_tag* wnd, int x, int y, float tol, float* angle);
bool irotate3dalignaxis_impl(int axis, float* angle);
int iset3dalignvec_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iset3dpickup_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iget3doffset_impl(zwnddata_tag* wnd, int x, int y, float tol, float* dx, float* dy, float* dz);
void icopy3ddesigns_impl(int a, int b, float c);
void icopy3doffset_impl(float dx, float dy, float dz);
void idel3ddesign_impl(zfolddesign* design);
void idel3ddesigns_impl();
void igroup3d_impl();
void iungroup3d_impl();
void iLevel3dDesigns_impl();
int iSplitDesignCopies_impl(zdoc_tag* doc);
void iaddfolded_impl(z3daddrec* add);
bool iextend3ddesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flag);
int iGetEmbedName_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, char* name);
int iUpdate3dEmbedName_impl(zdoc_tag* doc, const char* oldname, const char* newname);
int iDo3dPaste_impl(zdoc_tag* doc, zview_tag* view, zfileiofns_tag* fns);
int iCheck3DExternal_impl();
int icheckgroup3dexternal_impl();
// The polygons an export of the placed models writes, and the minutes it takes.
int iCalcSolidWorksExportTime_impl(zdoc_tag* doc, float* minutes);
int iDisplayBoundingBox_impl(int on);
int iRecomputeBoundingBox_impl(zdoc_tag* doc);
int igetBoundingBox_impl(z3dsize* size);
void iget3dExtent_impl(float* x, float* y, float* z);
int iSelectBoundingBoxSide_impl(zbboxside* side, int x, int y, float tol);
int iSelectBoundingBoxEdge_impl(int x, int y, float tol, int flag, float point[3], zbboxedge* edge1, zbboxedge* edge2);
float* iDragBoundingBoxSide_impl(zwnddata_tag* wnd, int a, int b, int x, int y, float c, float d, int e, float* o1, float* o2, float* o3, int* i1, int* i2, int* i3, int* i4);
int iMoveBoundingBoxSide_impl(int a, int b, float distance, int c, float* o1, float* o2, float* o3);
void iset3DBBoxDrag_impl(int p1[2], int p2[2], int p3[2], int p4[2], int p5[2], void* label);
int iclear3DBBoxDrag_impl();
void iSet3dSnapOptions_impl(int mode1, int mode2, float distance);
// The point of the 3D designs the cursor snaps to within tol pixels (mode
// 1 the nearest edge point, 3 the nearest edge end or middle), with the
// face it lies on (none for a box edge); false when nothing snapped.
bool snapdragpoint3d(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, int mode, float point[3],
                     zfoldface** face);
float iget3dsnapdist_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iget3dNearestPoint_impl(zwnddata_tag* wnd, int x, int y, float tol, zcoord_tag* pixel);
int idrag3dSnapLine_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iclear3dSnapLine_impl();
void iCSecMoveTo_impl(int point[2]);
int iCSecLine_impl(zcoord_tag* point, float a, float b);
int iCSecUndoLine_impl();
void iCSecSetDragLine_impl(int a, int b, int c, int d, int point[2], const char* label);
zcoord_tag* iCSecGetDragLines_impl(int flag, zcoord_tag* points);
int iCSecGetEnd_impl(int flag, zcoord_tag* point, zcoord_tag* end);
float iCSecGetBBDepth_impl();
void iCSecClearDrag_impl(zcsecdrag* drag, zcoord_tag* point);
int iCSecFinish_impl(int a, float b, int c, int d, char* name);
void iCSecUpdate_impl();
int imake3dDimension_impl(zwnddata_tag* wnd, int kind, int x, int y);
int iset3dDimension_impl(zwnddata_tag* wnd, int kind, int a, int b, float c);
int iSelect3DDimension_impl(zwnddata_tag* wnd, int x, int y, float tol);
int iSelectWindow3DDimension_impl(zwnddata_tag* wnd, int x1, int y1, int x2, int y2);
int iClear3DDimSel_impl(zdoc_tag* doc);
int iCanMove3dDim_impl();
void iStartMove3dDim_impl(zdoc_tag* doc, int arg1);
void iEndMove3dDim_impl(zdoc_tag* doc);
void idelete3dDimensions_impl(zdoc_tag* doc);
void iget3dDimProperties_impl(zdimrec3d* dim);
void iset3dDimProperties_impl(zdimrec3d* dim);
int iget3ddimdefs_impl(zdimdefs3d* defs);
int iset3ddimdefs_impl(zdimdefs3d* defs);
int apply3dundo(int arg0);
// The configurations record's first frame ahead applied to the document as
// apply3dundo's configuration mode does for the current one.
int applyconfigurationpose(zdoc_tag* doc);
// The print graphics of a design's flat source for a side (1 outside, 2
// inside, 3 both) brought into the frame of its faces, or none: copies the
// caller frees. Of a design that is one piece of several, only the print
// over its own faces; side 3 gives the outside's then the inside's, and
// none unless both sides carry print.
zitem* designprintgraphics(zdoc_tag* doc, zfolddesign* design, int side);
struct zimageitem;
// The board picture of a design: in mode 10 (for an export) the edge
// texture of its board itself when it has one (the design's, not to be
// freed), else its flute section drawn afresh as an image of kind 21, the
// caller's to free; none when the design gives nothing to draw.
zimageitem* boardpicture(zdoc_tag* doc, int mode, zfolddesign* design);
// The folded designs drawn off screen as wire frames, seen as the document
// keeps its view, within 1000 by 1000 pixels. With keep the image (the
// caller's); otherwise it is freed and the result is none. useopengl sets
// the back end for the call. The conversion check looks at it.
zimageitem* foldedimage3d(zdoc_tag* doc, zview_tag* view, bool keep, bool useopengl);
// The 3D design of a solid (revolution or extrusion) design; codes 3, 4
// and 5 on failure, the design or null. value is the triangulation's
// resolution (negative: the design's own). For a cross section that does
// not fit the profile, its items and a line across the profile at its
// height are added to the errors when given.
zfolddesign* buildsolid(zdoc_tag* doc3d, zdoc_tag* design, zview_tag* view, float value, int* code,
                        zitem** errors);

// The raster image used as a side's texture of the design (1 outside, 2
// inside, 3 the cut edge) with its source file name; none without one.
struct zimageitem;
const zimageitem* sidetextureimage(zdoc_tag* doc, zfolddesign* design, int side, std::string* filename);
// The renderer's side of a design's render record: whether its context is
// usable, the surface textures, the record's images and edge texture, the
// buffer sets' textures and index buffers, and the release of one handle
// (cleared).
bool rendereractive(zdoc_tag* doc);
void buildsurfacetexture(zdoc_tag* doc, zfolddesign* design, int surface);
void buildrecordimage(zdoc_tag* doc, zfolddesign* design, int which);
void buildedgetexture(zdoc_tag* doc, zfolddesign* design);
void createbuffersets(zdoc_tag* doc, zfolddesign* design);
void releaseindexbuffer(void** handle);
void releasetexture(void** handle);
// The renderer's textures of a face's own print pictures, let go before
// the face and its pictures are freed.
struct zfoldface;
void releasefaceimagetextures(const zfoldface* face);
// Releases the face node's display list; with flag 1 its vertex buffers
// stay, with 0 they go too.
struct zfacenode;
void releasefacedisplaylist(zfacenode* node, int flag);
// The GPU buffers built for a design's solid (a design given as vertices)
// let go; they are built again when it is next drawn.
struct z3dmodel;
void freevertexbuffers(z3dmodel* model);
// The renderer's display data of a design (its solid's buffers, or its
// face lists and carton buffers) let go.
struct zfolddesign;
void releasefacenodes(const zfolddesign* design, zdoc_tag* doc);
// The renderer's hold on a 3D document that is going: its context when it
// was the last document drawn, the drag picture taken over its window, and
// the display data of its designs with their meshes.
void releaserenderdoc(zdoc_tag* doc);
void releasedragbitmap(zdoc_tag* doc);
void releasedisplaydata(zdoc_tag* doc);
// The renderer's objects made of a floor shadow (its texture) let go; the
// shadow's data stay.
struct zshadowgrid;
void releaseshadowobjects(const zshadowgrid* shadow);
// The view angle of each frame of the current animation fitted at its key
// frames, when the track is not computed yet.
void prepareframeviews(zdoc_tag* doc, zview_tag* view, int use);
// The renderer's textures of a design's print side (1 outside, 2 inside)
// made again after its print picture changed: the faces of the design (and
// of every copy of its master) take the side's print section anew, and the
// master's side graphics go so that the next frame makes them again.
void renewprinttexture(zdoc_tag* doc, zfolddesign* design, int side);
void rebuildsidetextures(zfolddesign* design, int side);
void renewdesigntextures(zdoc_tag* doc, zfolddesign* design, int side);
// After the picture of a placed model's printed group changed (a design
// given as vertex data): the group's image made again from it, the model's
// parts of the group textured with it and its buffers freed to be built
// again. The group is the one whose section is given.
struct zitemtree;
void rebuildvertexdisplay(zdoc_tag* doc, zfolddesign* design, zitemtree* groupsection);
// Every 3D view of the document is drawn again.
void refresh3dviews(zdoc_tag* doc, int mode);
// The 3D dimensions and the shown bounding box of the view as a section
// "DIMS" under the parent, projected for a picture of width x height.
struct z3dcamera;
struct zitemtree;
void add3ddimssection(zdoc_tag* doc, const z3dcamera* camera, int width, int height, zitemtree* parent);
// The whole-pixel picture size for a real width and height: 2 x n pixels
// shared in proportion, the longer side kept within cap.
void fitimagesize(float width, float height, int n, int cap, int* w, int* h);
// The camera turned on its way to fill a picture of width x height, with
// the margin in percent, with a box (minimum x, y, z, maximum x, y, z) set in
// the frame; an empty box leaves it as it is.
struct zmatrix3d;
void fitcamerabox3d(zdoc_tag* doc, z3dcamera* camera, int width, int height, const zmatrix3d& frame,
                    const float box[6], float margin);
// The animations a flat design document kept in its variables, rebuilt in
// the current 3D document (none when it already has animations).
void restoreanimvars(zdoc_tag* source);
// The view a flat design document kept, taken by the 3D document's view.
void adoptdesignview3d(zdoc_tag* source, zdoc_tag* doc, zview_tag* view);
// The outside, inside and edge pictures the flat design names ("BRD.OIMG$",
// "BRD.IIMG$", "BRD.EIMG$") loaded onto the design: 1, or the result of the
// last load that failed.
int loadboardpictures(zdoc_tag* doc, zdoc_tag* designdoc, zfolddesign* design);
// The printed raster picture lying over the design's flat outline in the
// flat design document (extent in that document's units, transform into
// the design's), marked in the design's section for the face prints.
int addprintimageitems(zdoc_tag* doc, zdoc_tag* designdoc, const zsize_tag& extent, const ztransform_tag* transform,
                       zfolddesign* design);
// Defines "FOLD." and sets the first design's light and view angles.
void setfoldviewdefaults(zdoc_tag* doc);
