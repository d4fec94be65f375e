// The designs of a drag shown where the drag would take them: while the
// move tool drags the selection it is drawn moved along the move axis or
// turned about it, and a copy drag shows each copy at its place: copies
// along the axis, the mirror copy, or the copies of the array copy tool
// while it sizes its layout.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;

// Sets every design's moving mark: 1 for a selected design while a drag of
// its document is under way, else 0.
void markdraggeddesigns(zdoc_tag* doc);
// The transform the moving designs are drawn through: the drag's offset
// plus its distance along the axis (a move), or the turn by the drag's
// angle about the axis (a rotation), or back to where the array copy tool
// found them when it keeps them. False when the moving designs stand where
// they are (no drag, or a copy drag).
bool dragmovematrix(const zdoc_tag* doc, zmatrix3d* out);
// Copies a drag lays out (0 none), at most kMaxDragCopies: a copy drag its
// value's number, a mirror drag one (none with a folded design selected,
// which cannot be mirrored), the array tool the copies of its layout.
constexpr int kMaxDragCopies = 1000;
int dragcopycount(const zdoc_tag* doc);
// Where copy n (1 ..) stands: the drag's offset plus n times its distance
// along the axis, the mirror copy's transform for the drag's distance, or
// the array copy's place; false when n is not one of its copies.
bool dragcopymatrix(const zdoc_tag* doc, int n, zmatrix3d* out);
// True when the drag's transform is a reflection (the mirror copy's):
// the designs drawn through it show their surfaces' fronts running the
// other way round, so that they look as the copy will.
bool dragmirrors(const zmatrix3d* drag);
