// The command drag while the pointer moves: the pointer-move entry, the
// feedback that follows it, the update of the element for each combination
// of dragged quantity and held values, the overrun marks, the snap marker,
// the echo of the prompt items in the text window and the values they show.
//
// P is the pointer; S, E, T and F are the start, end, third and free point
// of the drag's working values, all in drag units.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"

// The pointer moved in a graphics window (1 main, 2 close-up; 0 nothing).
void dragmove(int32_t x, int32_t y, int window);
// Draws the feedback of the rubber band or drag element at the pointer;
// takes it away again at its last position and forgets that position.
void drawdragfeedback(int32_t x, int32_t y);
void dragerase();
// Draws the shown feedback again inside a just-repainted area of its window
// (1 the graphics window), keeping the clipping in force before.
void dragredrawclipped(int window, const qb::dcrect& area);

// ---- update routines
void followfree(zcoord_tag p);
void followend(zcoord_tag p);
void followendrise(zcoord_tag p);
void followendrun(zcoord_tag p);
void arcthroughend(zcoord_tag p);
void arcfixedradius(zcoord_tag p);
void arcstartangle(zcoord_tag p);
void arcradiuscentre(zcoord_tag p);
// An arc whose centre keeps its run or rise from the start.
void archeldcentreoffset(zcoord_tag p);
void boxfollow(zcoord_tag p);
void boxrunfixed(zcoord_tag p);
void boxrisefixed(zcoord_tag p);
void compoundangle(zcoord_tag p);
void compoundradius(zcoord_tag p);
void compoundstart(zcoord_tag p);

// Overrun marks at a for the direction from b; the snap point's marker.
void overrunmarks(zcoord_tag a, zcoord_tag b);
void snapmarker();

void echoprompts();
void echoglyphs();
// The value of a quantity in world units of the document (points give x and
// y).
void dragvalue(int code, float* value1, float* value2);
bool valueblank(int code);
// The 1-based direction code of a value of a quantity: 1/2 a length's sign,
// 3/4 a rise's, 5/6 a run's, 15 points, 7 to 14 the compass sector of an
// angle.
int dragglyphcode(float value, int quantity);
// The direction code of the graphics window's label for a quantity, the
// value made what the label shows: an angle as its distance in degrees from
// the nearest axis, a length or offset as its magnitude. The element forms
// of a circle or a plain line show no length sign (0); a curved-first
// compound element turns an angle's octant by half a turn.
int draglabelcode(float* value, int quantity);
// The distance in degrees of a screen angle (clockwise, y down) from the
// nearest axis for its direction code; within 0.1 of 0 or 360 gives 0.
float dragaxisangle(float degrees, int code);
// The direction code 7 to 14 of an angle in degrees, by its sector turned
// clockwise on the screen: octants in mode 2, else quadrants (7, 10, 11,
// 14).
int dragoctant(float degrees, int mode);
// The echo text of a quantity in a field of the width (blank while the
// value shows none), its length and its direction code.
// For the graphics window's label the value and code are the label's
// (draglabelcode), otherwise the echo's.
void dragformatlabel(int quantity, int width, int places, char letter, char* text, int* length, int* code,
                     bool label = false);

// Label positions around an anchor for a label of size s.
zcoord_tag labelbeside(zcoord_tag a, zcoord_tag b, float s);
zcoord_tag labelonx(zcoord_tag a, float s, float h, float x);
zcoord_tag labelony(zcoord_tag a, float s, float w, float y);

// Leading blanks of a fixed field taken away: the rest moves to the front,
// the tail is blank and a NUL follows; the new length (0 for all blanks).
void trimleft(char* text, int length, int* newlength);
