// Fold mechanisms of a 3D design and its dimple percentage. No operation
// adds a mechanism to a design, so every hook answers that there is none;
// the percentage is still kept for the exports that set and report it.
#pragma once

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfoldmechanism;
struct zpt3;

// -1: the fold is in no mechanism (the out argument is not written), as
// always for a design without mechanisms.
int findmechanism(const zfolddesign* design, const zfold* fold, zfoldmechanism** mechanism);
int mechanismfoldrole(const zfolddesign* design, int mode, const zfold* fold);
void resetmechanisms(zfolddesign* design);
// mechanismglue lives with the mate labels (matelabels.h).
bool mechanismforfold(zdoc_tag* doc, zfolddesign* design, zfold* a, zfold* b);
// Sets the selected folds' angles through their mechanisms; non-zero when
// it did. Only a design with mechanisms takes part: a fold angle step
// leans on that to clear its marks before asking.
int mechanismfoldangles(zdoc_tag* doc, float degrees);
int mechanismposeall(zdoc_tag* doc, zfolddesign* design, zfold* fold);
int mechanismdimplesetup(zfolddesign* design, int flag);
// Non-zero when the face carries a dimple of the design.
int mechanismdimpleface(const zfolddesign* design, const zfoldface* face);
// Moves the point along its normal by the dimple depth at the 2D point and
// recomputes the normal.
void mechanismdimplepoint(const zfolddesign* design, const zfoldface* face, const float p[2], zpt3* point,
                          zpt3* normal);
