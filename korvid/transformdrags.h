// Live previews of the front end's transform tools: while a selection is
// moved, rotated, scaled, repeated or mirrored, the drag record keeps its own
// copy of the selected items prepared for the transform and answers each
// cursor position with a fresh list of transformed items to draw. Nothing in
// a document changes here.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zselection;

enum : int32_t {
  kDragOff = 0,
  kDragMove = 1,
  kDragRotate = 2,
  kDragScale = 3,
  kDragScaleX = 4,
  kDragScaleY = 5,
  kDragRepeatMove = 6,
  kDragRepeatRotate = 7,
  kDragMirrorX = 8,       // about a vertical axis
  kDragMirrorY = 9,       // about a horizontal axis
  kDragRotateMove = 10,
  kDragAngleMove = 11,
  kDragFourMirror = 12,
};

struct zdraginfo_tag {
  zitem* items;            // the record's prepared copy; owned
  int32_t mode;
  zcoord_tag base;
  zcoord_tag anchor;       // centre of rotation or scaling, pick point of repeats and mirrors
  float factor;            // reference length of scales, angle of angle moves
  int32_t count;           // copies of repeats, axis flag of mirrors
  zcoord_tag refdir;       // unit vector from the anchor to the base of rotations
  uint8_t construction;    // construction lines and circles are copied too
};

void iinitdraginfo_impl(zdraginfo_tag* drag);
void icleardraginfo_impl(zdraginfo_tag* drag);
void isetmovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q);
void isetrotatedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r);
void isetrotatemovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r);
void isetscaledrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r);
void isetnmovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q, int32_t n);
void isetnrotatedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, int32_t n);
void isetscalexdrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, float fy);
void isetscaleydrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag centre, zcoord_tag r, float fx);
void isetanglemovedrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, zcoord_tag q, float angle);
void isetvermirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag);
void isethormirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag);
void isetfourmirrordrag_impl(zdraginfo_tag* drag, const zselection* sel, zcoord_tag p, int32_t flag);

// The preview for the cursor; a new list the caller owns (none for mode 0 or
// an unknown mode).
zitem* igetdragitems_impl(const zdraginfo_tag* drag, zcoord_tag cursor);
// The rotate-and-move preview for three points; none unless the mode is 10.
zitem* igetdragitems2_impl(const zdraginfo_tag* drag, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3);
// The rectangle of two corners, its corners blended with the radius when
// the sides allow it.
zitem* igetrectblenddrag_impl(const zcoord_tag* corner1, const zcoord_tag* corner2, float radius);
// The outline of a file window (image) item appended to the list; other
// kinds append nothing.
void igetdragfilewinlines_impl(const zitem* item, zitem** list);
void igetdragimagelines_impl(const zitem* item, zitem** list);
// Turns the record's items in place about its base point: kind 0 by a
// quarter turn clockwise, 1 counter-clockwise, 2 a half turn, 3 mirrored in
// y, 4 mirrored in x.
void itransformselitems_impl(int kind, zdraginfo_tag* drag);
