// Helpers shared by the commands that draw rectangles and parallels, reshape
// arcs and Beziers, trace items and merge geometry.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// The side parallel to s->e through the point t: with u the unit direction
// of s->e (zero under 0.005) and n = (u.y, -u.x), s2 = s + ((t - s)·n)·n and
// e2 = s2 + |e - s|·u.
void parallelthrough(const zgeomline* line, float tx, float ty, zcoord_tag* s2, zcoord_tag* e2);

// The arc from p to q of radius |r|, counterclockwise for r > 0, the short
// way round unless longway; false when |r| is shorter than half the chord by
// more than 0.005.
bool arcendsradius(zcoord_tag p, zcoord_tag q, float r, bool longway, zgeomline* out);

// A Bezier item becomes the straight line item between its ends (number and
// attributes kept, no bridges); other items are left alone.
void beziertoline(zitem** item);

// The item (a line, arc or Bezier; the slot may get a new item) becomes the
// arc from s to e by RADius (with LONG) or THRough; "UIDMIS", "UILSIZ",
// "UILCON" (the item untouched on failure).
void arcfromto(zitem** item, zcoord_tag s, zcoord_tag e);

// A Bezier item with the attributes of a line or arc item, its ends those of
// the item and its controls following it (35 % and 65 % along a straight
// line). The caller owns the result.
zitem* bezierofline(const zitem* line);

// The piece of the referenced line, arc or construction item (value index v,
// text slot s) from one point to another; reverse turns the sense of
// travel. None, with the code, on failure.
zitem* followgeom(zcoord_tag from, zcoord_tag to, int v, int s, bool reverse);

// Adds a new item at the current item position and records it in the open
// undo step; the section that took it, or none (the item freed).
zitemtree* addnewitemundo(zitem* item);

struct zdoc_tag;
struct zitemtree;
// Brackets an edit by a verb whose item the running command names inside a
// rubber piece ("(:RUBBER:RT..." after the verb): the congruent pieces are
// found and the piece's rubber types recorded for undo before the edit, and
// when the edit ended without a message code the piece is laid out again,
// the edit carried over to them and the types recorded as they now stand.
class zrubbereditscope {
 public:
  explicit zrubbereditscope(const char* verb);
  ~zrubbereditscope();
  zrubbereditscope(const zrubbereditscope&) = delete;
  zrubbereditscope& operator=(const zrubbereditscope&) = delete;
  zitemtree* piece() const { return piece_; }
  // The edit is done but the piece is not laid out again.
  void drop();

 private:
  zdoc_tag* doc_ = nullptr;
  zitemtree* piece_ = nullptr;
};
