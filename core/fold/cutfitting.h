// Cut chains fitted between the outline parts of the face or faces they lie
// in: trimmed to the stretch between the parts and tied to them with cut
// lines.
#pragma once

#include "core/geom/geomtypes.h"

struct zfolddesign;
struct zitem;

// Deepest number of faces taken around one point; further faces through
// the same point are left out.
constexpr int kMaxFacesAtPoint = 3;

// The chain clipped into the outline parts; when the reference item's ends
// both lie on them, trimmed to its item ends nearest the parts on each half
// and tied to the parts with cut lines where those ends stop short.
void fitcutsinface(const zitem* parts, const zitem* reference, zitem** chain);
// fitcutsinface over the outline of the face (or merged outline of up to
// three faces) around the reference item's midpoint; nothing without one.
void fitcutsinfaces(const zfolddesign* design, zitem* reference, zitem** chain);

struct zfold;

// Of two meeting points of items A and B, the second replaces the first
// when the first lies farther beyond the ends of the two items.
void choosejoinend(const zitem* a, const zitem* b, zcoord_tag* first, zcoord_tag second, const float positions[4]);
// A copy of the chain (reversed when asked) joined onto the end of the open
// outline and back to its start: at the meeting points of the items there,
// with cut lines where they do not meet; its arcs made straight.
void joinwithcut(zitem** outline, bool reverse, const zitem* chain);
// The fold's two faces cut along the detoured chain (consumed) and the fold
// replaced by one fold per crease line (consumed), the first keeping the
// fold record.
void splitfoldbycrease(zfolddesign* design, zfold* fold, zitem* creases, zitem* chain);
