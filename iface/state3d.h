// Exported display settings of a document's 3D view, its 3D selection and
// its animation timing. Every getter answers 0 and every setter sets
// nothing when the document has no 3D state.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;

int iGetBackGrdMode(zdoc_tag* doc);
int iSetBackGrdMode(zdoc_tag* doc, int mode);
int iGetEdgesMode(zdoc_tag* doc);
int iSetEdgesMode(zdoc_tag* doc, int mode);
int iGetImageFilter(zdoc_tag* doc);
int iGetSmoothEdges(zdoc_tag* doc);
int iGetRotateBBox(zdoc_tag* doc);
int iSetRotateBBox(zdoc_tag* doc, int flag);
// The shadow's kind; its two values into the outs.
int iGetShadow(zdoc_tag* doc, float* value1, float* value2);
int iGetShowMate(zdoc_tag* doc);
int iSetShowMate(zdoc_tag* doc, int flag);
int iSetInMateTool(zdoc_tag* doc, int flag);
int iGetShowRuler(zdoc_tag* doc);
int iSetShowRuler(zdoc_tag* doc, int flag);
int iGetViewAngleMode(zdoc_tag* doc, int* mode1, int* mode2, int* mode3);
int iSetViewAngleMode(zdoc_tag* doc, int mode1, int mode2, int mode3);
// Degrees.
float iGetRollAngle(zdoc_tag* doc, zview_tag* view);
int iCollisionsCalculated(zdoc_tag* doc);
float iGetStretchAngle(zdoc_tag* doc);
// Sets the copy count of the panel copy record; its value.
float iSetPanelCopy(zdoc_tag* doc, int16_t count);
// 1 when no 3D design is marked as not a carton.
int isCartonsOnly(zdoc_tag* doc);
// 1 when the 3D selection is missing or holds labels (iLabelSelIsEmpty:
// design items); 0 without a 3D state, which leaves the document current.
int iDesignSelIsEmpty(zdoc_tag* doc);
int iLabelSelIsEmpty(zdoc_tag* doc);
int iIsBoundingBoxOn(zdoc_tag* doc);
int iChangedFromFrame(zdoc_tag* doc);
void iCSecGetWidth(zdoc_tag* doc, int* width);
// The current frame's duration, else the animation's default, else 0.
float igetFrameDuration(zdoc_tag* doc);
// The next frame's duration, else the current frame's, else 0.
float igetNextFrameDuration(zdoc_tag* doc);
// A current frame takes the duration (at least 0.02) when it differs by
// more than 0.0051; without one the duration becomes the default. 0.
int isetFrameDuration(zdoc_tag* doc, float duration);
