// Cut chains fitted between the outline parts of the face or faces they lie
// in: trimmed to the stretch between the parts and tied to them with cut
// lines.
#pragma once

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
