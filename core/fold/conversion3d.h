// Services of the conversion of unfolded designs to 3D.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/fold3dtypes.h"
#include "core/fold/foldrefs.h"
#include "core/geom/geomtypes.h"

void iSetDimplePercent_impl(zdoc_tag* doc, int percent);
int iGetDimplePercent_impl(zdoc_tag* doc);

struct zfolddesign;
// Tidying steps of the conversion that a rebuild of the fold order runs
// (modes 1 and 2 of the base face) once the conversion builds them.
void dropdegeneratefaces(zdoc_tag* doc, zfolddesign* design);
// The same, listing on the way, in face-list order, the faces it keeps
// whose outlines carry curves: those segmentfaceoutlines would cut (a
// rebuild reads each outline once for both while it is at hand). Before it
// drops a face it takes the design's fold roster into roster (left empty
// when nothing is dropped); with clearreached it clears every face's
// reached mark on the way. True when it dropped a face.
bool dropdegeneratefaces(zdoc_tag* doc, zfolddesign* design, std::vector<zfoldface*>* curvedfaces,
                         std::vector<zfoldroster>* roster, bool clearreached);
void dropfolds(zfolddesign* design, int code);
void segmentfaceoutlines(zfolddesign* design, int mode);
// Cuts the outlines of the faces listed (faces of the design whose
// outlines carry curves, in face-list order) as segmentfaceoutlines would.
void segmentfaceoutlines(zfolddesign* design, int mode, const std::vector<zfoldface*>& curvedfaces);
void groupcurvedfolds(zfolddesign* design);
void markmixedrulefolds(zfolddesign* design);

struct zfoldface;
struct zpt3;

struct zseldata;
// The outline item selection of the face extraction: a filter with all
// kinds whose item-number blocks are the print item's overlay (none for a
// print item number that is not positive).
void printoverlayfilter(zdoc_tag* design, int printitem, zseldata* filter);
// Completes the add-unfolded filter with the overlay filter (the context's
// when given) and the selection's own blocks.
void selectoutlineitems(zdoc_tag* design, zseldata* context, int mode, zseldata* filter);

struct zitemlistnode;
struct zholesec;
// The groups of the edge-fold chain split where the inner chains touch them.
void splitgroupsatchains(zfolddesign* design, zitemlistnode* chain, zholesec* holes, zitemlistnode** innerchains);
// The inner chains turned into slit chains: the slit loops come back, the
// second chain of groups through the last argument.
zholesec* makeslitchains(zfolddesign* design, zitemlistnode** innerchains, zitemlistnode** second);
struct zitem;
// The short notches of a loop's cut items smoothed away (their size scaled
// by the caliper, at least 0.2).
void smoothcutnotches(zitem** loopitems, float caliper);
// Every hole-wall group (kind 5) of more than four items carrying two
// notch spikes split in two along a line between them; a short item at
// each vertex of that line goes to the pending items.
void splitwallgroups(zitemlistnode* chain, zitem** pending);
// Stacks of glued panels: the stack members of the design's glue joints
// gathered into the first group (the member count updated); non-zero when
// the design has glue joints, whose data comes back for the ordering.
struct zstackgroups;
int gluestackgroups(zdoc_tag* doc, zfolddesign* design, zstackgroups* groups, int* members, void** joints);
// The entries of the glue group ordered and clipped by the glue joints.
struct zpanelentry;
void glueoverlaporder(zdoc_tag* doc, zfolddesign* design, void* joints, int32_t* starts, int groupcount, int members,
                      zpanelentry* entries);
