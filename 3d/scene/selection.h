// Picking designs and faces of the 3D scene under the pointer and keeping
// the 3D selection: single picks, window selection, copies and the ranges
// of grouped designs.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct z3dstate;

// The depth at window point (x, y) of the plane through three projected
// corners (window x, y and depth each): perspective-correct (the inverse
// depth is what runs straight across the window) when the view has
// perspective; held within the corners' depths, and the middle of them for
// a triangle seen edge-on.
float trianglepointdepth(const float a[3], const float b[3], const float c[3], float x, float y, bool perspective);
// The shown design nearest the eye whose drawn faces lie under the pixel
// (within the aperture), with the face hit and its depth; none when the
// point is outside the window, the window has no size or nothing is hit.
// A board surface turned away from the eye is passed over, as the drawing
// culls it; board edges and the design the cross section cuts count from
// both sides.
zfolddesign* pick3ddesign(zdoc_tag* doc, zview_tag* view, int x, int y, float aperture, zfoldface** face,
                          float* depth);
// Whether a drawn face of the design comes within the tolerance plus its
// caliper as the view shows it (in pixels) of the pixel (x, y).
bool designnearpoint(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, zfolddesign* design);
// Adds the design to the selection (1) or takes it out when it is in (2).
int toggle3ddesign(zdoc_tag* doc, zfolddesign* design);
// Adds a face of a glued body to the selection as a single face (1), or
// takes it out when it is in (2); without a face the whole design.
int toggle3dface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// Toggles what touches the window (corners in either order): with
// gluedfaces 0 every shown design with a touching face (a grouped range
// once, whole); otherwise only the touching faces of glued bodies, each as
// a single face. 1 when anything was toggled.
int selectwindow3d(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, int gluedfaces);
// Whether the design is in the selection.
bool design3dselected(const z3dstate* s, const zfolddesign* design);
// The widest grouped range of designs holding the 1-based design number;
// false when it is in none.
bool designrange3d(const z3dstate* s, int number, int* first, int* last);
// The designs' selected marks from the selection.
void refreshselstate3d(z3dstate* s);
// The selection in the order of the design list, entries of designs no
// longer in it freed, and the designs' selected marks set from it.
void reorderdesignsel(zdoc_tag* doc);
