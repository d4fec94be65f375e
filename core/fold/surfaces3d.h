// Services of the 3D surfaces: faces of an unfolded design.
#pragma once

#include <cstdint>

#include "core/fold/fold3dtypes.h"
#include "core/geom/geomtypes.h"

// Adds one 3D design per closed outline of the flat design (unfolded.cpp):
// code 0 and the first new design, or a result code and null. settings: the
// four floats fixing gap, showing gap, crease extension, tolerance (or
// null). errors24 (may be null: then no error items come back) takes the
// error items of rules 2 and 4, errors3 those of rule 3.
zfolddesign* iaddunfolded_impl(zdoc_tag* doc3d, zview_tag* view3d, zview_tag* view2d, int recordfolds, int strict,
                               zdoc_tag* design, int mode, int nofills, float solidvalue, void* settings, int* code,
                               zitem** errors, zitem** errors24, zitem** errors3, char* partflag, int* imageresult);

struct zcreaseprofile;
struct zfold;
struct zfoldface;
// Board-layer, plain and special crease profiles of the 3D surfaces. The
// fold (may be none) and the face of it the profile is drawn for give the
// bend its factor, set angle, side value and the side of a 109 rule.
bool layercreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out, const zfold* fold = nullptr,
                        const zfoldface* face = nullptr);
bool plaincreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out);
bool specialcreaseprofile(const zfolddesign* design, float angle, zcreaseprofile* out, const zfold* fold = nullptr,
                          const zfoldface* face = nullptr);
void refreshboardlook(zdoc_tag* doc);

struct zitem;
struct zholesec;
// The edge profile of a thick board from its caliper: twelve (x, y) profile
// points, then twelve direction vectors (48 floats); false when it has none.
bool thickedgeprofile(const zfolddesign* design, int mode, float* out);
// The points where a leftward ray from each slit loop first meets the
// holes, as zero-length items (the hole item met is split there).
zitem* slitholepoints(const zholesec* slits, zholesec* holes);
struct zitemlistnode;
// The items of the chain's groups split where the points lie on them.
void splitgroupsatpoints(const zitem* points, zitemlistnode* chain);

struct zdoc_tag;
// The items of the window design a rule type names ("TYPES.TP%d.WNAME$":
// short items removed, grouped, counter-clockwise) and its colour
// ("TYPES.TP%d.COLOR"); none when n <= 0 or the name is empty.
zitem* loadedgebandprofile(zdoc_tag* design, int n, int32_t* colour);

// The pass a crease guide (a line of a notch rule) takes before it is
// copied for the face builder.
void guidepass(zitem* item);
// Applies crease guides and the extra copies of recompense rules to the
// design's folds.
void applyguides(zdoc_tag* design, const zitem* guides, zfolddesign* d);

// The strip groups (and the outline) get a vertex where a bend line ends
// on one of their items, so the bend lines' regions and the strips meet
// point to point.
void mergebendlinegroups(const zitem* lines, zitemlistnode** strips, zitem* outline);
