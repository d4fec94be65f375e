// Exported fold state and animation: the 3D state of a document, base
// faces, fold angles, bends, mating, embedded designs, frames and play,
// scene files.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

void iDelCompareDesigns(zcomparelist* list);
int iinit3ddoc(zdoc_tag* doc);
void iinitialupdate3D(zdoc_tag* doc, zview_tag* view, int width, int height);
void igetperspective(zdoc_tag* doc, zview_tag* view, char* on, float* strength);
void isetperspective(zdoc_tag* doc, zview_tag* view, int on, float strength);
zfolddesign* iGetBadDesign(zdoc_tag* doc);
void iClearUndoBaseFace();
int iHasFoldAngles(zdoc_tag* doc);
int ibfoldanglesaved(zdoc_tag* doc, zfoldface** baseface);
int isavefoldanglesindes(zdoc_tag* doc, zview_tag* view);
int iGetNearestFoldAngle(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, int flag, float tol, float* angle);
int iSelectFold(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int add);
int iSelectWindowFold(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection);
void iClearFoldSel(zdoc_tag* doc);
void iClear3DDesignSel(zdoc_tag* doc, zview_tag* view);
void isetFoldLineProperty(zdoc_tag* doc, zview_tag* view, zselitemref* ref, int a, int b, int c, float angle);
int iFoldToMeet(zdoc_tag* doc, zview_tag* view);
int iSetFoldToMeet(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, float e);
void idragfoldinit(zdoc_tag* doc, zview_tag* view);
int iSelectBendPanel(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iClearSelectBend(zdoc_tag* doc);
int iSetBendAngle(zdoc_tag* doc, zbendrec* bend, int flag, float angle);
void iSetBendRadius(zdoc_tag* doc, zbendrec* bend, float radius);
int iHasCurveFolds(zdoc_tag* doc);
int iHasAnimatedCurveFolds(zdoc_tag* doc);
zitem* iGetCurveFoldErrorLines(zdoc_tag* doc, zdoc_tag* doc2);
int iSetShadow(zdoc_tag* doc, int mode, float a, float b);
int iClearShadow(zdoc_tag* doc);
int iGet3dImageData(zdoc_tag* doc, bool back, z3dimageproperties* data);
int iSet3dImageData(zdoc_tag* doc, bool back, const char* file);
int iHasLabelGraphics(zdoc_tag* doc);
int iget3dNumberEmbed(zdoc_tag* doc);
int iget3dEmbedDesign(zdoc_tag* doc, int index, char* name);
int iCompareEmbedNames(zdoc_tag* doc, const char* name);
int iUpdateEmbedNames(zdoc_tag* doc, const char* oldname, const char* newname);
int iGetUnfoldDesNames(zdoc_tag* doc, char* names);
int iClearUnfolddocPtr(zdoc_tag* doc, zdoc_tag* doc2);
int iSetOrigFaceOutlines(zdoc_tag* doc, zoutlinerec* outlines);
int iresetFaceOutlines(zdoc_tag* doc, zoutlinerec* outlines);
void iclear3dextend(zdoc_tag* doc);
void iclear3dextend1(zdoc_tag* doc, zview_tag* view, const char* design);
int iMakeTearAwayAnim(zdoc_tag* doc, zTearAwayAnimData* anim);
void iClearTearAwayAnim(zTearAwayAnimData* anim);
int igetNumberFrames(zdoc_tag* doc, int* records);
int igotoFrameNumber(zdoc_tag* doc, zview_tag* view, int frame);
float iNextPlayAnimation(zdoc_tag* doc, zplayrec* play);
void iGotoAnimationTime(zdoc_tag* doc, zplayrec* play, float time);
float iGetAnimationDuration(zdoc_tag* doc);
int iReverseAnimation(zdoc_tag* doc);
int iShuffleFrame(zdoc_tag* doc, int direction);
void iaddFrame(zdoc_tag* doc, zview_tag* view);
void iupdateFrame(zdoc_tag* doc, zview_tag* view);
void iUpdateFrameRange(zdoc_tag* doc, zview_tag* view, int first, int last);
void ideleteAnimation(zdoc_tag* doc);
int iGetFrameTitle(zdoc_tag* doc, int frame, char* title);
int iSetFrameTitle(zdoc_tag* doc, int frame, const char* title);
int igetFrameScaleToFit(zdoc_tag* doc, int frame);
int isetFrameScaleToFit(zdoc_tag* doc, zview_tag* view, int frame, int on);
int isetAnimationContext(void* dc);
int iremoveAnimationContext(void* dc);
int iCompareDesignFaces(zcomparerec* compare, zdoc_tag* doc);
void iSetFoldAngle(zdoc_tag* doc, zview_tag* view, int kind, float value);
void iSetDimplePercent(zdoc_tag* doc, int percent);
int iGetDimplePercent(zdoc_tag* doc);
int iisSpatialInstalled(const char* text, int mesh);

// Makes the document a new 3D document: a fresh 3D state and the fold
// sections without the first design section; 1 (0 without a document).
int inew3ddoc(zdoc_tag* doc);
// Rebuilds the 3D state of a restored 3D document under the crash-log
// guard. The pending code goes to the interface message buffer ("NICODW"
// after an exception; a warning counts as none); 1 when the buffer is blank.
int irestorefolded(zdoc_tag* doc);
// Fits the designs into the view of width by height pixels.
void iscaleToFit3D(zdoc_tag* doc, zview_tag* view, int width, int height, float margin);
// The same for the window's size, under the crash-log guard (no entry; the
// context stays as set after an exception). A flat display fits the
// background picture instead.
void iscaleToFit3D2(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float margin);
// Adds an unfolded design to the 3D document under the crash-log guard:
// one 3D design per closed outline, the first returned (see
// iaddunfolded_impl). After an exception the current design and the design
// list are as before the call, the code is 99, the error lists null, the
// part flag cleared, the image result 1 and the result null.
zfolddesign* iaddunfolded(zdoc_tag* doc, zview_tag* view, zview_tag* view2d, int recordfolds, int strict,
                          zdoc_tag* design2d, int mode, float solidvalue, void* settings, int* code, zitem** errors,
                          zitem** errors24, zitem** errors3, char* partflag, int* imageresult);
// Sets the base face under the crash-log guard: 0 set, 1 refused, 2 after
// an exception.
int isetbaseface(zdoc_tag* doc, zview_tag* view, zfolddesign* design, zfoldface* face, int a, int b, int c, int d,
                 int e);
// Fold angle in degrees of the selected crease, else of the selected
// bend's measured side; 0 without either.
float iGetFoldAngle(zdoc_tag* doc, zview_tag* view);
// 1 when the document has a 3D state with no bend and no crease selected.
int iFoldSelIsEmpty(zdoc_tag* doc);
// Mates all designs whose faces touch: the body's status, 99 after an
// exception.
int imateall(zdoc_tag* doc, zview_tag* view);
// Starts playing the animation from first (frame 1 when first equals last)
// to last; the number of frames, 0 without a 3D state.
int iStartPlayAnimation(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int first, int last);
// Deletes the current frame; 0 without a 3D state.
int ideleteFrame(zdoc_tag* doc, zview_tag* view);
// Writes the 3D scene as a scene file under the crash-log guard (no entry;
// 0 and the context left as set after an exception).
int ioutputvrml(zdoc_tag* doc, zview_tag* view, const char* path, int v1, int v2, int v3, int v4, int v5, int v6, int v7,
                int v8, int v9, int v10, int v11, int v12, int v13, float scale);
