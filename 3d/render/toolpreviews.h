// What the 3D editing tools show of themselves over the scene while they
// run: the copied panel's outline, the chosen tab and slot, the plane a
// selection is dragged on, and the glue flaps with their state.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct z3dstate;
struct z3dcamera;
struct zfoldmate;

// The three outline lines of a new panel, from the ends of its line to its
// far corners, once the line is chosen and the panel has a length (unless
// a copied panel waits for its target edge).
void queueaddpanelpreview(const z3dstate* st, const z3dcamera* camera);
// The outline of a copied panel where it will land, once its target edge
// is chosen (green, over the scene).
void queuecopypanelpreview(const z3dstate* st, const z3dcamera* camera);
// The marker rectangles of the chosen tab and slot.
void queuetabslotpreview(const z3dstate* st, const z3dcamera* camera);
// The outline of the plane a selection is being dragged on, filled in
// see-through red, drawn at once.
void drawdragplane(const z3dstate* st, const z3dcamera* camera);
// The cross section's drag line at the depth the section is drawn, as
// wide as its board (1.2 pixels at least), and its text filled in green
// just in front of it.
void crosssectiondragline(zdoc_tag* doc, const z3dcamera* camera);
// The colour of a glue flap's outline by whether it is glued and its kind.
uint32_t glueflapcolour(const zfoldmate* flap);
// The outlines of the glue flaps of the shown designs (those being moved
// or turned left out) while flaps are shown.
void queueglueflaps(zdoc_tag* doc, const z3dcamera* camera);
