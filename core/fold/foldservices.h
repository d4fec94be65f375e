// Services of the fold model: the 3D state, base faces, fold angles,
// embedded designs, face outlines and the animation of folding.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// A fresh 3D state in the slot (the old one freed).
void new3dstate(z3dstate** state);
void clearframefitmarks(zdoc_tag* doc);
int getanimframes(zdoc_tag* doc, int* records);
void startanimplay(zdoc_tag* doc, zview_tag* view, int a, int b, int c, int d, int start, int last);
// The five trailing ints differ only by position, so the compiler accepts them in any order.
bool isetbaseface_impl(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int a, int b, int c, int d, int e);
int imateall_impl(zdoc_tag* doc);
// Without parameters this can only act on state kept outside the call, unlike the frame functions
// below that are given a document.
int ideleteFrame_impl();
int iSetOrigFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* outlines);
int iresetFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* outlines);
// Frees the list's designs, with arg1 handed on as the mode. The list record itself is not freed,
// and a null list is ignored.
void iDelCompareDesigns_impl(zcomparelist* list, int arg1);
int iinit3ddoc_impl(zdoc_tag* doc, int arg1);
void iinitialupdate3D_impl(zdoc_tag* doc, zview_tag* view, int width, int height);
// on may be null if only the strength is wanted. A null view returns at once and leaves both
// outputs unwritten, so the caller should set them beforehand.
void igetperspective_impl(zdoc_tag* doc, zview_tag* view, char* on, float* strength);
// A null view makes this a no-op; doc is passed on without a check here.
void setperspective(zdoc_tag* doc, zview_tag* view, int on, float strength);
zfolddesign* iGetBadDesign_impl(zdoc_tag* doc);
void iClearUndoBaseFace_impl();
int iHasFoldAngles_impl(zdoc_tag* doc);
int ibfoldanglesaved_impl(zdoc_tag* doc, zfoldface** baseface);
int isavefoldanglesindes_impl(zdoc_tag* doc, zview_tag* view);
int iGetNearestFoldAngle_impl(zwnddata_tag* wnd, int x, int y, int flag, float tol, float* angle);
int iSelectFold_impl(zwnddata_tag* wnd, int x, int y, float tol, int add);
int iSelectWindowFold_impl(zwnddata_tag* wnd, int x1, int y1, int x2, int y2, zselwindow3d* selection);
// A document without a fold model is left alone. setfoldanglesdeg and clearposemarks walk this
// same selection, so work that needs the selected folds has to come before this call.
void iClearFoldSel_impl(zdoc_tag* doc);
// Works on designselection only and leaves the fold selection to iClearFoldSel_impl.
void iClear3DDesignSel_impl(zdoc_tag* doc);
void isetFoldLineProperty_impl(zselitemref* ref, int a, int b, int c, float angle);
int iFoldToMeet_impl();
int iSetFoldToMeet_impl(int a, int b, int c, int d, float e);
void idragfoldinit_impl();
int iSelectBendPanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol);
int iClearSelectBend_impl(zdoc_tag* doc);
int iSetBendAngle_impl(zdoc_tag* doc, zbendrec* bend, int flag, float angle);
void iSetBendRadius_impl(zdoc_tag* doc, zbendrec* bend, float radius);
int iHasCurveFolds_impl(zdoc_tag* doc);
int iHasAnimatedCurveFolds_impl(zdoc_tag* doc);
zitem* iGetCurveFoldErrorLines_impl(zdoc_tag* doc, zdoc_tag* doc2);
int iSetShadow_impl(zdoc_tag* doc, int mode, float a, float b);
int iClearShadow_impl(zdoc_tag* doc);
int iGet3dImageData_impl(zdoc_tag* doc, bool back, z3dimageproperties* data);
// Takes a file name where the getter takes a properties record, so what one call uses cannot be
// handed straight to the other.
int iSet3dImageData_impl(zdoc_tag* doc, bool back, const char* file);
int iHasLabelGraphics_impl(zdoc_tag* doc);
int iget3dNumberEmbed_impl(zdoc_tag* doc);
// No buffer size is passed, so the caller must provide room for the longest name that can come
// back.
int iget3dEmbedDesign_impl(zdoc_tag* doc, int index, char* name);
int iCompareEmbedNames_impl(zdoc_tag* doc, const char* name);
int iUpdateEmbedNames_impl(zdoc_tag* doc, const char* oldname, const char* newname);
int iGetUnfoldDesNames_impl(zdoc_tag* doc, char* names);
int iClearUnfolddocPtr_impl(zdoc_tag* doc, zdoc_tag* doc2);
void iclear3dextend_impl(zdoc_tag* doc, int arg1);
void iclear3dextend1_impl(const char* design);
int iMakeTearAwayAnim_impl(zdoc_tag* doc, zTearAwayAnimData* anim);
void iClearTearAwayAnim_impl(zTearAwayAnimData* anim);
int igotoFrameNumber_impl(zdoc_tag* doc, zview_tag* view, int frame);
float iNextPlayAnimation_impl(zdoc_tag* doc, zplayrec* play);
void iGotoAnimationTime_impl(zdoc_tag* doc, zplayrec* play, float time);
float iGetAnimationDuration_impl(zdoc_tag* doc);
int iReverseAnimation_impl(zdoc_tag* doc);
int iShuffleFrame_impl(zdoc_tag* doc, int direction);
void iaddFrame_impl();
void iupdateFrame_impl();
void iUpdateFrameRange_impl(int first, int last);
void ideleteAnimation_impl(zdoc_tag* doc);
int iGetFrameTitle_impl(zdoc_tag* doc, int frame, char* title);
int iSetFrameTitle_impl(zdoc_tag* doc, int frame, const char* title);
int igetFrameScaleToFit_impl(zdoc_tag* doc, int frame);
int isetFrameScaleToFit_impl(zdoc_tag* doc, zview_tag* view, int frame, int on);
// The context is an untyped pointer, so the compiler cannot tell a wrong handle from a right one.
int isetAnimationContext_impl(void* dc);
int iremoveAnimationContext_impl(void* dc);
