// Path following: new rule lines drawn along the outline of lines that
// already exist. From a start point in a start direction the loops' path
// finder walks connected items (jumping gaps up to a tolerance) to a target
// and returns copies of what it passed, cut at the ends.
//
// The verbs FOLlow and MFOLLOW (cmdfollow, cmdmfollow in handlers.h) put
// such paths into the working section; the services below let the drawing
// tool of the front end build a path segment by segment, show an offset copy
// of it and learn what to redraw. The path list and the current (shown)
// list belong to the front end; each service replaces the current list.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/loopcalls.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zplothints;
struct zseldata;

// The gap ladder, tried in this order until a path is found.
constexpr int kFollowGapRungs = 5;
extern const float kFollowGaps[kFollowGapRungs];

// The class flags (25 classes) of the view's filter and of the command's
// filter, built by MFOLLOW in a layout document for the path finder.
struct zfollowclasses {
  uint8_t view[25];
  uint8_t command[25];
};
extern zfollowclasses gfollowclasses;

// ---- the verbs' steps
// "GAP" times the unit factor into the core settings' followgap (at least
// 0.005; "UILSIZ" beyond 1,000,000).
void applyfollowgap(float unit);
// A loop that only retraces itself encloses nearly nothing: the list is freed
// and "UINPTH" set when its area is under 0.2 gap times its length.
void loopareacheck(zitem** list, float gap);
// The message of an offset status: 1 "UKLOOP", 2 "UKFEND", else "UIKNON".
void offsetfailmessage(int status);
// The items become new line items of the working section at the view's
// current number (bridges kept), lowering the step to fit them.
void addfollowitems(zitem* list);

// ---- the drawing tool
// The current document's rule type and pointage (and its automatic bridges)
// for the line items of the list; Beziers get code and pointage.
void applycurrenttype(zitem* list);
// The extents of the list's items (grown by 0.005) into the hints; an
// infinite construction line asks for a full redraw instead.
void addreplotareas(const zitem* list, zplothints* hints);
// Follows from start at the angle to end; the piece joins the path list and
// the current list becomes its (offset) copy. 0 done, 1 no path found
// (followendangle = the start angle), 2 the offset failed (the current list
// is the plain path).
int idofollowpath_impl(zcoord_tag start, zcoord_tag end, float startangle, int mode, float offset,
                       int offsetmode, zitem** current, zitem** path, float* endangle);
// A straight line from start to end in place of a followed piece.
int idofollowdirect_impl(zcoord_tag start, zcoord_tag end, float length, float offset, int offsetmode,
                         zitem** current, zitem** path, float* endangle);
// An arc from start through middle to end in place of a followed piece.
int idofollowarc_impl(zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset, int offsetmode,
                      zitem** current, zitem** path, float* endangle);
// The current list's areas into the hints, then the current list becomes
// the base list offset: 1, or 0 when the offset left nothing (the plain base
// list is taken and the message code cleared).
int ireplothints_impl(zplothints* hints, float offset, int offsetmode, zitem** current, const zitem* base);
