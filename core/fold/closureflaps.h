// The set-up of a recognised closure: the flaps of its panels get a flex
// (a curl from a start to an end angle over a length), the hinges values
// that let the solver pass the panels in the right order, and in the
// splitting mode each panel is first cut into a base part and a flap.
#pragma once

#include "core/fold/closurestyles.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct z3dundostep;

// Indices of a face's flex record (bendrecord).
constexpr int kFlexHalfLength = 0;
constexpr int kFlexLength = 1;
constexpr int kFlexStart = 2;
constexpr int kFlexEnd = 3;
constexpr int kFlexRest = 4;
// A face is flexed while its start angle is below this (pi less 1e-5).
constexpr float kFlexedBelow = 3.1415827f;

bool faceflexed(const zfoldface* face);
// The face's flex noted, made when missing, and set to the five values.
void setfaceflex(z3dundostep* undo, zfolddesign* design, zfoldface* face, float halflen, float length, float start,
                 float end);

// Style 1: a lock closure.
void setuplockclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* design, zclosurereq* requests, zitem** outlines,
                      const ztransform_tag* frames, const zmatchedpoints* matched, int mode);
// Styles 4 and 7: a tuck closure (mirrored for 7).
void setuptuckclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* design, zclosurereq* requests, zitem** outlines,
                      const ztransform_tag* frames, const zmatchedpoints* matched, bool mirrored, int mode);
// Styles 2, 3, 5 and 6: four flaps (deep: the first panel as deep as the
// larger small panel is wide).
void setupflapclosure(zdoc_tag* doc, z3dundostep* undo, zfolddesign* design, zclosurereq* requests, zitem** outlines,
                      const ztransform_tag* frames, bool deep, bool mirrored, int mode);
