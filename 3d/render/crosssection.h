// The cross-section design: the lines drawn across the view joined into
// chains and turned into a 3D design of board strips, one face a line,
// folded at the joints so that the strips lie on the lines; the thin
// designs thickened while a section is shown.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zfolddesign;
struct zfoldface;

// The view's axes in the scene: right and up across the window, and the
// depth (the direction the view looks along); false without a camera.
bool sectionaxes(const zview_tag* view, float right[3], float up[3], float depth[3]);
// The window-plane point of a scene point: model units along the view's
// right and up axes, as a parallel view's plot transform shows them.
void windowplanepoint(const zview_tag* view, const float p[3], float out[2]);
// The face's line half way up its flat extent (minimum to maximum x), in
// the window plane; none for a face without width there.
zitem* facemidline(const zview_tag* view, const zfolddesign* design, const zfoldface* face);

// Copies of the lines joined into chains: cut where a line does not start
// within tol of the end before it, then the nearest ends of two chains
// joined (either turned round) while they are within tol.
zitem* joinsegments(const zitem* list, float tol);
// The fold angle of a joint between lines running along d1 then d2 (unit):
// pi minus the turn, in (-pi, pi]; nearly flat-back joints keep the side of
// the turn.
float sectionjointangle(const float d1[2], const float d2[2]);
// A panel length rounded to the step when the step suits the document's
// units (metric: a multiple of 0.25 or of 0.1; inch: of 0.254 or of
// 0.396875); else as drawn.
float roundsectionlength(float length, float step, bool metric);

// The section design, made when missing (none in a document without
// designs).
zfolddesign* getsectiondesign(zdoc_tag* doc);
// The "FOLD.IDES." settings into the 3D state and the section design.
void loadsectionsettings(zdoc_tag* doc, zfolddesign* design);
// The state's thickness display set; with save, every design outside glue
// with a caliper of 0.1 or less gets 0.105, noted in the state.
void thickenthindesigns(zdoc_tag* doc, int on, bool save);
// The thickened designs get their calipers back.
void restorethindesigns(zdoc_tag* doc);
// Rebuilds the section design of the current document from its lines; the
// number of breaks (joints that do not fold).
int buildcrosssectiondesign();
