// Bend angles from radii, the choice among the candidate angles of fold to
// meet, and the drags the 3D view draws over a kept picture of the scene.
#pragma once

#include <cstdint>

// The angle (radians, pi flat) that gives a bend of the given arc length
// the radius: pi for a radius under 0.005, 3.124139 for a bend under 0.005
// long; a negative radius bends the other way.
float bendanglefromradius(float length, float radius);
// Whether a stored bend angle differs from the wanted one enough to count.
bool bendanglediffers(float stored, float wanted);

// The weight of a fold-to-meet candidate angle: folding forwards costs
// less than backwards, and least for small angles.
float foldtomeetweight(float angle);
// The candidates (a from the first fold's four, b from the second's, or 0
// without a second fold) that bring the moving edge's middle nearest the
// target's point: turning the middle about the first fold line (ends f1a,
// f1b) by a and the target point about the second (f2a, f2b) by b. Returns
// the cost of the winner.
float choosefoldtomeet(const float middle[3], const float f1a[3], const float f1b[3], const float cand1[4],
                       const float target[3], const float* f2a, const float* f2b, const float* cand2, float* a,
                       float* b);
// A point turned by angle about the line through p0 and p1.
void turnaboutline(const float p[3], const float p0[3], const float p1[3], float angle, float out[3]);

struct z3dstate;
struct zfolddesign;
struct zfoldface;
struct zdoc_tag;

// What a 3D view passes with its bend changes: while a mouse action is on
// (button down to button up) the first change makes the undo step and the
// rest of the action joins it; outside an action every change is a step.
struct zbendrec {
  int16_t inaction = 0;    // a button is down in the view
  int16_t recorded = 0;    // this action has made its undo step
};
// The view's button went down (a new action) or up (the action is over).
void beginbendaction(zbendrec* marker);
void endbendaction(zbendrec* marker);
// The bend of a panel a point lies on, by its distance along the panel
// from the panel's origin and the bend record's two limits (a limit below
// 0.005 is absent): 1, 2 or 4.
int bendatdistance(const float* record, float distance);
// Adds the bends of mask to the face's selection or takes them out when
// set; a face left with no bend leaves the selection. Returns whether any
// bend is selected.
bool togglebendselection(z3dstate* s, zfolddesign* design, zfoldface* face, int mask);
// Every selected bend takes the angle (radians); false when none changed.
// The marker (may be null) says whether the change opens an undo step.
bool setselectedbendangles(zdoc_tag* doc, float angle, zbendrec* marker = nullptr);
// The distance of a flat point of a bent panel along the panel, from the
// panel's origin, as its bend zones are measured.
float panelbenddistance(const zfoldface* face, const float flat[2]);
// The flat length of a bend of the panel (0, 1, 2: first to third), which
// is its arc length once bent; 0 for a zone the panel does not have.
float bendzonelength(const zfoldface* face, int bend);
// Every selected bend takes the angle that gives it the radius; false
// when none changed.
bool setselectedbendradius(zdoc_tag* doc, float radius, zbendrec* marker = nullptr);
