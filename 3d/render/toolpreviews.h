// What the 3D editing tools show of themselves over the scene while they
// run: the copied panel's outline, the chosen tab and slot, the plane a
// selection is dragged on, and the glue flaps with their state.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct z3dstate;
struct z3dcamera;
struct zfoldmate;

// The three outline lines of a new panel, from the ends of its line to its
// far corners, once the line is chosen and the panel has a length (unless
// a copied panel waits for its target edge).
void queueaddpanelpreview(const z3dstate* st, const z3dcamera* camera);
// The line a new panel hinges on: the picked line's ends once it has one,
// else the hinge the record keeps.
struct zpaneltool;
void panelhingeends(const zpaneltool* tool, float a[3], float b[3]);
// The outlines of the panel tool's pieces where applying the tool puts
// them: each piece on the side it goes to (the picked line, the second
// line, or the sides of the ring round the body), mirrored and turned as
// the panels are, standing on the line's middle (or where a centred piece's
// line was picked) and growing away from the face's material at the tool's
// angle. Segments of six floats (both ends), in the tool's own frame; none
// without a chosen line or pieces.
std::vector<float> panelpiecesegments(zdoc_tag* doc);
// The panel tool's own snap points gathered near the cursor, as small
// markers in the snap line's green, while the tool's record is there.
void queuepanelsnappoints(const z3dstate* st, const z3dcamera* camera);
// The outline of a copied panel where it will land, once its target edge
// is chosen (green, over the scene).
void queuecopypanelpreview(const z3dstate* st, const z3dcamera* camera);
// The stretch's reference point dropped onto the plane of its chosen face
// (the handle's face, else the first stretched one), once it is chosen.
void queuestretchpreview(zdoc_tag* doc, const z3dcamera* camera);
// The array's corner marker while it has no plane, and the contact groups
// of the array's layout or of a collision drag on its plane.
void queuearrayguides(const z3dstate* st, const z3dcamera* camera);
// The corner marker at a point: three sides of a square 54 pixels wide in
// each plane of two world axes, the axes turned toward the eye; red for x
// and y, green for y and z, blue for z and x.
void queuecornermarker(const z3dcamera* camera, const float point[3]);
// The move's guides, up to three magenta segments (markers when short).
void queuedragguides(const z3dstate* st, const z3dcamera* camera);
// The bounding box's side drag: its two window lines over the scene and
// its text, like the cross section's drag line.
void boxsidedragline(zdoc_tag* doc, const z3dcamera* camera);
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
